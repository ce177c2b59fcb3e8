// Text encodings of the program's files and tags.
//
// "ANSI" text (lists, favourites, channel lists, language file, tips) is read
// line by line: a line of valid UTF-8 as UTF-8, any other line as GB18030
// (which reads every file written by the Windows-era program), so a list
// gathered from both kinds of source keeps every entry's characters. It is
// written as UTF-8. A byte-order mark is dropped only at the start of a file. Lines end
// with CR LF; a bare LF is accepted on read. ID3v1 tags are GBK, and where a
// byte count stands for a width, GBK bytes are counted.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Decodes a file's bytes (or one line's) by the rule above.
QString DecodeAnsi(const QByteArray& bytes);
// The UTF-8 form of a file's text; DecodeAnsi gives the text back exactly
// (a text that begins with the mark character gets a mark in front).
QByteArray EncodeAnsi(const QString& text);

QString DecodeGbk(const QByteArray& bytes);
QByteArray EncodeGbk(const QString& text);
// Byte count of the text in GBK.
qsizetype GbkLength(const QString& text);
// The longest prefix of text whose GBK form takes at most maxBytes bytes
// (never cutting a character in two).
QString CutToGbkBytes(const QString& text, qsizetype maxBytes);
// The same for the ANSI (UTF-8) form.
QString CutToAnsiBytes(const QString& text, qsizetype maxBytes);

// Splits text into lines at CR LF, LF or a lone CR. A final line ending does
// not start another (empty) line.
QStringList SplitLines(const QString& text);

// Reads a whole ANSI text file (platform/wholefile.h: at most WholeFileLimit
// bytes). Returns false when it is missing or cannot be read.
bool ReadAnsiFile(const QString& path, QString* text);
// Reads an ANSI text file as lines (see SplitLines).
bool ReadAnsiLines(const QString& path, QStringList* lines);

// Writes the lines, each followed by CR LF, atomically: a temporary file in
// the same folder is renamed into place (savetemporary.h); on failure the old file stays and
// `error` (when given) says why.
bool WriteAnsiLines(const QString& path, const QStringList& lines, QString* error = nullptr);
// Writes raw bytes atomically. More bytes than WholeFileLimit are refused
// (the readers would refuse the file): the old file stays and `error` says
// so. A file there that was too large to read is first set aside
// (SetAsideTooLarge).
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
