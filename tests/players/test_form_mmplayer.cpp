// The Windows Media window without a clip: its settings at load and unload,
// the restore step, the status text of every event of its control, the
// resize rules, the end rule with a length not yet known, and its keys.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/support/userinput.h"

#include "core/harvest.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"

#include <QKeyEvent>

using namespace platform;
using core::PS;

namespace {

class MMPlayerWindow : public PlayRoadTest {
protected:
    int requests = 0;
    void SetUp() override
    {
        PlayRoadTest::SetUp();
        core::PlayCurrentItemHook = [this] { ++requests; };
    }
    static QString setting(const char* section, const char* key)
    {
        return GetProgramSetting(QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("<none>"));
    }
    static void save(const char* section, const char* key, const char* value)
    {
        SaveProgramSetting(QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value));
    }
    void key(CForm_MMPlayer& f, int k, Qt::KeyboardModifiers m)
    {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(&f, &press);
    }
};

} // namespace

TEST_F(MMPlayerWindow, LoadAndUnloadKeepTheSettings)
{
    save("保持图像比例", "WMA播放器", "1");
    save("窗体大小", "WMA播放器", "3");  // a stored full screen
    save("选项设置", "check6", "1");
    save("选项设置", "check7", "0");
    r.Timer2->setEnabled(false);
    CForm_MMPlayer& f = Form_MMPlayer();
    EXPECT_TRUE(f.Menu_保持图像比例->Checked());
    // A stored full screen comes back; its picture waits until the window
    // shows itself for a clip with a picture.
    EXPECT_EQ(f.MPlayer1->MPDisplaySize(), players::mpFullScreen);
    EXPECT_FALSE(f.MPlayer1->PictureWindow()->window()->isVisible());
    EXPECT_TRUE(f.Timer1->Enabled());
    EXPECT_TRUE(r.Timer2->Enabled());
    EXPECT_TRUE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.MPlayer1->pos(), QPoint(0, 0));

    PS().CurrentPlayState = core::PS_PLAYING;
    r.Menu_DisableHide->setChecked(false);
    f.Unload();
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
    EXPECT_EQ(setting("窗体大小", "WMA播放器"), QStringLiteral("3"));
    EXPECT_EQ(setting("窗体大小", "MMplayerForm"), QStringLiteral("0"));
    // The restore step: the main window's own choices come back.
    EXPECT_FALSE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(r.Timer2->Enabled());
    EXPECT_TRUE(r.Menu_DisableHide->Checked());

    save("选项设置", "check6", "0");
    save("选项设置", "check7", "1");
    save("保持图像比例", "WMA播放器", "0");
    CForm_MMPlayer& g = Form_MMPlayer();
    EXPECT_FALSE(g.Menu_保持图像比例->Checked());
    testenv::Choose(g.Menu_保持图像比例);
    EXPECT_EQ(setting("保持图像比例", "WMA播放器"), QStringLiteral("1"));
    g.RestoreMainWindow();
    EXPECT_TRUE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(r.Timer2->Enabled());
    EXPECT_FALSE(r.Menu_DisableHide->Checked());
    r.setTopmost(false);
}

