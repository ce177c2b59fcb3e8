// Audio CDs on the play road, with real playback of the test's disc images:
// the CD window plays the tracks of a list in order and reports them, the
// list ends with the drive's door opening, repeat, pause, stop and the
// window's own track buttons work, an item of another drive plays that
// drive; the disc menu fills the list from every drive; the drive chooser
// lists the drives and moves their doors.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/players/discs_fixture.h"
#include "tests/support/userinput.h"

#include "platform/accessibility.h"
#include "players/cpvslider.h"
#include "platform/vbdialogs.h"
#include "platform/textcodec.h"
#include "platform/vbfilecontrols.h"

#include <QTimer>

using namespace platform;
using core::PS;
using discs::Mci;

namespace {

class CdRoad : public PlayRoadSound {
protected:
    QStringList boxes;  // message boxes shown

    CdRoad() : PlayRoadSound(1500) {}
    void SetUp() override
    {
        PlayRoadSound::SetUp();
        if (!ready()) return;
        discs::MapTestDrives();
        SetMsgBoxHandler([this](const QString& prompt, int, const QString&) {
            boxes << prompt;
            return vbOK;
        });
    }
    void TearDown() override
    {
        if (r.Menu_RePlay->Checked()) testenv::Choose(r.Menu_RePlay);
        PlayRoadTest::TearDown();
        SetMsgBoxHandler(nullptr);
        ResetMci();
    }
    static QString cdText(int i, int n) { return QStringLiteral("CD正在播放第：%1 首/总共%2首").arg(i).arg(n); }
    static bool doorOpen(char letter) { return DoorOpen(*OpticalDriveByLetter(QChar(letter))); }
    const QStringList dTracks = {"D:\\Track01.cda", "D:\\Track02.cda", "D:\\Track03.cda"};
};

} // namespace

TEST_F(CdRoad, ThreeTracksPlayInOrderAndTheListEndsWithTheDoorOpen)
{
    fill(dTracks);
    continuousOn();
    playFrom(1);
    EXPECT_EQ(seen.last(), cdText(1, 3));
    EXPECT_EQ(r.Label_SongNum->Caption(), QStringLiteral("1"));
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_CD);
    ASSERT_TRUE(FormLoaded<CForm_CD>());
    EXPECT_FALSE(Form_CD().isVisible());
    ASSERT_TRUE(hears(440)) << "track 1 is not heard";
    const int64_t first = testenv::SinkRecorder::NowMs();

    // The window reports the track and the position into the main window.
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Label_CurPosition->Caption() == QStringLiteral("01| 00:02"); }))
        << r.Label_CurPosition->Caption().toStdString();
    EXPECT_EQ(r.HScroll1->Max(), 4);
    EXPECT_EQ(r.Label_SongLeng->Caption(), QStringLiteral("01| 00:04"));
    EXPECT_EQ(PS().CurrentPlayState, core::PS_PLAYING);
    EXPECT_EQ(r.Label12->Caption(), QStringLiteral(">>"));
    EXPECT_TRUE(PS().CdPlayerActive);

    // At the track's end the next item, the disc's next track, is played.
    ASSERT_TRUE(testenv::WaitFor([&] { return PS().CurrentIndex == 2 && seen.contains(cdText(2, 3)); }));
    ASSERT_TRUE(hears(660)) << "track 2 is not heard";
    const int64_t second = testenv::SinkRecorder::NowMs();
    ASSERT_TRUE(testenv::WaitFor([&] { return PS().CurrentIndex == 3 && seen.contains(cdText(3, 3)); }));
    ASSERT_TRUE(hears(880)) << "track 3 is not heard";
    EXPECT_LT(first, second);

    // The last track plays out: the list is through, D's door opens and the
    // chooser shows with D chosen.
    ASSERT_TRUE(testenv::WaitFor([&] { return seen.contains(QStringLiteral("所有文件播放完毕！")); }));
    EXPECT_EQ(PS().CurrentIndex, 3);
    EXPECT_TRUE(doorOpen('D'));
    EXPECT_FALSE(doorOpen('E'));
    CfrmMultCDdrives* chooser = FormIfLoaded<CfrmMultCDdrives>();
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->SelectedDriveLetter, QStringLiteral("D"));
    EXPECT_EQ(chooser->List1->ListIndex(), 0);
    EXPECT_TRUE(silentAt(880));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CdRoad, RepeatPlaysTheLastTrackAgain)
{
    fill({"D:\\Track03.cda"});
    testenv::Choose(r.Menu_RePlay);
    playFrom(1);
    ASSERT_TRUE(hears(880));
    // The disc stops after its last track; repeat starts the track again.
    ASSERT_TRUE(testenv::WaitFor([&] { return seen.count(cdText(1, 1)) >= 2; }));
    EXPECT_TRUE(hears(880));
    EXPECT_EQ(PS().CurrentIndex, 1);
    EXPECT_FALSE(seen.contains(QStringLiteral("所有文件播放完毕！")));
}

