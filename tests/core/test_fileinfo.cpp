/*
 * Tests CFileInfo, which gathers names, sizes, times, attributes and a type name for a path,
 * together with the ID3v1 tag reader and writer. FileInfoTest sets the default locale to US
 * English for the size and date texts, gives each test its own temporary folder, and restores the
 * locale and the working folder afterwards. CFileInfo reads the file when a path is set and again
 * on Refresh, keeping earlier values once the file is gone. The ID3v1 tests check the 128-byte
 * record and its GBK fields cut at character boundaries, and that a write replaces a trailing tag
 * or appends one and leaves the file unchanged when it fails.
 */
#include "tests/support/permissionbits.h"
#include "tests/support/testenv.h"

#include "core/cfileinfo.h"
#include "core/id3v1tag.h"
#include "platform/textcodec.h"
#include "platform/uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using core::CFileInfo;

namespace {

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saves the caller's default locale so TearDown can put it back; the numbers and dates
        // below are formatted by the default locale.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
    }
    void TearDown() override
    {
        QLocale::setDefault(saved_);
        // Tests move the working folder into the temporary folder; moving back keeps later tests
        // from resolving relative paths against a folder that is about to be deleted.
        QDir::setCurrent(QDir::rootPath());
    }
    QString file(const QString& rel, const QByteArray& bytes) { return testenv::WriteFile(root_ + u'/' + rel, bytes); }

    // A fresh folder under the test root for each test; QTemporaryDir removes it along with the
    // fixture.
    QTemporaryDir dir_{testenv::Root() + QStringLiteral("/fiXXXXXX")};
    QString root_;
    QLocale saved_;
};

// Gives the permission bits of the mode, special bits included, without the file type.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

// Below 1024 the size is shown in bytes alone; above, it is shown in the largest fitting unit with
// the exact byte count in brackets. Decimals follow the size of the shown number: two below ten,
// one below a hundred, none above, so 10239 bytes (9.999 KB) becomes "10.00KB" with two decimals.
// 1,048,576,000 bytes, exactly 1000 MB, is already shown in gigabytes as 0.98.
TEST(FileInfoFormat, SizesInBytesKilobytesMegabytesAndGigabytes)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        qint64 size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1,023 bytes"},
        {1024, "1.00KB (1,024 bytes)"},
        {10239, "10.00KB (10,239 bytes)"},  // still under ten whole kilobytes
        {10240, "10.0KB (10,240 bytes)"},
        {102400, "100KB (102,400 bytes)"},
        {1023999, "1000KB (1,023,999 bytes)"},
        {1048576, "1.00MB (1,048,576 bytes)"},
        {10485760, "10.0MB (10,485,760 bytes)"},
        {104857600, "100MB (104,857,600 bytes)"},
        {1024000LL * 1024, "0.98GB (1,048,576,000 bytes)"},
        {5LL << 30, "5.00GB (5,368,709,120 bytes)"},  // past 32 bits
    };
    for (const auto& c : cases) EXPECT_EQ(CFileInfo::FormatFileSize(c.size), QString::fromUtf8(c.text)) << c.size;

    // Both separators come from the default locale: German swaps the decimal comma and the
    // thousands point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CFileInfo::FormatFileSize(1024), QStringLiteral("1,00KB (1.024 bytes)"));
    QLocale::setDefault(saved);
}

