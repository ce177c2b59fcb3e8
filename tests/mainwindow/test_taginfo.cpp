/*
 * Tests for the main window's tag panel. Clicking a play-list entry fills the file-fact boxes and
 * the ID3v1 tag boxes, and clicking Image3 writes the edited tag back as the file's last 128
 * bytes. The fixture copies a tag-less MP3 fixture into a temporary folder, adding whatever tail
 * bytes a test wants, and selects it in List1. The tests then check the Label5 caption, the box
 * texts and the file's bytes. The last test checks the attribute words on their own, without a
 * window.
 */
#include "tests/support/permissionbits.h"
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/cfileinfo.h"
#include "mainwindow/real.h"
#include "platform/textcodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tag fields hold GBK bytes, so expected tags are built with the same encoder the panel uses.
QByteArray gbk(const QString& s) { return platform::EncodeGbk(s); }
// leftJustified with truncate set both pads with spaces and cuts anything longer, so pad("New",
// 30) is "New" followed by 27 spaces, and a 40-byte input keeps only its first 30.
QByteArray pad(const QByteArray& b, int width) { return b.leftJustified(width, ' ', true); }

// A tag written byte by byte, as another tagger would leave it.
QByteArray rawTag(const QByteArray& title, const QByteArray& artist, const QByteArray& album, const QByteArray& year,
                  const QByteArray& comment, unsigned char genre)
{
    // 3 + 30 + 30 + 30 + 4 + 30 + 1 makes the 128-byte layout. The title is padded with NULs and
    // the other fields with spaces, so reads are checked against both kinds of trailing fill, e.g.
    // "Artist  " reading back as "Artist".
    QByteArray t = "TAG" + title.leftJustified(30, '\0', true) + artist.leftJustified(30, ' ', true) +
                   album.leftJustified(30, ' ', true) + year.leftJustified(4, ' ', true) +
                   comment.leftJustified(30, ' ', true);
    // The genre is the raw last byte, so numbers past the list's 148 names, such as 200, can be
    // written.
    t += static_cast<char>(genre);
    return t;
}

// Each test starts with an empty play list and an empty status caption, so a Label5 check sees
// only what its own click or save wrote.
class TagPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FIXTURES();
        testenv::FreshHome();
        ASSERT_TRUE(dir_.isValid());
        mp3_ = testenv::ReadFile(testenv::Fixture(QStringLiteral("tone440.mp3")));
        ASSERT_GT(mp3_.size(), 1000);
        // The fixture must not end in a tag itself, or the "no tag" cases and the appended tails
        // would read the fixture's own bytes.
        ASSERT_NE(mp3_.right(128).left(3), "TAG");
        r().List1->Clear();
        r().Label5->setCaption(QString());
    }
    static CReal& r() { return real(); }

    // A copy of the fixture under the test folder, with extra bytes at its end.
    QString copy(const QString& rel, const QByteArray& tail = {})
    {
        return testenv::WriteFile(dir_.path() + u'/' + rel, mp3_ + tail);
    }
    // Puts the entry into the play list and clicks it.
    void click(const QString& entry)
    {
        // Adding to the end and selecting the last index is what makes the panel load. Earlier
        // entries stay, so after SetUp's Clear the first clicked file is at index 0.
        r().List1->AddItem(entry);
        r().List1->setListIndex(r().List1->ListCount() - 1);
    }
    // Image3 is the save control; it is clicked at a point just inside its corner.
    void clickSave() { testenv::Click(r().Image3, {2, 2}); }
    QStringList tagTexts()
    {
        return {r().txtTitle->Text(), r().txtArtist->Text(), r().txtAlbum->Text(), r().txtYear->Text(),
                r().txtComment->Text()};
    }
    QStringList fileTexts()
    {
        return {r().txtFilename->Text(), r().txtType->Text(),     r().txtLocation->Text(), r().txtSize->Text(),
                r().txtCreated->Text(),  r().txtModified->Text(), r().txtAccessed->Text()};
    }
    // True as soon as any pixel of the top-left 32x32 area differs from the first one, so an icon
    // area of one flat colour counts as not drawn.
    static bool iconDrawn()
    {
        const QImage& img = r().picIcon->Image();
        const QRgb first = img.pixel(0, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (img.pixel(x, y) != first) return true;
        return false;
    }

    // Made under testenv::Root(); QTemporaryDir removes the folder with the fixture, and SetUp
    // asserts it was created.
    QTemporaryDir dir_{testenv::Root() + QStringLiteral("/tpXXXXXX")};
    QByteArray mp3_;
};

} // namespace