TEST_F(CdRoad, PauseResumesFromTheTrackStartAndStopGoesBackToTrackOne)
{
    fill(dTracks);
    playFrom(2);
    ASSERT_TRUE(hears(660));
    ASSERT_TRUE(testenv::WaitFor([] { return Mci("status cd position").startsWith("0|02:00:01"); }));

    testenv::Choose(r.Menu_Pause);
    EXPECT_EQ(PS().CurrentPlayState, core::PS_PAUSED);
    EXPECT_EQ(r.Label12->Caption(), QStringLiteral("Ⅱ"));
    EXPECT_EQ(Mci("status cd mode"), "0|paused");
    EXPECT_TRUE(silentAt(660));

    // Resuming plays the track from its start.
    testenv::Choose(r.Menu_Pause);
    EXPECT_EQ(PS().CurrentPlayState, core::PS_PLAYING);
    EXPECT_TRUE(Mci("status cd position").startsWith("0|02:00:00")) << Mci("status cd position").toStdString();
    EXPECT_TRUE(hears(660));

    testenv::Choose(r.Menu5_StopContinuPlay);
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
    EXPECT_EQ(Mci("status cd position"), "0|01:00:00:00");
    EXPECT_EQ(Mci("status cd mode"), "0|stopped");
    EXPECT_TRUE(silentAt(660));
}

TEST_F(CdRoad, TheWindowsTrackButtonsWrapAround)
{
    fill(dTracks);
    playFrom(1);
    ASSERT_TRUE(hears(440));
    CForm_CD& cd = Form_CD();
    // The buttons move the disc; the window's tick would take a new track as
    // the item's end and go (which the end rule's own test covers).
    cd.Timer1->setEnabled(false);
    // Previous on the first track while playing: the last track.
    cd.Command1->click();
    EXPECT_TRUE(hears(880));
    EXPECT_EQ(Mci("status cd current track"), "0|3");
    // Next on the last track: the first again.
    cd.Command3->click();
    EXPECT_TRUE(hears(440));
    EXPECT_EQ(Mci("status cd current track"), "0|1");
    // Stopped, they only move the position.
    cd.Command5->click();
    cd.Command1->click();
    EXPECT_EQ(Mci("status cd position"), "0|03:00:00:00");
    EXPECT_EQ(Mci("status cd mode"), "0|stopped");
    cd.Command3->click();
    EXPECT_EQ(Mci("status cd position"), "0|01:00:00:00");
}

TEST_F(CdRoad, AnItemOfAnotherDrivePlaysThatDrive)
{
    fill({"D:\\Track01.cda", "E:\\Track01.cda"});
    playFrom(1);
    ASSERT_TRUE(hears(440));
    EXPECT_EQ(Form_CD().OpenDrive(), QStringLiteral("D:\\"));
    r.List1->setListIndex(1);
    r.List1_DblClick();
    EXPECT_EQ(PS().CurrentIndex, 2);
    EXPECT_EQ(Form_CD().OpenDrive(), QStringLiteral("E:\\"));
    EXPECT_TRUE(hears(550)) << "E's tone is not heard";
    EXPECT_TRUE(silentAt(440));
}

TEST_F(CdRoad, ADiscWhoseSheetIsWrittenInGbkPlaysItsChineseNamedFile)
{
    // Sheets as Chinese Windows programs write them: GBK text naming a data
    // file with a Chinese name, beside a sheet of the same name or of another.
    QString tracks = QString::fromUtf8(testenv::ReadFile(discs::image("cd/cd.cue")));
    tracks = tracks.mid(tracks.indexOf(u'\n') + 1).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    struct Case {
        char letter;
        QString sheet;
        QString data;
    };
    const Case cases[] = {
        {'H', QStringLiteral("光盘.cue"), QStringLiteral("光盘.bin")},
        {'I', QStringLiteral("disc.cue"), QStringLiteral("周杰伦 - 晴天.bin")},
    };
    for (const Case& c : cases) {
        const QString dir = tree + u'/' + QChar(c.letter);
        QDir().mkpath(dir);
        ASSERT_TRUE(QFile::copy(discs::image("cd/cd.bin"), dir + u'/' + c.data));
        const QString text = QStringLiteral("REM COMMENT \"刻录软件\"\r\nTITLE \"中文专辑\"\r\nFILE \"") + c.data +
                             QStringLiteral("\" BINARY\r\n") + tracks;
        const QString sheet = testenv::WriteFile(dir + u'/' + c.sheet, EncodeGbk(text));
        WriteProfileString("Drives", QString(QChar(c.letter)), sheet, DrivesConfigPath());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const QString drive = QChar(c.letter) + QStringLiteral(":\\");
        fill({drive + "Track01.cda", drive + "Track02.cda", drive + "Track03.cda"});
        playFrom(1);
        EXPECT_EQ(seen.value(0), cdText(1, 3)) << seen.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Form_CD().OpenDrive(), drive);
        EXPECT_TRUE(hears(440)) << "the disc's first track is not heard";
        testenv::Choose(r.Menu5_StopContinuPlay);
        EXPECT_TRUE(silentAt(440));
        unloadPlayers();
    }
}