// FormatFileDate writes the default locale's long date and then its time, without a time zone; an
// invalid date time gives an empty text.
TEST(FileInfoFormat, DatesInTheLongFormsWithoutTimeZone)
{
    const QLocale saved;
    const QDateTime t(QDate(2004, 3, 5), QTime(14, 7, 9));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CFileInfo::FormatFileDate(t), QStringLiteral("Friday, March 5, 2004 2:07:09 PM"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    EXPECT_EQ(CFileInfo::FormatFileDate(t), QStringLiteral("2004年3月5日星期五 14:07:09"));
    EXPECT_EQ(CFileInfo::FormatFileDate(QDateTime()), QString());
    QLocale::setDefault(saved);
}

TEST_F(FileInfoTest, ReadsNamesSizesTimesAndTypeOfAFile)
{
    // The name mixes letter case and sits in a non-ASCII folder, so name, extension and type are
    // checked to keep case and encoding.
    const QString path = file(QStringLiteral("音乐/Song.Mp3"), QByteArray(3000, 'x'));
    const QDateTime mtime(QDate(2003, 7, 1), QTime(8, 30, 15));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    }

    // A relative path with a detour is made absolute and clean.
    QDir::setCurrent(root_);
    // With the working folder set to the temporary folder, the relative path with ".." must come
    // back absolute and clean. There are no short names here, so ShortName, ShortPathName and
    // ShortPath repeat the long ones.
    CFileInfo fi;
    fi.setFullPathName(QStringLiteral("音乐/../音乐/Song.Mp3"));
    EXPECT_TRUE(fi.FileExists());
    EXPECT_TRUE(fi.PathExists());
    EXPECT_EQ(fi.FullPathName(), path);
    EXPECT_EQ(fi.FileName(), QStringLiteral("Song.Mp3"));
    EXPECT_EQ(fi.FilePath(), root_ + QStringLiteral("/音乐/"));
    EXPECT_EQ(fi.FileExtension(), QStringLiteral("Mp3"));
    EXPECT_EQ(fi.DisplayName(), QStringLiteral("Song.Mp3"));
    EXPECT_EQ(fi.ShortName(), fi.FileName());
    EXPECT_EQ(fi.ShortPathName(), fi.FullPathName());
    EXPECT_EQ(fi.ShortPath(), fi.FilePath());
    // The type in the interface's language, whatever the system speaks.
    EXPECT_EQ(fi.TypeName(), QStringLiteral("MP3 音频"));
    platform::SetUiLanguage(platform::UiLanguage::English);
    fi.Refresh();
    EXPECT_EQ(fi.TypeName(), QStringLiteral("MP3 audio"));
    platform::SetUiLanguage(platform::UiLanguage::Chinese);
    EXPECT_EQ(QLocale(), QLocale(QLocale::English, QLocale::UnitedStates)) << "the default locale is lent only";
    EXPECT_FALSE(fi.hIcon().isNull());
    EXPECT_EQ(fi.FileSize(), 3000);
    // FileSizeHigh is the upper 32 bits of the size, zero for a 3000-byte file.
    EXPECT_EQ(fi.FileSizeHigh(), 0u);
    EXPECT_GE(fi.CompressedFileSize(), 0);
    EXPECT_EQ(fi.ModifyTime(), mtime);
    EXPECT_EQ(fi.ModifyTime().time().msec(), 0);
    // Apart from read-only, a plain file written here has no attributes.
    EXPECT_EQ(fi.Attributes() & ~core::FILE_ATTRIBUTE_READONLY, 0);

    // A "file://" address names the same file.
    CFileInfo viaUrl;
    viaUrl.setFullPathName(QUrl::fromLocalFile(path).toString());
    EXPECT_TRUE(viaUrl.FileExists());
    EXPECT_EQ(viaUrl.FullPathName(), path);
}

// When the file disappears, Refresh clears only FileExists and keeps every other value from the
// last read, size and folder check included; a new object on the same missing path finds nothing
// and leaves the name empty.
TEST_F(FileInfoTest, AFileThatIsNotFoundOnlyClearsFileExists)
{
    const QString path = file(QStringLiteral("a.wav"), QByteArray(10, 'x'));
    CFileInfo fi;
    fi.setFullPathName(path);
    ASSERT_TRUE(fi.FileExists());
    const QString name = fi.FileName();

    QFile::remove(path);
    fi.Refresh();
    EXPECT_FALSE(fi.FileExists());
    EXPECT_TRUE(fi.PathExists());
    EXPECT_EQ(fi.FileName(), name);
    EXPECT_EQ(fi.FileSize(), 10);

    CFileInfo fresh;
    fresh.setFullPathName(path);
    EXPECT_FALSE(fresh.FileExists());
    EXPECT_FALSE(fresh.PathExists());
    EXPECT_EQ(fresh.FileName(), QString());

    // An empty text, or a drive letter no disc answers for, changes nothing found.
    fresh.setFullPathName(QString());
    EXPECT_EQ(fresh.FullPathName(), path);
    fresh.setFullPathName(QStringLiteral("Q:\\music\\a.mp3"));
    EXPECT_FALSE(fresh.FileExists());
}