TEST_F(MMPlayerWindow, EveryEventOfTheControlWritesItsStatus)
{
    CForm_MMPlayer& f = Form_MMPlayer();
    const QString title = core::DisplayTitle(QString());  // no clip
    auto shows = [&](const QString& want) {
        EXPECT_EQ(f.Caption(), want);
        EXPECT_EQ(r.Label5->Caption(), want);
    };
    f.MPlayer1_Buffering(true);
    shows(QStringLiteral("正在缓冲... 0% ") + title);
    f.MPlayer1_Buffering(false);
    shows(QStringLiteral("缓冲结束. 播放：") + title);
    f.MPlayer1_EndOfStream(0);
    shows(QStringLiteral("播放完毕！0:") + title);
    f.MPlayer1_Error();
    shows(QStringLiteral("0//"));
    f.MPlayer1_NewStream();
    shows(QStringLiteral("曲目开始：") + title);
    f.MPlayer1_Warning(1, 0, QStringLiteral("没有声音输出"));
    shows(QStringLiteral("警告：没有声音输出"));
    const char* open[] = {"流已经关闭:", "正在装入ASX文件...", "正在装入NSC文件...", "正在寻找Media Server...",
                          "正在与Media Server建立连接...", "正在打开或侦听流信息...", "流信息已经打开:", "7", "12"};
    const int openStates[] = {0, 1, 2, 3, 4, 5, 6, 7, 12};
    for (int i = 0; i < 9; ++i) {
        f.MPlayer1_OpenStateChange(0, openStates[i]);
        shows(QStringLiteral("打开状态：") + QString::fromUtf8(open[i]) + title);
    }

    struct PlayCase {
        int state;
        const char* text;
        QString playState;
        bool timer;
    };
    const PlayCase play[] = {
        {0, "播放已经停止:", core::PS_STOPPED, false}, {1, "播放暂停:", core::PS_PAUSED, true},
        {2, "正在播放...", core::PS_PLAYING, true},    {3, "正在等待流开始...", core::PS_PLAYING, true},
        {4, "向前搜索:", core::PS_PAUSED, true},      {5, "向后搜索:", core::PS_PAUSED, true},
        {6, "向前跳跃:", core::PS_STOPPED, false},    {7, "向后跳跃:", core::PS_PAUSED, true},
        {8, "流已经关闭:", core::PS_PAUSED, true},    {9, "9", core::PS_PAUSED, true},
    };
    for (const PlayCase& c : play) {
        f.MPlayer1_PlayStateChange(2, c.state);
        shows(QStringLiteral("播放状态：") + QString::fromUtf8(c.text) + title);
        EXPECT_EQ(PS().CurrentPlayState, c.playState) << c.state;
        EXPECT_EQ(f.Timer1->Enabled(), c.timer) << c.state;
        // The play-state display followed.
        EXPECT_EQ(r.Label12->Caption(), c.playState == core::PS_PAUSED    ? QStringLiteral("Ⅱ")
                                        : c.playState == core::PS_STOPPED ? QStringLiteral("□")
                                                                           : QStringLiteral(">"))
            << c.state;
    }
    // Without a clip there is no picture to show.
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MMPlayerWindow, ResizeKeepsTheControlInsideAndTheAspectOfThePicture)
{
    CForm_MMPlayer& f = Form_MMPlayer();
    f.Show();
    f.setWidth(6000);
    f.setHeight(4500);
    QApplication::processEvents();
    EXPECT_EQ(f.MPlayer1->width(), vb::TwipsToPixels(f.Width() - 120));
    EXPECT_EQ(f.MPlayer1->height(), vb::TwipsToPixels(f.Height() - 400));
    // The margins are the window's frame and title: the picture fills the inside.
    EXPECT_EQ(f.MPlayer1->geometry(), f.rect());
    EXPECT_EQ(setting("窗体大小", "MMplayerForm"), QStringLiteral("0"));

    // Keeping the aspect of a clip without a picture (0 x 0) leaves the fixed part alone.
    testenv::Choose(f.Menu_保持图像比例);
    f.setWidth(6300);
    QApplication::processEvents();
    EXPECT_NEAR(f.Height(), 1100, 15);
}

TEST_F(MMPlayerWindow, ALengthNotKnownYetIsNoEnd)
{
    fill({"/m/1.wav", "/m/2.wav"});
    CForm_MMPlayer& f = Form_MMPlayer();
    ASSERT_EQ(f.MPlayer1->MPDuration(), 0.0);
    PS().CurrentIndex = 1;
    testenv::Choose(r.Menu_连续播放);
    f.Timer1_Timer();
    testenv::Choose(r.Menu_RePlay);
    f.Timer1_Timer();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(PS().CurrentIndex, 1);
    // Nothing known, nothing reported.
    r.Label_SongLeng->setCaption(QStringLiteral("-"));
    f.Timer1_Timer();
    EXPECT_EQ(r.Label_SongLeng->Caption(), QStringLiteral("-"));
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);  // a closed control
}

TEST_F(MMPlayerWindow, CtrlArrowsStepThroughTheList)
{
    fill({"/m/1.wav", "/m/2.wav", "/m/3.wav"});
    CForm_MMPlayer& f = Form_MMPlayer();
    PS().CurrentIndex = 1;
    key(f, Qt::Key_Up, Qt::ControlModifier);  // nothing before the first
    EXPECT_EQ(requests, 0);
    key(f, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(PS().CurrentIndex, 2);
    key(f, Qt::Key_Down, Qt::ShiftModifier);  // Ctrl alone only
    EXPECT_EQ(requests, 1);
    PS().CurrentIndex = 3;
    key(f, Qt::Key_Down, Qt::ControlModifier);  // no upper bound: the play routine ends the list
    EXPECT_EQ(PS().CurrentIndex, 4);
    key(f, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(PS().CurrentIndex, 3);
    EXPECT_EQ(requests, 3);

    // Esc: back to a normal window fitted to its control.
    testenv::Choose(f.Menu_Fullscreen);
    EXPECT_EQ(f.MPlayer1->MPDisplaySize(), players::mpFullScreen);
    EXPECT_TRUE(r.Timer2->Enabled());
    key(f, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(f.MPlayer1->MPDisplaySize(), players::mpFitToSize);
    EXPECT_EQ(f.WindowState(), 0);
    EXPECT_EQ(setting("窗体大小", "WMA播放器"), QStringLiteral("4"));
}