TEST_F(CdRoad, TheDiscMenuFillsTheListFromEveryDrive)
{
    // Audio: the tracks of every audio disc, sorted; the temporary list holds them.
    testenv::Choose(r.Menu_CD);
    const QStringList tracks = {"D:\\Track01.cda", "D:\\Track02.cda", "D:\\Track03.cda", "E:\\Track01.cda",
                                "E:\\Track02.cda", "G:\\Track01.cda", "G:\\Track02.cda"};
    EXPECT_EQ(entries(), tracks);
    EXPECT_EQ(r.TreeView1->SelectedNode(), r.TreeView1->Node(7));
    EXPECT_EQ(fileLines(7), tracks);
    EXPECT_TRUE(seen.contains(QStringLiteral("正在读光驱CD文件...")));
    EXPECT_TRUE(seen.contains(QStringLiteral("搜索光驱CD文件完毕。")));
    EXPECT_EQ(PS().CurrentIndex, 1);
    EXPECT_TRUE(PS().ContinuousPlay);
    EXPECT_TRUE(hears(440)) << "the first track does not play";
    testenv::Choose(r.Menu5_StopContinuPlay);

    // Video: the film of the data disc, whatever the case of its folder.
    seen.clear();
    testenv::Choose(r.Menu_VCD);
    EXPECT_EQ(entries(), QStringList{"F:\\Mpegav\\AVSEQ01.DAT"});
    EXPECT_TRUE(seen.contains(QStringLiteral("光驱F:\\中有VCD文件！")));
    EXPECT_TRUE(seen.contains(QStringLiteral("搜索光驱VCD影像文件完毕。")));
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_WMA);
    testenv::Choose(r.Menu5_StopContinuPlay);

    // MP3: the media search over every disc, in its sub-folders.
    seen.clear();
    testenv::Choose(r.menu播放所有MP3);
    EXPECT_EQ(entries(), (QStringList{"F:\\MP3\\tone440.mp3", "F:\\MP3\\More\\tone880.mp3"}));
    EXPECT_TRUE(seen.contains(QStringLiteral("正在读光驱MP3文件...")));
    EXPECT_TRUE(seen.contains(QStringLiteral("搜索光驱MP3文件完毕。")));
    EXPECT_EQ(r.Dir1->Path(), tree);  // the browser is back where it was
    EXPECT_TRUE(hears(440)) << "the first MP3 does not play";
    testenv::Choose(r.Menu5_StopContinuPlay);
}

TEST_F(CdRoad, WithEveryDoorOpenTheScansFindNothingAndNothingPlays)
{
    fill({"C:\\old.mp3"});
    frmMultCDdrives().Command1->click();  // 全部打开
    for (char l : {'D', 'E', 'F', 'G'}) EXPECT_TRUE(doorOpen(l)) << l;
    testenv::Choose(r.Menu_CD);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找不到光驱CD文件!!"));
    EXPECT_EQ(entries(), QStringList{"C:\\old.mp3"});  // the play list stays
    EXPECT_EQ(PS().ItemCount, 1);
    EXPECT_FALSE(FormLoaded<CForm_CD>());
    testenv::Choose(r.Menu_VCD);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找不到光驱VCD文件!!"));
    testenv::Choose(r.menu播放所有MP3);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("光驱中没有MP3文件。"));
    EXPECT_EQ(entries(), QStringList{"C:\\old.mp3"});
    EXPECT_NE(PS().CurrentPlayState, core::PS_PLAYING);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CdRoad, AScanAskedForWhileOneRunsDoesNothing)
{
    bool inner = false;
    QTimer::singleShot(0, &recorder, [&] {
        inner = r.DiscScanRunning();
        testenv::Choose(r.Menu_CD);
        r.SearchCdAudioTracks();
    });
    r.SearchCdAudioTracks();
    EXPECT_TRUE(inner);
    EXPECT_EQ(entries().size(), 7);  // one scan's tracks, once
}

