// What a drag from another program offers, in the two forms the program
// takes: a text (an address or a path) and a file list.
//
// A file manager offers its files both as a file list and as text; such a
// drop is taken as files only, so the same item never arrives twice. A text
// is used up to its first line break: a play-list entry holds one line.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace platform {

struct DropData {
    bool hasText = false;   // a text that is not blank
    QString text;           // its first line
    bool hasFiles = false;  // local files or folders
    QStringList files;      // their paths, in the order of the drag
    bool hasBitmap = false; // a picture
    QString firstFile() const { return files.isEmpty() ? QString() : files.first(); }
};

DropData ReadDropData(const QMimeData* data);

// The text up to its first line break (CR or LF).
QString FirstLine(const QString& text);

} // namespace platform
