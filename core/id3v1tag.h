// The ID3v1 tag: the last 128 bytes of an MP3 file.
//
//   offset 0   3  "TAG"
//          3  30  title     text, padded with blanks
//         33  30  artist
//         63  30  album
//         93   4  year
//         97  30  comment
//        127   1  genre number
//
// Text is GBK, as Chinese MP3 files carry it. A text longer than its field is
// cut at a character boundary, never inside a double-byte character.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace core {

constexpr int Id3v1TagSize = 128;

struct Id3v1Tag {
    // The raw record, byte for byte as in the file.
    std::array<char, Id3v1TagSize> bytes{};

    // A record with the marker, the texts (cut and padded) and the genre
    // (0 to 255).
    static Id3v1Tag Make(const QString& title, const QString& artist, const QString& album, const QString& year,
                         const QString& comment, int genre);

    bool HasMarker() const;
    QByteArray Raw() const { return QByteArray(bytes.data(), Id3v1TagSize); }

    // The texts as shown: up to the first NUL byte, trailing blanks removed.
    QString Title() const { return text(3, 30); }
    QString Artist() const { return text(33, 30); }
    QString Album() const { return text(63, 30); }
    QString Year() const { return text(93, 4); }
    QString Comment() const { return text(97, 30); }
    int Genre() const { return static_cast<unsigned char>(bytes[127]); }

    // The bytes of one text field: the text cut to `width` GBK bytes at a
    // character boundary and padded with blanks to exactly `width` bytes.
    static QByteArray Field(const QString& text, int width);

private:
    QString text(int offset, int width) const;
};

enum class Id3v1Read {
    Found,   // the last 128 bytes begin with "TAG"
    NoTag,   // they do not, or the file is shorter than 128 bytes
    Failed,  // the file could not be read (or is not a regular file)
};

// Reads the last 128 bytes of the file into *tag (left as it was unless Found).
Id3v1Read ReadId3v1Tag(const QString& path, Id3v1Tag* tag);

// Writes the tag: over the last 128 bytes when they begin with "TAG", else
// appended at the end. Only those 128 bytes are written, and the data is on
// disk before it returns true. On failure the file keeps its old bytes and
// length as far as the system allows, and `error` (when given) says why.
bool WriteId3v1Tag(const QString& path, const Id3v1Tag& tag, QString* error = nullptr);

} // namespace core