TEST_F(TagPanel, TheGenreListHoldsTheNamesInNumberOrder)
{
    // Names run from index 0 to 147, which is why a genre byte of 200 selects nothing below.
    EXPECT_EQ(r().txtGenre->ListCount(), 148);
    EXPECT_EQ(r().txtGenre->List(0), QStringLiteral("Blues"));
    EXPECT_EQ(r().txtGenre->List(17), QStringLiteral("Rock"));
    EXPECT_EQ(r().txtGenre->List(147), QStringLiteral("Synthpop"));
    EXPECT_EQ(r().Label10->Caption(), QStringLiteral("文件属性"));
    EXPECT_EQ(r().Label1->Caption(), QStringLiteral("MP3 Tag信息"));
    EXPECT_EQ(r().lblType->Caption(), QStringLiteral("类型:"));
    EXPECT_EQ(r().lblAccessed->Caption(), QStringLiteral("属性:"));
    EXPECT_EQ(r().Frame2->objectName(), QStringLiteral("Frame2"));
}

TEST_F(TagPanel, AClickedMp3ShowsItsFileFactsAndItsTag)
{
    // Folder and name in mixed case: the path is used as it stands.
    const QByteArray tag = rawTag(gbk(QStringLiteral("中文标题")), "Artist  ", gbk(QStringLiteral("专辑")), "1998",
                                  "Comment", 17);
    const QString path = copy(QStringLiteral("MiXed Case/Song.MP3"), tag);

    click(path);
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("读取MP3文件信息完毕!"));
    EXPECT_EQ(tagTexts(), (QStringList{QStringLiteral("中文标题"), "Artist", QStringLiteral("专辑"), "1998", "Comment"}));
    EXPECT_EQ(r().txtGenre->ListIndex(), 17);
    EXPECT_EQ(r().txtGenre->Text(), QStringLiteral("Rock"));

    const QFileInfo qfi(path);
    EXPECT_EQ(r().txtFilename->Text(), QStringLiteral("Song.MP3"));
    EXPECT_EQ(r().txtLocation->Text(), dir_.path() + QStringLiteral("/MiXed Case/"));
    EXPECT_EQ(r().txtSize->Text(), core::CFileInfo::FormatFileSize(qfi.size()));
    EXPECT_FALSE(r().txtType->Text().isEmpty());
    // Whole seconds, so the expected date is formatted from the same value the panel shows.
    const QDateTime mtime = QDateTime::fromSecsSinceEpoch(qfi.lastModified().toSecsSinceEpoch());
    // In the interface's language (Chinese here): the long date where it fits, else the short one.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    EXPECT_THAT(r().txtModified->Text(), ::testing::AnyOf(core::CFileInfo::FormatFileDate(mtime, chinese),
                                                          core::CFileInfo::FormatFileDateShort(mtime, chinese)));
    // txtAccessed holds the attribute words, and a writable file with no other attribute has none.
    EXPECT_EQ(r().txtAccessed->Text(), QString());
    EXPECT_TRUE(iconDrawn());

    // A file the owner may not write shows "只读"; a byte past 147 selects no genre.
    const QString other = copy(QStringLiteral("ro.mp3"), rawTag("T", "", "", "", "", 200));
    ::chmod(QFile::encodeName(other).constData(), 0444);
    click(other);
    EXPECT_EQ(r().txtAccessed->Text(), QStringLiteral("只读"));
    EXPECT_EQ(r().txtTitle->Text(), QStringLiteral("T"));
    EXPECT_EQ(r().txtGenre->ListIndex(), -1);
}

