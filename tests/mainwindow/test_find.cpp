/*
 * Tests the find box over a five-entry list: Command9 finds the first match, Command10 the next,
 * Command11 all of them, each reading the key from Text1. Matching ignores case and looks inside
 * List1's full paths, or only inside List3's names when that list is on screen. Find next goes on
 * from List1's ListIndex and keeps earlier finds selected, while find first and find all clear
 * them first. A match in the last entry, or no further match, shows the end message and disables
 * find next; an empty key or list changes nothing.
 */
#include "tests/mainwindow/library_fixture.h"

#include "core/playroad.h"

#include <QKeyEvent>

using namespace platform;

class FindTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Indexes 0 to 4; "mp3" matches 0 and 2 by name and 3 only by its folder.
        setList({"/music/One.MP3", "/video/clip.avi", "/music/two.mp3", "/mp3s/talk.wav", "/music/three.rm"});
        // The play-list array is rebuilt from the new list before any search.
        core::RebuildPlayListArray();
        r.Command10->setEnabled(true);
        // Cleared so each test sees only its own messages.
        r.Label5->setCaption(QString());
    }
    QList<int> selectedIn(const VbListBox* l) const
    {
        QList<int> out;
        for (int i = 0; i < l->ListCount(); ++i)
            if (l->Selected(i)) out << i;
        return out;
    }
    enum Button { First, Next, All };
    // The key is set before each button, so find next reads the box's current text too.
    void find(Button button, const QString& key)
    {
        r.Text1->setText(key);
        switch (button) {
        case First: r.Command9_Click(); break;
        case Next: r.Command10_Click(); break;
        case All: r.Command11_Click(); break;
        }
    }
};

TEST_F(FindTest, FindFirstThenNextWalkTheMatchesIgnoringCase)
{
    find(First, "mp3");
    // The position shown is one-based: index 0 is reported as number 1.
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找到：mp3为第:1首"));
    EXPECT_EQ(selectedIn(r.List1), QList<int>{0});
    EXPECT_EQ(r.List1->ListIndex(), 0);  // find next goes on from the match
    EXPECT_TRUE(r.Command10->isEnabled());

    r.Command10_Click();
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找到：mp3"));
    // Find next extends the selection rather than replacing it.
    EXPECT_EQ(selectedIn(r.List1), (QList<int>{0, 2}));  // earlier finds stay selected
    EXPECT_EQ(r.List1->ListIndex(), 2);
    r.Command10_Click();
    EXPECT_EQ(selectedIn(r.List1), (QList<int>{0, 2, 3}));  // the folder counts on List1
    EXPECT_TRUE(r.Command10->isEnabled());

    // After index 3 no entry matches, so the search ends and ListIndex stays on the last match.
    r.Command10_Click();  // no further match
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！"));
    EXPECT_FALSE(r.Command10->isEnabled());
    EXPECT_EQ(r.List1->ListIndex(), 3);

    // Find first clears the earlier finds and enables find next again.
    find(First, "TWO");
    // Case is ignored: "TWO" finds "two.mp3" at index 2.
    EXPECT_EQ(selectedIn(r.List1), QList<int>{2});
    EXPECT_TRUE(r.Command10->isEnabled());
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找到：TWO为第:3首"));
}

TEST_F(FindTest, AMatchInTheLastEntryEndsTheSearch)
{
    // Index 4 is the last entry, so the end message replaces the found message at once.
    find(First, "three");
    EXPECT_EQ(selectedIn(r.List1), QList<int>{4});
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！"));  // replaces the find text

    find(First, "clip");
    r.Text1->setText("three");
    r.Command10_Click();  // found, but it is the last entry
    EXPECT_EQ(selectedIn(r.List1), (QList<int>{1, 4}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！"));
    EXPECT_FALSE(r.Command10->isEnabled());

    find(First, "nowhere");
    EXPECT_TRUE(selectedIn(r.List1).isEmpty());
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！"));
}

TEST_F(FindTest, FindAllSelectsEveryMatchOfTheListOnScreen)
{
    // Find all clears the earlier selection of entry 1 before selecting its matches.
    r.List1->setSelected(1, true);
    find(All, "MUSIC");
    EXPECT_EQ(selectedIn(r.List1), (QList<int>{0, 2, 4}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！有:3个匹配."));

    // With the names on screen, folders are not part of the text.
    r.List1->setVisible(false);
    r.List3->setVisible(true);
    find(All, "music");
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！有:0个匹配."));
    find(First, "music");
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！"));
    find(First, "clip");
    EXPECT_EQ(selectedIn(r.List3), QList<int>{1});
    // Selecting a name in List3 moves List1's ListIndex along but keeps List1's earlier
    // selections.
    EXPECT_EQ(r.List1->ListIndex(), 1);  // the names' click moves List1 along
    EXPECT_EQ(selectedIn(r.List1), (QList<int>{0, 2, 4}));
}

TEST_F(FindTest, AnEmptyKeyOrListLeavesEverythingAsItWas)
{
    // Neither an empty key nor an empty list touches the message or the selection.
    r.List1->setSelected(3, true);
    r.Label5->setCaption(QStringLiteral("kept"));
    for (Button button : {First, Next, All}) {
        find(button, QString());
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("kept"));
        EXPECT_EQ(selectedIn(r.List1), QList<int>{3});
    }
    setList({});
    for (Button button : {First, Next, All}) {
        find(button, QStringLiteral("mp3"));
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("kept"));
    }
}

TEST_F(FindTest, TheKeyBoxStartsWithItsHintAndEnterFinds)
{
    // A new window's key box holds the hint text.
    EXPECT_EQ(CReal().Text1->Text(), QStringLiteral("请输入关键词模糊查询"));
    r.Text1->setText("avi");
    // A click selects the whole key: three characters for "avi".
    r.Text1->setSelection(0, 0);
    r.Text1_Click();
    EXPECT_EQ(r.Text1->SelStart(), 0);
    EXPECT_EQ(r.Text1->SelLength(), 3);

    // Return in the key box acts as find first.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(r.Text1, &enter);
    EXPECT_EQ(selectedIn(r.List1), QList<int>{1});
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找到：avi为第:2首"));
}

TEST_F(FindTest, HundredThousandEntriesAreSearchedWhole)
{
    QStringList many;
    // i % 100 gives a hundred albums; "album7/" matches only Album7, not Album70 to 79, so 100000
    // / 100 = 1000 entries.
    for (int i = 0; i < 100000; ++i) many << QStringLiteral("/music/Album%1/Song %2.mp3").arg(i % 100).arg(i);
    setList(many);
    find(All, "album7/");
    EXPECT_EQ(r.List1->SelCount(), 1000);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("模糊查询结束！有:1000个匹配."));
    // Only the last entry matches; SelCount 1 shows find first dropped the thousand earlier
    // selections.
    find(First, "song 99999");
    EXPECT_EQ(r.List1->ListIndex(), 99999);
    EXPECT_EQ(r.List1->SelCount(), 1);
}
