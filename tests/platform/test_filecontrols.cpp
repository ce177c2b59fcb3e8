/*
 * Tests file-browsing helpers and controls: FilePattern matching, list-box ordering, ReadFolder,
 * VbDirListBox and VbFileListBox over a scratch folder tree, ReadDropData on drop payloads, the vb
 * Rnd sequence and VbComboBox events. makeTree builds the tree with mixed-case names, a hidden
 * file and a hidden folder, and three symbolic links: one back to the tree's own root, one to a
 * missing target and one to a file. The folder tests use these to check what is listed, what is
 * skipped and what is marked as a link.
 */
#include "tests/support/permissionbits.h"
#include "tests/support/testenv.h"

#include "platform/dropdata.h"
#include "platform/listorder.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbrnd.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QDateTime>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {
QString makeTree()
{
    testenv::FreshHome();
    // A tree of its own for each test: two tests may start in the same millisecond.
    static int trees = 0;
    // The folder name combines the current millisecond with a running count, so two calls never
    // get the same name.
    const QString root = testenv::Root() + QStringLiteral("/fc%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++trees);
    for (const char* f : {"b.MP3", "a.mp3", "C.wav", "notes.txt", ".hidden.mp3", "Sub/x.mp3", "sub2/y.mp3", "Alpha/z.mp3"})
        testenv::WriteFile(root + u'/' + QString::fromUtf8(f), "x");
    QDir().mkpath(root + "/.config");
    // A folder link that points back at the root, so following it would loop.
    QFile::link(root, root + "/loop");
    QFile::link(root + "/gone", root + "/dangling");
    QFile::link(root + "/a.mp3", root + "/linked.mp3");
    return root;
}
} // namespace