TEST_F(CdRoad, TheChooserListsTheDrivesAndMovesTheirDoors)
{
    CfrmMultCDdrives& c = frmMultCDdrives();
    EXPECT_EQ(c.List1->Items(), (QStringList{"D", "E", "F", "G"}));
    EXPECT_TRUE(c.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(c.cmdOpen->Caption(), QStringLiteral("打开光驱"));
    EXPECT_EQ(c.cmdClose->ToolTipText(), QStringLiteral("Close Door & Return to Tray"));
    EXPECT_EQ(c.Command1->Caption(), QStringLiteral("全部打开"));
    EXPECT_EQ(c.Command2->Caption(), QStringLiteral("全部关闭"));
    EXPECT_EQ(c.Command3->Caption(), QStringLiteral("取消"));
    EXPECT_EQ(c.Label1->Caption(), QStringLiteral("光驱"));

    // Before any choice the door buttons move nothing.
    c.cmdOpen->click();
    EXPECT_FALSE(doorOpen('D'));
    c.List1->setListIndex(1);
    EXPECT_EQ(c.SelectedDriveLetter, QStringLiteral("E"));
    EXPECT_EQ(c.cmdOpen->Caption(), QStringLiteral("打开光驱 E"));
    EXPECT_EQ(c.cmdClose->Caption(), QStringLiteral("关闭光驱 E"));
    EXPECT_EQ(AccessibleNameOf(c.cmdOpen), QStringLiteral("打开光驱 E"));  // a screen reader says which drive
    c.cmdOpen->click();
    EXPECT_TRUE(doorOpen('E'));
    EXPECT_FALSE(doorOpen('D'));
    c.cmdClose->click();
    EXPECT_FALSE(doorOpen('E'));

    // 全部打开 opens every door; 全部关闭 closes them in order, reads each
    // drive once its door has closed, and closes the chooser.
    c.Command1->click();
    for (char l : {'D', 'E', 'F', 'G'}) EXPECT_TRUE(doorOpen(l)) << l;
    QStringList read;
    QObject::connect(c.File1, &VbFileListBox::PathChange, &recorder, [&] {
        const QString root = c.File1->Path();
        read << root + (doorOpen(root[0].toLatin1()) ? " open" : " closed") + u' ' +
                    QString::number(c.File1->ListCount());
    });
    c.Command2->click();
    EXPECT_EQ(read, (QStringList{"D:\\ closed 3", "E:\\ closed 2", "F:\\ closed 0", "G:\\ closed 2"}));
    for (char l : {'D', 'E', 'F', 'G'}) EXPECT_FALSE(doorOpen(l)) << l;
    EXPECT_FALSE(FormLoaded<CfrmMultCDdrives>());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CdRoad, WithoutADriveOnlyTheUsersCommandsSaySo)
{
    testenv::FreshHome();  // no drives.ini, and no real drive here
    if (!OpticalDrives().isEmpty()) GTEST_SKIP() << "this machine has a CD drive";
    // The end of a list loads the chooser hidden and says nothing.
    fill({"D:\\Track01.cda"});
    PS().CurrentPath = QStringLiteral("D:\\Track01.cda");
    PS().CurrentIsRemote = false;
    playFrom(2);
    EXPECT_EQ(seen.value(0), QStringLiteral("所有文件播放完毕！"));
    ASSERT_TRUE(FormLoaded<CfrmMultCDdrives>());
    EXPECT_FALSE(frmMultCDdrives().isVisible());
    EXPECT_TRUE(boxes.isEmpty());
    UnloadForm<CfrmMultCDdrives>();

    // The menu: one box, then the (empty) chooser, which 取消 closes.
    testenv::When([] { return FormLoaded<CfrmMultCDdrives>() && frmMultCDdrives().isVisible(); }, &recorder,
                  [] { frmMultCDdrives().Command3->click(); });
    testenv::Choose(r.Menu_OpenCD);
    EXPECT_EQ(boxes, QStringList{CfrmMultCDdrives::NoDriveText});
    EXPECT_FALSE(FormLoaded<CfrmMultCDdrives>());

    // 全部打开 and 全部关闭 say so too; 全部关闭 still closes the chooser.
    boxes.clear();
    frmMultCDdrives().Command1->click();
    frmMultCDdrives().Command2->click();
    EXPECT_EQ(boxes, (QStringList{CfrmMultCDdrives::NoDriveText, CfrmMultCDdrives::NoDriveText}));
    EXPECT_FALSE(FormLoaded<CfrmMultCDdrives>());
}