// With this binary content TypeName is built from the extension: upper-cased and followed by "
// File", or just "File" when there is no extension.
TEST_F(FileInfoTest, TypeNameFallsBackToTheExtension)
{
    const QByteArray binary("\x01\x02\x00\x03\xff\xfe\x00\x07", 8);
    CFileInfo fi;
    fi.setFullPathName(file(QStringLiteral("noext"), binary));
    EXPECT_EQ(fi.FileExtension(), QString());
    EXPECT_EQ(fi.TypeName(), QStringLiteral("File"));
    fi.setFullPathName(file(QStringLiteral("data.qzx9"), binary));
    EXPECT_EQ(fi.FileExtension(), QStringLiteral("qzx9"));
    EXPECT_EQ(fi.TypeName(), QStringLiteral("QZX9 File"));
}

// A sparse file of 5 GiB plus 7 bytes takes little disk space; where the file system cannot make
// one the test is skipped. 5 GiB + 7 is 0x140000007, so its upper 32 bits, FileSizeHigh, are 1.
TEST_F(FileInfoTest, SizesAreSixtyFourBit)
{
    const QString path = file(QStringLiteral("big.mpg"), {});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    if (!f.resize((5LL << 30) + 7)) GTEST_SKIP() << "no sparse file of 5 GiB here";
    f.close();
    CFileInfo fi;
    fi.setFullPathName(path);
    EXPECT_EQ(fi.FileSize(), (5LL << 30) + 7);
    EXPECT_EQ(fi.FileSizeHigh(), 1u);
    EXPECT_LT(fi.CompressedFileSize(), fi.FileSize());  // sparse: little on disk
    EXPECT_EQ(CFileInfo::FormatFileSize(fi.FileSize()), QStringLiteral("5.00GB (5,368,709,127 bytes)"));
}

