/*
 * Drag and drop onto the main window and its status line, driven by Qt events sent synchronously,
 * so each effect is visible as soon as the send returns. A drop first delivers a drag-enter, as
 * the system does, so the drag-over message is set before the drop decides, and a refused drop
 * leaves that message standing. The tests check the play list entries, the names in List3, stored
 * list 7, and the status line's caption and colour.
 */
#include "tests/mainwindow/library_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>

using namespace platform;

class WindowDropTest : public LibraryTest {
protected:
    // Sends only a drag-enter offering a copy and requires that the window accepts it and keeps
    // that action; the helper demands this for every payload, the empty one included.
    void dragOver(QWidget* target, QMimeData* data)
    {
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);  // the source's offer stands
    }
    // A drop as the system delivers it: the drag enters the target first.
    void drop(QWidget* target, QMimeData* data)
    {
        // Copy or link is offered so the target may pick; the enter goes first because the
        // drag-over text it sets is what a refused drop leaves behind.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent d(QPointF(2, 2), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &d);
    }
    // The fore colour the status line is expected to carry after each drag or drop message in
    // these tests.
    static constexpr long kYellow = 65535;
};

TEST_F(WindowDropTest, DragOverSaysWhatIsComing)
{
    const QString file = testenv::WriteFile(tree + "/a.mp3", "x");
    struct Case {
        std::unique_ptr<QMimeData> data;
        QString said;
    };
    Case cases[] = {
        {textData("http://h/a.rm"), QStringLiteral("你拖动的是网址。只有多媒体文件方可加入点歌单")},
        {filesData({file}), QStringLiteral("你拖动的是文件。只有多媒体文件方可加入点歌单")},
        {filesData({tree}), QStringLiteral("你拖动的是文件夹。将加载文件夹下的所有媒体文件。")},
    };
    for (QWidget* target : {static_cast<QWidget*>(&r), static_cast<QWidget*>(r.Label5)}) {
        for (Case& c : cases) {
            // Caption and colour are cleared before each drag so the checks prove this drag set
            // both, on the window and on the label alike.
            r.Label5->setForeColor(0);
            r.Label5->setCaption(QString());
            dragOver(target, c.data.get());
            EXPECT_EQ(r.Label5->Caption(), c.said);
            EXPECT_EQ(r.Label5->ForeColor(), kYellow);
        }
    }
    r.Label5->setCaption(QStringLiteral("same"));
    // A payload with neither text nor files passes the helper's acceptance checks but must leave
    // the caption as it was.
    QMimeData nothing;
    dragOver(&r, &nothing);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("same"));
}

TEST_F(WindowDropTest, AddressesPassTheRealPlayerFilterOneLineEach)
{
    struct Case {
        const char* text;
        const char* entry;  // "" when nothing is added
    } cases[] = {
        {"http://h/song.MP3", "http://h/song.MP3"},
        {"rtsp://h/live.rm\r\nsecond line", "rtsp://h/live.rm"},
        {"http://host.example.com/path/longtail", "http://host.example.com/path/longtail"},  // no extension: "." passes
        {"http://h/x.r", "http://h/x.r"},                                                       // ".r" is in ".ra"
        {"http://h/movie.swf", ""},                                                             // "swf" stands there without its dot
        {"http://h/clip.avi", ""},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list so the expected entry is the only one.
        setList({});
        auto data = textData(QString::fromUtf8(c.text));
        drop(&r, data.get());
        if (*c.entry) {
            EXPECT_EQ(entries(), QStringList{QString::fromUtf8(c.entry)}) << c.text;
            EXPECT_EQ(r.Label5->Caption(), QStringLiteral("网址已加入点歌单，请编辑后保存于收藏夹中！")) << c.text;
            EXPECT_EQ(r.List3->ListCount(), 1);  // shown by name and stored at once
            EXPECT_EQ(fileLines(7), entries());
        } else {
            EXPECT_TRUE(entries().isEmpty()) << c.text;
            // The drop says nothing: the drag-over's text stays.
            EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你拖动的是网址。只有多媒体文件方可加入点歌单")) << c.text;
        }
    }
}

TEST_F(WindowDropTest, FilesFromAFileManagerArriveOnceFirstOnly)
{
    REQUIRE_FIXTURES();
    const QString a = media("One.MP3");
    const QString b = media("two.mp3");
    // Of the three paths only the first is added; the second, which exists, and the third, which
    // does not, are both ignored.
    auto data = filesData({a, b, tree + "/three.mp3"});  // offered as files and as text
    drop(r.Label5, data.get());
    EXPECT_EQ(entries(), QStringList{a});
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("文件已加入点歌单，请编辑后保存于收藏夹中！"));
    EXPECT_EQ(r.Label5->ForeColor(), kYellow);
    EXPECT_EQ(r.List3->List(0), QStringLiteral("One.MP3"));

    const QString avi = media("clip.avi", "clip.avi");
    auto aviData = filesData({avi});
    drop(&r, aviData.get());
    // The avi file is refused: the list keeps its one entry and the caption is still the file
    // message set by the drag-enter that drop() sent.
    EXPECT_EQ(entries(), QStringList{a});
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你拖动的是文件。只有多媒体文件方可加入点歌单"));
}

TEST_F(WindowDropTest, AFolderIsSearchedAndTheBrowserStaysWhereItWas)
{
    REQUIRE_FIXTURES();
    media("drop/x.mp3");
    media("drop/inner/y.wav", "tone440.wav");
    testenv::WriteFile(tree + "/drop/readme.txt", "x");
    r.Combo1->setListIndex(0);
    const QString before = tree + "/elsewhere";
    QDir().mkpath(before);
    // The file browser is pointed elsewhere first, so the check below shows that the folder search
    // leaves it there.
    r.Dir1->setPath(before);
    auto data = filesData({tree + "/drop"});
    drop(&r, data.get());
    // The search goes into the subfolder and skips the text file, listing x.mp3 from the top
    // folder before inner/y.wav.
    EXPECT_EQ(entries(), (QStringList{tree + "/drop/x.mp3", tree + "/drop/inner/y.wav"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你拖动的文件夹下的所有媒体文件已被加入点歌单。"));
    EXPECT_EQ(r.Label5->ForeColor(), kYellow);
    EXPECT_EQ(r.Dir1->Path(), before);
    EXPECT_EQ(fileLines(7), entries());

    auto gone = filesData({tree + "/nothing/here"});
    drop(&r, gone.get());
    // A folder that is not there is reported with its own path and adds nothing, so the count
    // stays at the two earlier entries.
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找不到文件夹：") + tree + "/nothing/here");
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(WindowDropTest, RightClickOnTheStatusLineIsTheOnlyButtonThatActs)
{
    r.Label5->setCaption(QStringLiteral("kept"));
    r.Label5_MouseUp(1, 0, 0, 0);  // left: nothing (the right button pops up Menu5)
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("kept"));
}