TEST(FilePatternTest, MatchesWholeNamesWithoutRegardToCase)
{
    // ";" separates alternatives, and a space after it is ignored. An empty pattern matches
    // everything, and "*.*" also matches names with no dot. A bare entry like "png" matches only
    // that whole name, "?" is exactly one character, and "[p]" is matched literally.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.mp3", "Song.MP3", true},       {"*.mp3", "song.mp3x", false},      {"*.mp3", "mp3", false},
        {"*.mp3;*.wav", "a.Wav", true},    {"*.mp3; *.wav", "a.wav", true},     {"*.*", "README", true},
        {"*", "x.y", true},                {"", "anything", true},              {"*.gif;*.jpg;png", "png", true},
        {"*.gif;*.jpg;png", "a.png", false}, {"*.tar.gz", "a.TAR.GZ", true},    {"a?c.*", "ABC.d", true},
        {"a?c.*", "ac.d", false},          {"*.aif", "x.aifc", false},          {"*.m[p]3", "x.m[p]3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilePattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)), c.match)
            << c.pattern << " / " << c.name;
}

TEST(ListOrderTest, IgnoresCaseAndKeepsEqualTextsTogether)
{
    QStringList l{"b.mp3", "A.mp3", "a.mp3", "B.mp3", "a.mp3", "10.mp3", "9.mp3"};
    SortLikeListBox(l);
    // Case-blind order; texts that differ only in case stand together, equal ones side by side.
    ASSERT_EQ(l.size(), 7);
    // Comparison is by character, not by number, so "10.mp3" sorts before "9.mp3".
    EXPECT_EQ(l.mid(0, 2), (QStringList{"10.mp3", "9.mp3"}));
    EXPECT_EQ(l.mid(2, 3).join(u'|').toLower(), QStringLiteral("a.mp3|a.mp3|a.mp3"));
    EXPECT_EQ(l.count("a.mp3"), 2);
    // The two identical "a.mp3" entries end up next to each other.
    EXPECT_EQ(l.indexOf("a.mp3") + 1, l.lastIndexOf("a.mp3"));
    EXPECT_EQ(l.mid(5).join(u'|').toLower(), QStringLiteral("b.mp3|b.mp3"));
    EXPECT_TRUE(ListBoxLess("apple", "Banana"));
    EXPECT_FALSE(ListBoxLess("banana", "Apple"));
}

TEST(ReadFolderTest, ListsVisibleEntriesAndMarksFolderLinks)
{
    const QString root = makeTree();
    QList<SubFolder> dirs;
    QStringList files;
    ASSERT_TRUE(ReadFolder(root, &dirs, &files));
    files.sort();
    // Hidden entries and the dangling link are left out. The link to a file is listed as a file.
    EXPECT_EQ(files, (QStringList{"C.wav", "a.mp3", "b.MP3", "linked.mp3", "notes.txt"}));  // no hidden, no dangling
    QStringList names;
    for (const SubFolder& d : dirs) names << d.name + (d.isLink ? "@" : "");
    names.sort();
    // The loop link is returned as a folder with isLink set and is not followed.
    EXPECT_EQ(names, (QStringList{"Alpha", "Sub", "loop@", "sub2"}));
    // Both a missing path and a path to a file make ReadFolder return false.
    EXPECT_FALSE(ReadFolder(root + "/missing", &dirs, &files));
    EXPECT_FALSE(ReadFolder(root + "/a.mp3", &dirs, &files));
}

TEST(ReadFolderTest, UnreadableFolderCannotBeOpened)
{
    const QString root = makeTree();
    QDir().mkpath(root + "/locked");
    // Clears every permission bit on the folder.
    QFile::setPermissions(root + "/locked", QFileDevice::Permissions());
    QList<SubFolder> dirs;
    QStringList files;
    {
        testenv::AsOrdinaryUser user;
        REQUIRE_PERMISSION_BITS(user);
        EXPECT_FALSE(ReadFolder(root + "/locked", &dirs, &files));
    }
    // Restores the owner's rights so the folder can be entered and removed again.
    QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(DirListBoxTest, OpensFoldersAndListsThemInListBoxOrder)
{
    const QString root = makeTree();
    VbDirListBox dir(QStringLiteral("Dir1"));
    int changes = 0;
    QObject::connect(&dir, &VbDirListBox::Change, [&] { ++changes; });
    // The trailing slash is dropped from Path, and opening the folder raises Change once.
    ASSERT_TRUE(dir.setPath(root + "/"));
    EXPECT_EQ(dir.Path(), root);
    EXPECT_EQ(changes, 1);
    // The four sub-folders, the loop link included, come in case-blind order: Alpha, loop, Sub,
    // sub2.
    ASSERT_EQ(dir.ListCount(), 4);
    EXPECT_EQ(dir.List(0), root + "/Alpha");
    EXPECT_EQ(dir.List(1), root + "/loop");
    EXPECT_TRUE(dir.IsLink(1));
    EXPECT_EQ(dir.List(2), root + "/Sub");
    EXPECT_EQ(dir.List(3), root + "/sub2");
    EXPECT_EQ(dir.List(4), QString());
    // List(-1) is the open folder and List(-2) is its parent. An index past the end gives an empty
    // string.
    EXPECT_EQ(dir.List(-1), root);
    EXPECT_EQ(dir.List(-2), QFileInfo(root).path());
    EXPECT_EQ(dir.ListIndex(), -1);

    // A relative path is resolved against the open folder.
    ASSERT_TRUE(dir.setPath("Sub"));  // relative to the open folder
    EXPECT_EQ(dir.Path(), root + "/Sub");
    ASSERT_TRUE(dir.setPath(root + "/Sub"));
    EXPECT_EQ(changes, 2);  // the same folder again changes nothing
    // A missing folder returns false and leaves Path unchanged.
    EXPECT_FALSE(dir.setPath(root + "/nowhere"));
    EXPECT_EQ(dir.Path(), root + "/Sub");

    ASSERT_TRUE(dir.setPath("/"));
    EXPECT_EQ(dir.List(-1), QStringLiteral("/"));
    // At "/" there is no parent, so List(-2) is empty, and children are joined with a single
    // slash.
    EXPECT_EQ(dir.List(-2), QString());
    EXPECT_TRUE(dir.List(0).startsWith(QStringLiteral("/")) && !dir.List(0).startsWith(QStringLiteral("//")));

    // Rows are built when the list is shown: ancestors, the open folder, its sub-folders.
    dir.setPath(root);
    dir.show();
    // With root "/tmp/x/fc1-1" there are 3 slashes, giving 3 ancestor rows ("/", "/tmp",
    // "/tmp/x"), then the open folder at row 3, then the 4 sub-folders: 8 rows in all.
    const int depth = static_cast<int>(QDir::cleanPath(root).count(u'/'));
    EXPECT_EQ(dir.count(), depth + 1 + 4);
    EXPECT_EQ(dir.currentRow(), depth);
    int clicks = 0;
    QObject::connect(&dir, &VbDirListBox::Click, [&] { ++clicks; });
    // Selecting index 2 (Sub) raises Click once.
    dir.setListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dir.List(dir.ListIndex()), root + "/Sub");
}

TEST(FileListBoxTest, FiltersSortsAndSelects)
{
    const QString root = makeTree();
    VbFileListBox files(QStringLiteral("File1"));
    ASSERT_TRUE(files.setPath(root));
    // Names come in case-blind order, and the pattern filter ignores case.
    EXPECT_EQ(files.Names(), (QStringList{"a.mp3", "b.MP3", "C.wav", "linked.mp3", "notes.txt"}));
    files.setPattern(QStringLiteral("*.MP3"));
    EXPECT_EQ(files.Names(), (QStringList{"a.mp3", "b.MP3", "linked.mp3"}));
    EXPECT_EQ(files.ListCount(), 3);
    EXPECT_EQ(files.List(3), QString());
    // FileName stays empty until an index is set.
    EXPECT_EQ(files.FileName(), QString());
    files.setSelected(1, true);  // hidden list: rows come on demand
    EXPECT_TRUE(files.Selected(1));
    files.setListIndex(2);
    EXPECT_EQ(files.FileName(), QStringLiteral("linked.mp3"));
    testenv::WriteFile(root + "/d.mp3", "x");
    // Refresh rereads the folder: the new d.mp3 matches the pattern.
    files.Refresh();
    EXPECT_EQ(files.ListCount(), 4);
    EXPECT_FALSE(files.Selected(1));  // a refresh clears the selection
    EXPECT_FALSE(files.setPath(root + "/nowhere"));
    EXPECT_EQ(files.Path(), root);
}

TEST(DropDataTest, TakesFilesOnceAndTextUpToItsLineBreak)
{
    {
        // When local file URLs are present they are taken as files, and the matching text is not
        // reported.
        QMimeData m;  // a file manager: the file list and the same paths as text
        m.setUrls({QUrl::fromLocalFile("/m/One.MP3"), QUrl::fromLocalFile("/m/two.mp3")});
        m.setText("/m/One.MP3\n/m/two.mp3");
        const DropData d = ReadDropData(&m);
        EXPECT_TRUE(d.hasFiles);
        EXPECT_FALSE(d.hasText);
        EXPECT_EQ(d.files, (QStringList{"/m/One.MP3", "/m/two.mp3"}));
        EXPECT_EQ(d.firstFile(), QStringLiteral("/m/One.MP3"));
    }
    {
        // A URL that is not a local file gives no files, so the text is taken instead.
        QMimeData m;  // a browser link
        m.setUrls({QUrl("http://h/a.rm")});
        m.setText("http://h/a.rm");
        const DropData d = ReadDropData(&m);
        EXPECT_FALSE(d.hasFiles);
        EXPECT_TRUE(d.hasText);
        EXPECT_EQ(d.text, QStringLiteral("http://h/a.rm"));
    }
    // Text is cut at the first line break, whether "\r\n" or "\n". A first line of blanks gives no
    // text, even when a later line holds a URL.
    struct Case {
        const char* text;
        bool has;
        const char* first;
    } cases[] = {{"http://h/a.mp3\r\nsecond line", true, "http://h/a.mp3"},
                 {"rtsp://h/b.rm\nx", true, "rtsp://h/b.rm"},
                 {"   \nhttp://h/c.mp3", false, ""},
                 {"", false, ""}};
    for (const Case& c : cases) {
        QMimeData m;
        m.setText(QString::fromUtf8(c.text));
        const DropData d = ReadDropData(&m);
        EXPECT_EQ(d.hasText, c.has) << c.text;
        EXPECT_EQ(d.text, c.has ? QString::fromUtf8(c.first) : QString()) << c.text;
    }
    QMimeData pic;
    pic.setImageData(QImage(2, 2, QImage::Format_RGB32));
    const DropData d = ReadDropData(&pic);
    EXPECT_TRUE(d.hasBitmap);
    EXPECT_FALSE(d.hasText || d.hasFiles);
    // A null payload reports nothing.
    EXPECT_FALSE(ReadDropData(nullptr).hasText);
}

TEST(RandomTest, UnseededSequenceRepeatsAndSeedingChangesIt)
{
    // ResetRnd restarts the unseeded sequence, so the same five values come back, each in the
    // range [0, 1).
    vb::ResetRnd();
    QList<double> first;
    for (int i = 0; i < 5; ++i) first << vb::Rnd();
    vb::ResetRnd();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(vb::Rnd(), first[i]);
    for (double r : first) EXPECT_TRUE(r >= 0.0 && r < 1.0);
    vb::ResetRnd();
    // Seeding after a reset changes the first value.
    vb::Randomize(12345.678);
    EXPECT_NE(vb::Rnd(), first[0]);
}

TEST(ComboBoxTest, ClickOnChoiceChangeOnText)
{
    VbComboBox c(QStringLiteral("Combo1"), true);
    int clicks = 0, changes = 0;
    QObject::connect(&c, &VbComboBox::Click, [&] { ++clicks; });
    QObject::connect(&c, &VbComboBox::Change, [&] { ++changes; });
    c.AddItem("one");
    c.AddItem("two");
    // AddItem raises no Click, and index 0 inserts at the top, giving zero, one, two.
    c.AddItem("zero", 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(c.List(0), QStringLiteral("zero"));
    c.setListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(c.Text(), QStringLiteral("two"));
    // Setting the text directly raises Change once.
    c.setTextVb("*.mp3");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.Text(), QStringLiteral("*.mp3"));
}