// Attributes are derived from the Unix mode, the name and the kind of file. Setting read-only
// turns 0644 into 0444, and clearing it brings back 0644 here.
TEST_F(FileInfoTest, AttributesFromPermissionsNamesAndKinds)
{
    const QString plain = file(QStringLiteral("plain.mp3"), "x");
    const QString hidden = file(QStringLiteral(".hidden.mp3"), "x");
    ::chmod(QFile::encodeName(plain).constData(), 0644);

    CFileInfo fi;
    fi.setFullPathName(plain);
    EXPECT_EQ(fi.Attributes(), 0);

    fi.setAttrReadOnly(true);
    EXPECT_TRUE(fi.attrReadOnly());
    EXPECT_EQ(modeOf(plain), 0444u);
    fi.setAttrReadOnly(false);
    EXPECT_FALSE(fi.attrReadOnly());
    EXPECT_EQ(modeOf(plain), 0644u);

    // What the file system cannot hold stays as it is.
    fi.setAttrTemporary(true);
    fi.setAttrCompressed(true);
    fi.setAttrArchive(true);
    EXPECT_EQ(fi.Attributes(), 0);
    EXPECT_EQ(modeOf(plain), 0644u);

    // A leading dot makes the file hidden, and the extension is still taken after the last dot, so
    // ".hidden.mp3" gives "mp3".
    fi.setFullPathName(hidden);
    EXPECT_TRUE(fi.attrHidden());
    EXPECT_EQ(fi.FileExtension(), QStringLiteral("mp3"));

    fi.setFullPathName(root_);
    EXPECT_EQ(fi.Attributes() & core::FILE_ATTRIBUTE_DIRECTORY, core::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(fi.TypeName().isEmpty());

    const QString fifo = root_ + QStringLiteral("/pipe.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    fi.setFullPathName(fifo);  // must not wait for a writer
    // A named pipe reports the system attribute.
    EXPECT_TRUE(fi.attrSystem());
}

// Access and modification times are written to the file itself, as QFileInfo confirms;
// setCreationTime is accepted, but the creation time stays as first read.
TEST_F(FileInfoTest, WritesAccessAndModifyTimesButNotTheBirthTime)
{
    const QString path = file(QStringLiteral("t.mp3"), "x");
    CFileInfo fi;
    fi.setFullPathName(path);
    const QDateTime created = fi.CreationTime();

    const QDateTime m(QDate(2001, 2, 3), QTime(4, 5, 6));
    const QDateTime a(QDate(2002, 12, 31), QTime(23, 59, 58));
    fi.setModifyTime(m);
    fi.setLastAccessTime(a);
    EXPECT_EQ(fi.ModifyTime(), m);
    EXPECT_EQ(fi.LastAccessTime(), a);
    EXPECT_EQ(QFileInfo(path).lastModified(), m);

    fi.setCreationTime(m);
    EXPECT_EQ(fi.CreationTime(), created);
}

// ---------------------------------------------------------------- ID3v1

namespace {

// Encodes a UTF-8 literal as GBK, the encoding these tests expect in ID3v1 fields.
QByteArray gbk(const char* utf8) { return platform::EncodeGbk(QString::fromUtf8(utf8)); }

} // namespace

// Field encodes a text as GBK and fits it into exactly width bytes: a text that is too long is cut
// before the first character that would not fit whole, and the rest is padded with blanks. With
// one ASCII byte and 15 two-byte characters, 1 + 14×2 = 29 bytes fit; the 15th would need bytes 30
// and 31, so it is dropped and one blank fills byte 30.
TEST(Id3v1Fields, AreCutAtCharacterBoundariesAndPaddedWithBlanks)
{
    const struct {
        const char* text;
        int width;
        QByteArray bytes;
    } cases[] = {
        {"abc", 30, QByteArray("abc").leftJustified(30, ' ')},
        {"0123456789012345678901234567890123456789", 30, "012345678901234567890123456789"},
        // 16 Chinese characters take 32 bytes: 15 fit.
        {"一二三四五六七八九十一二三四五六", 30, gbk("一二三四五六七八九十一二三四五")},
        // One byte, then 15 double-byte characters: the 15th would be cut in two.
        {"a一二三四五六七八九十一二三四五", 30, gbk("a一二三四五六七八九十一二三四") + ' '},
        {"2004年", 4, "2004"},
        {"a年份", 4, gbk("a年") + ' '},
        {"", 4, "    "},
    };
    for (const auto& c : cases) {
        const QByteArray f = core::Id3v1Tag::Field(QString::fromUtf8(c.text), c.width);
        EXPECT_EQ(f.size(), c.width) << c.text;
        EXPECT_EQ(f, c.bytes) << c.text;
    }
}

// Make lays out the 128-byte record: "TAG", then title, artist and album in 30 bytes each at
// offsets 3, 33 and 63, the year in 4 bytes at 93, the comment in 30 bytes at 97 and the genre in
// the last byte at 127. The getters decode the fields and drop the blank padding.
TEST(Id3v1Fields, LayoutOfTheRecordAndTheTextsReadBack)
{
    const auto t = core::Id3v1Tag::Make(QStringLiteral("标题"), QStringLiteral("Artist"), QStringLiteral("专辑"),
                                        QStringLiteral("1999"), QStringLiteral("注释 x"), 17);
    const QByteArray raw = t.Raw();
    ASSERT_EQ(raw.size(), 128);
    EXPECT_EQ(raw.left(3), "TAG");
    EXPECT_EQ(raw.mid(3, 30), gbk("标题").leftJustified(30, ' '));
    EXPECT_EQ(raw.mid(33, 30), QByteArray("Artist").leftJustified(30, ' '));
    EXPECT_EQ(raw.mid(63, 30), gbk("专辑").leftJustified(30, ' '));
    EXPECT_EQ(raw.mid(93, 4), "1999");
    EXPECT_EQ(raw.mid(97, 30), gbk("注释 x").leftJustified(30, ' '));
    EXPECT_EQ(raw.at(127), 17);
    EXPECT_EQ(t.Title(), QStringLiteral("标题"));
    EXPECT_EQ(t.Comment(), QStringLiteral("注释 x"));
    EXPECT_EQ(t.Genre(), 17);
    // Genre reads the last byte as unsigned, so 255 does not come back as -1.
    EXPECT_EQ(core::Id3v1Tag::Make({}, {}, {}, {}, {}, 255).Genre(), 255);

    // Fields padded with NUL bytes (as many taggers write them) read up to the NUL.
    core::Id3v1Tag z = t;
    std::fill(z.bytes.begin() + 3, z.bytes.begin() + 33, '\0');
    std::memcpy(z.bytes.data() + 3, "Hi", 2);
    EXPECT_EQ(z.Title(), QStringLiteral("Hi"));
}

namespace {

class Id3v1FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString file(const QString& name, const QByteArray& bytes)
    {
        return testenv::WriteFile(dir_.path() + u'/' + name, bytes);
    }
    // Builds n bytes from (i×7+3) mod 256, so neighbouring bytes always differ and any byte lost,
    // moved or overwritten shows in the comparison.
    static QByteArray audio(int n)
    {
        QByteArray a(n, '\0');
        for (int i = 0; i < n; ++i) a[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        return a;
    }
    QTemporaryDir dir_{testenv::Root() + QStringLiteral("/idXXXXXX")};
    const core::Id3v1Tag tag_ = core::Id3v1Tag::Make(QStringLiteral("Title"), QStringLiteral("歌手"), {}, {}, {}, 3);
};

} // namespace

// A file that ends in a tag has it replaced in place; any other file gets the tag appended after
// all its bytes. A file of only "TAG" is too short to hold a tag, so it reads as NoTag and the new
// tag goes after those three bytes. ReadId3v1Tag tells a missing file (Failed) from a file without
// a tag (NoTag).
TEST_F(Id3v1FileTest, OverwritesAnExistingTagAndAppendsWhereThereIsNone)
{
    const QByteArray body = audio(5000);
    const QByteArray oldTag = core::Id3v1Tag::Make(QStringLiteral("old"), {}, {}, {}, {}, 1).Raw();

    const QString tagged = file(QStringLiteral("tagged.mp3"), body + oldTag);
    ASSERT_TRUE(core::WriteId3v1Tag(tagged, tag_));
    EXPECT_EQ(testenv::ReadFile(tagged), body + tag_.Raw());

    // Bytes that merely end the audio are kept; the tag goes after them.
    const QString bare = file(QStringLiteral("bare.mp3"), body);
    ASSERT_TRUE(core::WriteId3v1Tag(bare, tag_));
    EXPECT_EQ(testenv::ReadFile(bare), body + tag_.Raw());

    const QString tiny = file(QStringLiteral("tiny.mp3"), "TAG");
    core::Id3v1Tag got;
    EXPECT_EQ(core::ReadId3v1Tag(tiny, &got), core::Id3v1Read::NoTag);
    ASSERT_TRUE(core::WriteId3v1Tag(tiny, tag_));
    EXPECT_EQ(testenv::ReadFile(tiny), "TAG" + tag_.Raw());

    EXPECT_EQ(core::ReadId3v1Tag(tagged, &got), core::Id3v1Read::Found);
    EXPECT_EQ(got.Raw(), tag_.Raw());
    EXPECT_EQ(core::ReadId3v1Tag(file(QStringLiteral("none.mp3"), body), &got), core::Id3v1Read::NoTag);
    EXPECT_EQ(core::ReadId3v1Tag(dir_.path() + QStringLiteral("/missing.mp3"), &got), core::Id3v1Read::Failed);
}

// RLIMIT_FSIZE lets the file grow by only 10 bytes, so appending the 128-byte tag fails partway;
// SIGXFSZ is ignored so the write returns an error instead of ending the process. Limit and
// handler are restored before the checks, and then the file must be back to its 4000 bytes with
// why explaining the failure.
TEST_F(Id3v1FileTest, AFailedWriteLeavesTheFileAsItWas)
{
    const QByteArray body = audio(4000);
    const QString path = file(QStringLiteral("limit.mp3"), body);

    // The file may not grow past 10 more bytes: the append stops short.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = static_cast<rlim_t>(body.size() + 10);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    QString why;
    const bool ok = core::WriteId3v1Tag(path, tag_, &why);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(testenv::ReadFile(path), body);

    // Not a regular file: refused, and a pipe does not stall the caller.
    const QString fifo = dir_.path() + QStringLiteral("/pipe.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(core::WriteId3v1Tag(fifo, tag_));
    core::Id3v1Tag got;
    EXPECT_EQ(core::ReadId3v1Tag(fifo, &got), core::Id3v1Read::Failed);
    // A folder is refused as well.
    EXPECT_FALSE(core::WriteId3v1Tag(dir_.path(), tag_));
}

// The write is tried as an ordinary user, because root could write the file despite its bits;
// afterwards both the content and the 0444 mode must be as they were.
TEST_F(Id3v1FileTest, AReadOnlyFileIsNotWritten)
{
    const QByteArray body = audio(1000);
    const QString path = file(QStringLiteral("ro.mp3"), body);
    ::chmod(QFile::encodeName(path).constData(), 0444);
    {
        testenv::AsOrdinaryUser user;
        REQUIRE_PERMISSION_BITS(user);
        EXPECT_FALSE(core::WriteId3v1Tag(path, tag_));
    }
    EXPECT_EQ(testenv::ReadFile(path), body);
    EXPECT_EQ(modeOf(path), 0444u);
}
