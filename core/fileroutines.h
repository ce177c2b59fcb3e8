// Small stateless routines every window uses: existence tests, pieces of
// paths and addresses, the clock text, registry reads and writes and the
// list of CD-ROM drives. None shows a message; failures come back as "",
// false or 0.
#pragma once

#include "platform/registry.h"

#include <QString>
#include <cstdint>

namespace core {

using platform::HKEY;

// REG_SZ value of root\subKey\name, else `def` (missing key or value, other type).
QString RegReadString(HKEY root, const QString& subKey, const QString& name, const QString& def = QString());
// Writes (set) or deletes (!set) a REG_SZ value in an existing key. True on success.
bool RegSetOrDeleteString(HKEY root, const QString& subKey, const QString& name, const QString& value, bool set);
// Sets the default value of root\key, creating the key when missing; writes
// only when the value changes. False on failure.
bool SetRegDefault(HKEY root, const QString& key, const QString& data);

// A path on a local disk: a drive path ("X:\...") or an absolute path.
bool IsLocalDiskPath(const QString& entry);

// The file-system path a play-list entry names: a "file://" address is
// converted, a drive path of an optical drive maps to its mounted disc, and
// anything else is returned as it is.
QString LocalPathOf(const QString& entry);

// A play-list entry names an existing local file ("file://" addresses too).
bool LocalItemExists(const QString& entry);
// part occurs in text, letter case ignored; an empty part is always contained.
bool ContainsText(const QString& text, const QString& part);
// The text after the last "." when it is at most five characters long, else "".
QString ExtensionOf(const QString& path);
// The path up to and including its last separator; a path without one gets one appended.
QString FolderOfPath(const QString& path);
// Seconds as "hh:mm:ss" (hours with at least two digits), rounded half to even.
QString SecondsToClock(double seconds);
// Something (file or folder) exists at path.
bool FolderExists(const QString& path);
// A file exists at path (no "file://" handling).
bool DiskFileExists(const QString& path);

// The smallest argument that is not 0; 0 when all are 0.
int32_t MinNonZero2(int32_t a, int32_t b);
int32_t MinNonZero3(int32_t a, int32_t b, int32_t c);
int32_t MinNonZero4(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t MinNonZero5(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
int32_t MinNonZero6(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);

// Extension (1 to 5 characters, no dot) of the last part of an address; "" for mailto:.
QString UrlExtension(const QString& address);

// Fills CdDriveRoots with the roots of the CD-ROM drives and one empty entry.
void ListCdDrives();

// The folder of the system's own programs.
QString GetSystemFolder();

} // namespace core