TEST_F(TagPanel, EveryBoxShowsItsTextFromTheStart)
{
    const QString path = copy(QStringLiteral("a folder whose name is longer than the box that shows it/Song.mp3"),
                              rawTag("A title of thirty characters..", "An artist of thirty characters",
                                     "An album of thirty characters.", "1998", "A comment of thirty characters", 1));
    click(path);
    ASSERT_EQ(r().Label5->Caption(), QStringLiteral("读取MP3文件信息完毕!"));
    int longTexts = 0;
    for (platform::VbTextBox* box : {r().txtLocation, r().txtCreated, r().txtModified, r().txtTitle, r().txtArtist,
                                     r().txtAlbum, r().txtComment}) {
        // Counts boxes whose text is wider than their content area; only those could show a
        // scrolled view.
        if (box->fontMetrics().horizontalAdvance(box->Text()) > box->contentsRect().width()) ++longTexts;
        // What the box shows is the view from the text's first character.
        const QImage shown = box->grab().toImage();
        // If moving the cursor to 0 changes nothing in the image, the box was already showing its
        // text from the first character.
        box->setCursorPosition(0);
        EXPECT_TRUE(box->grab().toImage() == shown)
            << box->objectName().toStdString() << ": " << box->Text().toStdString();
    }
    // At least three boxes must overflow, or the loop would not be testing scrolling at all.
    EXPECT_GE(longTexts, 3);  // the folder and the two times at least do not fit
}

// The file facts read whole in either language: the type in the
// interface's words, the size with its byte count where the box has room
// for it and else the size alone, each date with its year in four digits.
// What a box shortens it shows whole as its tool tip.
TEST_F(TagPanel, TheFileFactsReadWholeInEitherLanguage)
{
    // The size of a CD track's worth of MP3.
    const QString path = copy(QStringLiteral("song.mp3"), QByteArray(1411278 - mp3_.size(), '\0'));
    {
        // The file is padded with zero bytes to 1,411,278 bytes in all; 1411278 / 1048576 is about
        // 1.346, hence "1.35MB".
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The widest time of the year in English: two-digit month, day and hour.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2004, 12, 28), QTime(22, 47, 59)), QFileDevice::FileModificationTime));
    }
    // Shown from its first character, the box shows its last too: going
    // to the end of its text does not scroll it.
    auto readsWhole = [](platform::VbTextBox* box) {
        const QImage shown = box->grab().toImage();
        // Moving to the end scrolls only when the text overflows, so an unchanged image means the
        // whole text is in view. The cursor goes back to 0 so later grabs start from the text's
        // start.
        box->setCursorPosition(int(box->Text().size()));
        const bool whole = box->grab().toImage() == shown;
        box->setCursorPosition(0);
        return whole;
    };
    struct Language {
        platform::VbMenu* menu;
        const char* type;
        const char* wholeSize;
    };
    const Language languages[] = {{r().Menu_Chinese, "MP3 音频", "1.35MB (1,411,278 bytes)"},
                                  {r().Menu_English, "MP3 audio", "1.35MB (1,411,278 bytes)"}};
    for (const Language& l : languages) {
        testenv::Choose(l.menu);
        SCOPED_TRACE(l.type);
        r().List1->Clear();
        click(path);
        EXPECT_EQ(r().txtType->Text(), QString::fromUtf8(l.type));
        EXPECT_THAT(r().txtSize->Text(), ::testing::AnyOf(QString::fromUtf8(l.wholeSize), QStringLiteral("1.35MB")));
        EXPECT_TRUE(r().txtModified->Text().contains(QStringLiteral("2004"))) << r().txtModified->Text().toStdString();
        for (platform::VbTextBox* box : {r().txtType, r().txtSize, r().txtCreated, r().txtModified}) {
            EXPECT_TRUE(readsWhole(box)) << box->objectName().toStdString() << ": " << box->Text().toStdString();
            // When the box has room only for "1.35MB", the full form with the byte count must be
            // its tool tip.
            if (box == r().txtSize && box->Text() != QString::fromUtf8(l.wholeSize)) {
                EXPECT_EQ(box->toolTip(), QString::fromUtf8(l.wholeSize));
            }
        }
    }
    // Switches back to Chinese so later tests see the Chinese interface words.
    testenv::Choose(r().Menu_Chinese);
}

TEST_F(TagPanel, AnMp3WithoutATagSaysSo)
{
    click(copy(QStringLiteral("plain.mp3")));
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("MP3 文件没有 tag 信息！"));
    EXPECT_EQ(tagTexts(), QStringList(5, QString()));
    EXPECT_EQ(r().txtGenre->ListIndex(), -1);
    EXPECT_EQ(r().txtFilename->Text(), QStringLiteral("plain.mp3"));

    // Shorter than a tag.
    click(testenv::WriteFile(dir_.path() + QStringLiteral("/short.mp3"), "TAG"));
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("MP3 文件没有 tag 信息！"));
}

