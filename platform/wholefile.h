// Files the program reads whole, and the size they may have.
//
// Lists, favourites, the language file, settings, channel lists, tips, the
// registry store, skins and the pages the link harvester opens are read
// whole, here, and never more than WholeFileLimit bytes of them: far above
// real use (a list of 100 000 entries takes a few megabytes), far below what
// would take the machine's memory or keep the program busy past its exit. A
// larger file is refused and the user is told which one. It is never
// destroyed: a save that writes such a file anew (WriteFileAtomic, and the
// settings) first renames it to "<name>.toolarge" beside it (".toolarge2",
// ".toolarge3" ... when that name is taken) and tells the user so. What the
// program writes it reads back: a save of more than WholeFileLimit bytes is
// refused (TooLargeToSaveText), the old file kept.
//
// Only regular files are read: a pipe or a device could hold the reader
// until it is fed, or feed it without end.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

constexpr qint64 WholeFileLimit = 64LL * 1024 * 1024;

enum class WholeFile {
    Read,        // the bytes are the file's
    Missing,     // there is no such file
    TooLarge,    // larger than WholeFileLimit: refused, and the user told
    Unreadable,  // it cannot be opened or read, or is no regular file
};

// Reads the file whole. `why` (when given) says what went wrong.
WholeFile ReadWholeFile(const QString& path, QByteArray* bytes, QString* why = nullptr);

// The file is a regular file larger than WholeFileLimit.
bool IsTooLargeToRead(const QString& path);
// A path that exists but is no regular file (a folder, a pipe, a device).
bool IsNoRegularFile(const QString& path);

// Before path is written anew: a file there that is too large to read is
// renamed to the first free "<name>.toolarge", ".toolarge2" ... beside it,
// and the user told its new name. True when there was nothing to set aside
// or it is set aside; false (with `why`) when it could not be moved, and
// then it must not be written over.
bool SetAsideTooLarge(const QString& path, QString* why = nullptr);

// "文件“<path>”超过 64 MB，没有读取"
QString TooLargeText(const QString& path);
// "文件“<path>”超过 64 MB，已改名为“<new name>”保留"
QString SetAsideText(const QString& path, const QString& newName);
// Why a save is refused: "内容超过 64 MB，原文件保留"
QString TooLargeToSaveText();

} // namespace platform
