// CFileInfo: everything the program shows about one file -- its name and
// folder as stored on disk, the desktop's type name and icon, sizes, times
// and attribute bits -- plus the date and size texts of the file panel.
//
// Set FullPathName and read the properties. The times (where the system
// keeps them) and the read-only bit can be written back.
//
// On this system:
//   - the short (8.3) forms are the long forms: ShortName is FileName,
//     ShortPathName is FullPathName, ShortPath is FilePath;
//   - DisplayName is the file name as stored (nothing hides extensions);
//   - TypeName is the comment of the file's MIME type ("MP3 audio"), in the
//     program's language; an unknown type gives "EXT File" or "File";
//   - the icon is the MIME type's icon from the icon theme, else a generic
//     file or folder icon;
//   - attributes: read-only = the owner may not write (or the file is
//     immutable); hidden = the name starts with a dot; system = a device,
//     pipe or socket; directory = a folder; compressed = the file system
//     stores it compressed. Archive and temporary do not exist here.
//     Of these, only read-only can be changed;
//   - CreationTime is the birth time where the file system records it,
//     else it is not set; it cannot be written.
//   - sizes are 64-bit: FileSize is the whole size, FileSizeHigh its upper
//     32 bits; CompressedFileSize is the space taken on disk.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QIcon>
#include <QString>
#include <cstdint>

namespace core {

// Attribute bits, with the values the program has always used.
constexpr int32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr int32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr int32_t FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr int32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr int32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr int32_t FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr int32_t FILE_ATTRIBUTE_COMPRESSED = 0x800;

class CFileInfo {
public:
    CFileInfo() = default;

    // Setting makes the path absolute (relative to the current folder;
    // "file://" addresses and disc drive letters are converted) and runs
    // Refresh. An empty text changes nothing.
    QString FullPathName() const { return fullPathName_; }
    void setFullPathName(const QString& path);

    QString FileName() const { return fileName_; }
    QString FilePath() const { return filePath_; }  // always ends in "/"
    QString FileExtension() const { return fileExtension_; }
    QString ShortPathName() const { return shortPathName_; }
    QString ShortName() const { return shortName_; }
    QString ShortPath() const { return shortPath_; }
    QString DisplayName() const { return displayName_; }
    QString TypeName() const { return typeName_; }

    bool FileExists() const { return fileExists_; }
    bool PathExists() const { return pathExists_; }

    qint64 FileSize() const { return fileSize_; }
    uint32_t FileSizeHigh() const { return static_cast<uint32_t>(static_cast<quint64>(fileSize_) >> 32); }
    qint64 CompressedFileSize() const { return compressedFileSize_; }
    uint32_t CompressedFileSizeHigh() const
    {
        return static_cast<uint32_t>(static_cast<quint64>(compressedFileSize_) >> 32);
    }

    // Local time, to the second. Setting writes that time of the file and
    // refreshes when it worked.
    QDateTime CreationTime() const { return creationTime_; }
    void setCreationTime(const QDateTime& t);
    QDateTime LastAccessTime() const { return lastAccessTime_; }
    void setLastAccessTime(const QDateTime& t);
    QDateTime ModifyTime() const { return modifyTime_; }
    void setModifyTime(const QDateTime& t);

    // Setting applies the bits (errors passed over) when they differ from the
    // stored ones, then refreshes when that worked.
    int32_t Attributes() const { return attributes_; }
    void setAttributes(int32_t bits);

    bool attrReadOnly() const { return attributes_ & FILE_ATTRIBUTE_READONLY; }
    void setAttrReadOnly(bool on) { setBit(FILE_ATTRIBUTE_READONLY, on); }
    bool attrHidden() const { return attributes_ & FILE_ATTRIBUTE_HIDDEN; }
    void setAttrHidden(bool on) { setBit(FILE_ATTRIBUTE_HIDDEN, on); }
    bool attrSystem() const { return attributes_ & FILE_ATTRIBUTE_SYSTEM; }
    void setAttrSystem(bool on) { setBit(FILE_ATTRIBUTE_SYSTEM, on); }
    bool attrArchive() const { return attributes_ & FILE_ATTRIBUTE_ARCHIVE; }
    void setAttrArchive(bool on) { setBit(FILE_ATTRIBUTE_ARCHIVE, on); }
    bool attrTemporary() const { return attributes_ & FILE_ATTRIBUTE_TEMPORARY; }
    void setAttrTemporary(bool) {}  // cannot be set
    bool attrCompressed() const { return attributes_ & FILE_ATTRIBUTE_COMPRESSED; }
    void setAttrCompressed(bool) {}  // cannot be set

    // The file's icon (large size); a null icon before the first Refresh.
    QIcon hIcon() const { return icon_; }

    // Reloads every member from the file system. When the file is not found,
    // only FileExists changes (to false).
    void Refresh();

    // The long date, a blank and the long time (without time zone) of the
    // locale, the program's default locale unless given.
    static QString FormatFileDate(const QDateTime& t, const QLocale& loc = QLocale());
    // The same with the locale's short date (its year in four digits), for
    // places too narrow for the long one; without `seconds`, the short time
    // (to the minute) too.
    static QString FormatFileDateShort(const QDateTime& t, const QLocale& loc = QLocale(), bool seconds = true);
    // "1,023 bytes", "1.00KB (1,024 bytes)", "10.0KB (...)", "1.00MB (...)", ...
    static QString FormatFileSize(qint64 size);
    // The same without the byte count in brackets ("1.00KB"), for places too
    // narrow for the whole; under 1024 bytes the same as FormatFileSize.
    static QString FormatFileSizeShort(qint64 size);

private:
    void setBit(int32_t bit, bool on) { setAttributes(on ? (attributes_ | bit) : (attributes_ & ~bit)); }
    bool ApplyAttributes(int32_t bits);
    // which: 0 creation, 1 last access, 2 last write.
    bool WriteFileTimes(const QDateTime& t, int which);
    // The folder path with every folder spelled as stored on disk, ending in
    // "/"; "" when a part is missing or not a folder.
    static QString LongPathOf(const QString& folder);

    QString fullPathName_;
    QString fileName_;
    QString filePath_;
    QString fileExtension_;
    QString displayName_;
    QString typeName_;
    QIcon icon_;
    QString shortPathName_;
    QString shortName_;
    QString shortPath_;
    bool fileExists_ = false;
    bool pathExists_ = false;
    qint64 fileSize_ = 0;
    qint64 compressedFileSize_ = 0;
    int32_t attributes_ = 0;
    QDateTime creationTime_;
    QDateTime lastAccessTime_;
    QDateTime modifyTime_;
};

} // namespace core