TEST_F(TagPanel, EntriesThatAreNotFilesHereLeaveThePanelEmpty)
{
    const QString tagged = copy(QStringLiteral("t.mp3"), rawTag("Title", "A", "B", "2000", "C", 3));
    const struct {
        QString entry;
        const char* message;
    } cases[] = {
        {dir_.path() + QStringLiteral("/gone.mp3"), "该文件不存在!"},
        {QStringLiteral("C:\\music\\gone.mp3"), "该文件不存在!"},
        {QStringLiteral("file://") + dir_.path() + QStringLiteral("/gone.mp3"), "该文件不存在!"},
        {QStringLiteral("http://127.0.0.1/song.mp3"), "该文件为网络地址!"},
        {QStringLiteral("rtsp://media.example/clip.rm"), "该文件为网络地址!"},
    };
    // Each case first loads a tagged file, so the empty boxes afterwards show that the panel was
    // cleared, not merely never filled.
    for (const auto& c : cases) {
        click(tagged);
        ASSERT_EQ(r().txtTitle->Text(), QStringLiteral("Title"));
        click(c.entry);
        EXPECT_EQ(r().Label5->Caption(), QString::fromUtf8(c.message)) << c.entry.toStdString();
        EXPECT_EQ(tagTexts(), QStringList(5, QString())) << c.entry.toStdString();
        EXPECT_EQ(fileTexts(), QStringList(7, QString())) << c.entry.toStdString();
        EXPECT_EQ(r().txtGenre->ListIndex(), -1);
        EXPECT_FALSE(iconDrawn());
    }
}

TEST_F(TagPanel, SavingWritesTheTagBytesOnlyAndReadsBackTheSame)
{
    const QByteArray oldTag = rawTag("Old", "Old", "Old", "1990", "Old", 5);
    const QString path = copy(QStringLiteral("歌曲/song.mp3"), oldTag);
    click(path);
    ASSERT_EQ(r().txtTitle->Text(), QStringLiteral("Old"));

    // 20 characters at 2 GBK bytes each give 40 bytes; left(15) is 30 bytes and fills the field
    // exactly.
    const QString title = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");  // 40 GBK bytes
    // One ASCII byte plus 16 two-byte characters make 33. Keeping 15 characters gives 1 + 28 = 29
    // bytes, since the 16th would need bytes 30 and 31, so one padding space follows.
    const QString album = QStringLiteral("x一二三四五六七八九十一二三四五六");           // 33 bytes
    const QString longArtist(40, u'a');
    r().txtTitle->setText(title);
    r().txtArtist->setText(longArtist);
    r().txtAlbum->setText(album);
    // Five digits are cut to the 4-byte year field, giving "2004".
    r().txtYear->setText(QStringLiteral("20045"));
    r().txtComment->setText(QStringLiteral("注释 comment"));
    // No genre selected is written as byte 0, which reads back as index 0 at the end of this test.
    r().txtGenre->setListIndex(-1);
    clickSave();
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("保存MP3文件tag信息完毕!"));

    QByteArray expected = "TAG";
    expected += gbk(title.left(15));
    expected += QByteArray(30, 'a');
    expected += pad(gbk(album.left(15)), 30);  // the 16th character would be cut in two
    expected += "2004";
    expected += pad(gbk(QStringLiteral("注释 comment")), 30);
    expected += '\0';  // no genre chosen
    ASSERT_EQ(expected.size(), 128);
    const QByteArray now = testenv::ReadFile(path);
    // The file grows by exactly 128 bytes over the bare audio, so the old tag was overwritten, not
    // followed by a second one.
    EXPECT_EQ(now.size(), mp3_.size() + 128);
    EXPECT_EQ(now.left(mp3_.size()), mp3_);  // the audio is untouched
    EXPECT_EQ(now.right(128), expected);

    // Deselecting first makes reselecting index 0 a change, so the panel reads the file again.
    r().List1->setListIndex(-1);
    r().List1->setListIndex(0);
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("读取MP3文件信息完毕!"));
    EXPECT_EQ(tagTexts(), (QStringList{title.left(15), QString(30, u'a'), album.left(15), "2004",
                                       QStringLiteral("注释 comment")}));
    EXPECT_EQ(r().txtGenre->ListIndex(), 0);

    // Saving again what was read changes nothing.
    clickSave();
    EXPECT_EQ(testenv::ReadFile(path), now);
}

