/*
 * Tests how CReal loads tip lines from a file in the program folder into Tips, picks one at random
 * into the 1-based TipIndex and shows it in Label5, and how LoadReal_Tips appends the built-in
 * tips after them. Each test starts from a fresh home, a reset random generator, an empty list,
 * index 0 and a "-" caption, so every check can tell whether a load touched any of them.
 */
#include "tests/support/permissionbits.h"
#include "tests/support/testenv.h"

#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/vbrnd.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class Tips : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        // Resetting the generator makes the first pick the same in every run, which the seeding
        // test relies on.
        vb::ResetRnd();
        r = &real();
        r->Tips.clear();
        r->TipIndex = 0;
        // "-" marks "nothing shown": the tests that expect no tip compare the caption against it.
        r->Label5->setCaption(QStringLiteral("-"));
    }
    QString tipFile(const QByteArray& bytes, const QString& name = QStringLiteral("TipOfDay.TXT"))
    {
        return testenv::WriteFile(ProgramFolder() + u'/' + name, bytes);
    }
    // The path as the program's callers pass it.
    QString callerPath() const { return ProgramFolder() + QStringLiteral("\\TipOfDay.TXT"); }
    CReal* r = nullptr;
};

} // namespace

// An empty path, an absent file, a dot-named file and a folder at the tip path all fail alike and
// leave list, index and caption at their SetUp values.
TEST_F(Tips, MissingHiddenOrFolderCountsAsNotFound)
{
    EXPECT_FALSE(r->LoadTips(QString()));
    EXPECT_FALSE(r->LoadTips(callerPath()));
    tipFile("a hidden tip\r\n", ".TipOfDay.TXT");
    EXPECT_FALSE(r->LoadTips(ProgramFolder() + "/.TipOfDay.TXT"));
    QDir().mkpath(ProgramFolder() + "/TipOfDay.TXT");
    EXPECT_FALSE(r->LoadTips(callerPath()));
    EXPECT_TRUE(r->Tips.isEmpty());
    EXPECT_EQ(r->TipIndex, 0);
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("-"));
}

TEST_F(Tips, LinesAreTakenAsReadAndOneIsShown)
{
    // Leading and trailing blanks and tabs are kept; only empty or all-blank lines are dropped,
    // and both CRLF and bare LF end a line.
    tipFile("  first tip with blanks  \r\n\r\n   \r\nsecond\nthird\r\n\tonly a tab\r\n");
    ASSERT_TRUE(r->LoadTips(callerPath()));
    EXPECT_EQ(r->Tips, (QStringList{"  first tip with blanks  ", "second", "third", "\tonly a tab"}));
    ASSERT_GE(r->TipIndex, 1);
    ASSERT_LE(r->TipIndex, 4);
    // TipIndex counts from 1, so the shown tip is Tips[TipIndex - 1].
    EXPECT_EQ(r->Label5->Caption(), r->Tips[r->TipIndex - 1]);

    // The file's lines come first, then the built-in ones.
    r->LoadReal_Tips();
    // 4 file lines plus 4 built-in ones, the first built-in landing at index 4.
    ASSERT_EQ(r->Tips.size(), 8);
    EXPECT_EQ(r->Tips[4], QStringLiteral("双击点歌单中某个文件可以播放该文件"));

    // A second load adds every line again.
    ASSERT_TRUE(r->LoadTips(callerPath()));
    EXPECT_EQ(r->Tips.size(), 12);
    // Nothing is deduplicated: entries 8 to 11 repeat entries 0 to 3.
    EXPECT_EQ(r->Tips.mid(8), r->Tips.mid(0, 4));
}

TEST_F(Tips, UntilSeededTheFirstTipIsTheSameInEveryRun)
{
    QByteArray many;
    for (int i = 1; i <= 50; ++i) many += QByteArray("tip ") + QByteArray::number(i) + "\r\n";
    tipFile(many);
    ASSERT_TRUE(r->LoadTips(callerPath()));
    const int first = r->TipIndex;

    r->Tips.clear();
    vb::ResetRnd();
    ASSERT_TRUE(r->LoadTips(callerPath()));
    EXPECT_EQ(r->TipIndex, first);
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("tip %1").arg(first));
}

TEST_F(Tips, ABlankFileAddsNothingAndShowsNothing)
{
    tipFile("   \r\n\r\n  \r\n");
    ASSERT_TRUE(r->LoadTips(callerPath()));
    EXPECT_TRUE(r->Tips.isEmpty());
    // With no lines the index still becomes 1, yet the caption is left as it was.
    EXPECT_EQ(r->TipIndex, 1);
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("-"));
    r->LoadReal_Tips();
    EXPECT_EQ(r->Tips.size(), 4);
}

TEST_F(Tips, TheFileIsFoundWhateverItsLetterCase)
{
    tipFile("from the updater\r\n", "Tipofday.txt");
    // The caller's path uses a backslash and the exact name, yet the file with a different letter
    // case is found.
    ASSERT_TRUE(r->LoadTips(callerPath()));
    EXPECT_EQ(r->Tips, QStringList{"from the updater"});
}

TEST_F(Tips, BrokenAndForeignBytesLoadWithoutHarm)
{
    QStringEncoder gb("GB18030");
    static const char raw[] = "\xff\xfe\x00 odd\r\nlast without end";
    // A GB18030 line, then malformed bytes, then a last line with no line end: the load still
    // gives three entries.
    tipFile(QByteArray(gb.encode(QStringLiteral("双击播放\r\n"))) + QByteArray(raw, sizeof raw - 1));
    ASSERT_TRUE(r->LoadTips(callerPath()));
    ASSERT_EQ(r->Tips.size(), 3);
    EXPECT_EQ(r->Tips[0], QStringLiteral("双击播放"));
    EXPECT_EQ(r->Tips[2], QStringLiteral("last without end"));
}

TEST_F(Tips, AnUnreadableFileIsAnErrorForTheCaller)
{
    const QString f = tipFile("secret\r\n");
    QFile::setPermissions(f, QFileDevice::Permissions());
    testenv::AsOrdinaryUser user;
    // The check is skipped where permission bits cannot deny reading to the test's user.
    REQUIRE_PERMISSION_BITS(user);
    int err = 0;
    EXPECT_FALSE(r->LoadTips(callerPath(), &err));
    // The failure is reported through err as 70, with list and caption untouched.
    EXPECT_EQ(err, 70);
    EXPECT_TRUE(r->Tips.isEmpty());
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("-"));
}

TEST_F(Tips, TheBuiltInTipsReadWholeInTheStatusLine)
{
    r->LoadReal_Tips();
    ASSERT_EQ(r->Tips.size(), 4);
    EXPECT_EQ(r->Tips[0], QStringLiteral("双击点歌单中某个文件可以播放该文件"));
    // Each built-in tip, set as the caption, must fit within the width of Frame1's contents.
    const int room = r->Frame1->contentsRect().width();
    for (const QString& tip : r->Tips) {
        r->Label5->setCaption(tip);
        EXPECT_LE(r->Label5->sizeHint().width(), room) << tip.toStdString();
    }
    // The maker's addresses are in them.
    EXPECT_TRUE(r->Tips.join(u' ').contains(QStringLiteral("brontavel.example")));
    EXPECT_TRUE(r->Tips[3].contains(QStringLiteral("quorvella@brontavel.example")));
}
