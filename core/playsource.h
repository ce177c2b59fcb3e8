// What a play-list entry names for a player: a local file, an address of a
// protocol the program plays, or nothing it can play (and why). Every player
// opens the result as it is; nothing resolves the entry a second time.
#pragma once

#include <QString>

namespace core {

struct PlaySource {
    enum class Kind {
        None,     // an empty entry
        Refused,  // an address of a protocol the program does not play (protocol holds it)
        Missing,  // a local file that is not there (location: the path looked for)
        File,     // a local file (location: its absolute path)
        Address,  // an address of a protocol the program plays (location: the address)
    };
    Kind kind = Kind::None;
    QString entry;     // the entry as given
    QString location;  // the path or address, see Kind
    QString protocol;  // lower case; "file" for local files
    bool playable() const { return kind == Kind::File || kind == Kind::Address; }
    // A network address (not a local file, not a disc).
    bool remote() const { return kind == Kind::Address && protocol != QLatin1String("cdda"); }
};

// Turns a play-list entry into what a player opens: a path ("/...", relative
// to the working folder, or a drive path "D:\..." of an optical drive, looked
// up on its disc), a "file://" address (a path written as it is when such a
// file exists, else percent-decoded), or an address of file, http, https,
// mms, mmst, mmsh, rtsp or cdda.
PlaySource ResolvePlaySource(const QString& entry);

// An address of a protocol the program plays, or a path; the disc is not
// looked at (for the entries of a play list a player opens itself).
bool ProtocolPlayed(const QString& entry);

} // namespace core