TEST_F(TagPanel, SavingIntoAnMp3WithoutATagAppendsOne)
{
    const QString path = copy(QStringLiteral("bare.mp3"));
    click(path);
    r().txtTitle->setText(QStringLiteral("New"));
    r().txtGenre->setListIndex(13);
    clickSave();
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("保存MP3文件tag信息完毕!"));
    // A saved title is space-padded, while rawTag pads the title with NULs, so the title is padded
    // here before rawTag sees it.
    EXPECT_EQ(testenv::ReadFile(path), mp3_ + rawTag(pad("New", 30), "", "", "", "", 13));
}

TEST_F(TagPanel, SavingReportsWhatItCouldNotDo)
{
    // Not an MP3 file.
    const QByteArray wav = testenv::ReadFile(testenv::Fixture(QStringLiteral("tone440.wav")));
    const QString wavPath = testenv::WriteFile(dir_.path() + QStringLiteral("/tone.wav"), wav);
    click(wavPath);
    EXPECT_EQ(r().txtFilename->Text(), QStringLiteral("tone.wav"));
    r().txtTitle->setText(QStringLiteral("x"));
    clickSave();
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("不是MP3文件,不能修改文件信息!"));
    EXPECT_EQ(testenv::ReadFile(wavPath), wav);

    // The write fails (the file may not grow): failure reported, file as it was.
    const QString path = copy(QStringLiteral("full.mp3"));
    click(path);
    r().txtTitle->setText(QStringLiteral("x"));
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    // The limit is 20 bytes past the bare audio, so appending the 128-byte tag goes over it.
    // SIGXFSZ is ignored so the over-long write fails with an error instead of ending the process.
    // Both are restored before any check runs.
    lim.rlim_cur = static_cast<rlim_t>(mp3_.size() + 20);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    clickSave();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("MP3文件可能是只读文件,不能修改文件信息!"));
    EXPECT_EQ(testenv::ReadFile(path), mp3_);

    // The file's folder vanished after the click: nothing to save into, nothing said.
    const QString inSub = copy(QStringLiteral("sub/gone.mp3"));
    click(inSub);
    ASSERT_TRUE(QDir(dir_.path() + QStringLiteral("/sub")).removeRecursively());
    // "-" stands in as a marker: if it is still there after the save, the save wrote no message.
    r().Label5->setCaption(QStringLiteral("-"));
    clickSave();
    EXPECT_EQ(r().Label5->Caption(), QStringLiteral("-"));
    EXPECT_FALSE(QFileInfo::exists(inSub));

    // A read-only file stays read-only and unwritten.
    {
        const QString ro = copy(QStringLiteral("ro.mp3"));
        ::chmod(QFile::encodeName(ro).constData(), 0444);
        click(ro);
        r().txtTitle->setText(QStringLiteral("x"));
        testenv::AsOrdinaryUser user;
        REQUIRE_PERMISSION_BITS(user);
        clickSave();
        EXPECT_EQ(r().Label5->Caption(), QStringLiteral("MP3文件可能是只读文件,不能修改文件信息!"));
        EXPECT_EQ(testenv::ReadFile(ro), mp3_);
        struct stat st {};
        ::stat(QFile::encodeName(ro).constData(), &st);
        // The mode bits must still be 0444, so the failed save left the file's permissions as it
        // found them.
        EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
}

TEST(TagPanelWords, AttributeWordsInTheirOrder)
{
    using namespace core;
    const struct {
        int32_t bits;
        const char* words;
    } cases[] = {
        {0, ""},
        {FILE_ATTRIBUTE_ARCHIVE, "文档"},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, "只读 隐藏"},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
             FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_DIRECTORY,
         "只读 文档 压缩 隐藏 系统 临时"},
    };
    // Words come in the fixed order read-only, archive, compressed, hidden, system, temporary. The
    // directory bit adds no word, and 0 gives an empty string.
    for (const auto& c : cases) EXPECT_EQ(CReal::AttributeWords(c.bits), QString::fromUtf8(c.words)) << c.bits;
}
