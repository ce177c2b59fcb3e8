// The tray icon, its messages into the main window, the window commands, the
// skin frame and window shape, dragging and the window hot key -- on the
// offscreen platform, where no tray host runs.
#include "tests/support/popups.h"
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "core/windowshape.h"
#include "mainwindow/real.h"
#include "mainwindow/trayhook.h"
#include "platform/effects.h"
#include "platform/hotkey.h"
#include "platform/progfolder.h"
#include "platform/regions.h"
#include "platform/settings.h"
#include "platform/trayicon.h"
#include "tools/form_option.h"
#include "tools/real_timeout.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts the tray messages that reach the window's own handling (an earlier
// filter stands for the window procedure that was there before the hook).
class MessageCounter : public QObject {
public:
    QList<intptr_t> seen;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == WindowMessageEvent::eventType()) seen << static_cast<WindowMessageEvent*>(e)->lParam;
        return false;
    }
};

// The main window shown at a known place, with no tray icon, no hook, no
// auto-hide and neither the options dialog nor the timed-close dialog open.
class ShownMainWindow : public ::testing::Test {
protected:
    CReal& r = real();
    void SetUp() override
    {
        testenv::FreshHome();
        core::ResetPlaybackState();
        UnloadForm<CForm_Option>();
        UnloadForm<CReal_TimeOut>();
        testenv::FlushDeletes();
        r.Menu_DeleteP_Tray();
        UnhookMainWindow();
        HookedWindow = nullptr;
        r.Timer2->setEnabled(false);
        r.Menu_DisableHide->setChecked(false);
        r.setWindowStateVb(0);
        r.show();
        r.Move(1500, 1500, 6000, 3000);
        ClearRecordedEffects();
    }
    void TearDown() override
    {
        r.Menu_DeleteP_Tray();
        UnhookMainWindow();
        UnloadForm<CForm_Option>();
        UnloadForm<CReal_TimeOut>();
        testenv::FlushDeletes();
    }
    void postTray(intptr_t mouse, QObject* to = nullptr, uint32_t message = TrayCallbackMessage)
    {
        QCoreApplication::postEvent(to ? to : &r, new WindowMessageEvent(message, 1, mouse));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    void hook()
    {
        HookedWindow = &r;
        HookMainWindow();
    }
    void hideAbove() { r.setTop(-r.Height()); }
    void focusElsewhere(QWidget& other)
    {
        other.show();
        other.activateWindow();
        testenv::WaitFor([&] { return QApplication::activeWindow() == &other; });
    }
};

} // namespace

// ---------------------------------------------------------------- regions

TEST(Regions, RoundedRectangleEllipseAndRectangleTakeTheirPixels)
{
    const QRegion round = CreateRoundRectRgn(6, 6, 636, 479, 5, 5);
    EXPECT_EQ(round.boundingRect(), QRect(QPoint(6, 6), QPoint(635, 478)));
    // The corners are cut, the edges between them are whole.
    for (const QPoint p : {QPoint(6, 6), QPoint(635, 6), QPoint(6, 478), QPoint(635, 478)}) EXPECT_FALSE(round.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(8, 6), QPoint(6, 8), QPoint(633, 478), QPoint(635, 476), QPoint(320, 240)})
        EXPECT_TRUE(round.contains(p)) << p.x() << "," << p.y();
    // Crossed corners are put in order; an empty rectangle gives no region.
    EXPECT_EQ(CreateRoundRectRgn(636, 479, 6, 6, 5, 5), round);
    EXPECT_TRUE(CreateRoundRectRgn(10, 10, 10, 50, 5, 5).isEmpty());
    // Rounding wider than the rectangle is the rectangle's ellipse.
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 40, 20, 100, 100), CreateEllipticRgn(0, 0, 40, 20));

    const QRegion ellipse = CreateEllipticRgn(0, 0, 100, 40);
    EXPECT_EQ(ellipse.boundingRect(), QRect(0, 0, 100, 40));
    EXPECT_TRUE(ellipse.contains(QPoint(50, 20)));
    EXPECT_TRUE(ellipse.contains(QPoint(0, 20)));
    EXPECT_FALSE(ellipse.contains(QPoint(0, 0)));
    EXPECT_FALSE(ellipse.contains(QPoint(99, 39)));
    // Symmetric about both axes.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(ellipse.contains(QPoint(x, y)), ellipse.contains(QPoint(99 - x, 39 - y)));

    EXPECT_EQ(CreateRectRgn(30, 20, 10, 5), QRegion(10, 5, 20, 15));
}

TEST(Regions, AnEmptyOutlineHidesTheWholeWindowAndClearingRestoresIt)
{
    QWidget w;
    w.resize(100, 50);
    bool hidden = true;
    EXPECT_TRUE(WindowRgn(&w, &hidden).isEmpty());
    EXPECT_FALSE(hidden);
    SetWindowRgn(&w, CreateEllipticRgn(0, 0, 100, 50), true);
    EXPECT_EQ(WindowRgn(&w), CreateEllipticRgn(0, 0, 100, 50));
    // A region shrunk to nothing leaves nothing of the window, which is not
    // the same as having no outline at all.
    SetWindowRgn(&w, CreateRectRgn(60, 30, 60, 20), true);
    EXPECT_TRUE(WindowRgn(&w, &hidden).isEmpty());
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(w.mask().isEmpty());
    EXPECT_FALSE(w.mask().intersects(w.rect()));
    ClearWindowRgn(&w);
    EXPECT_TRUE(w.mask().isEmpty());
}

// ---------------------------------------------------------------- skin frame and outline

TEST_F(ShownMainWindow, SkinFrameFollowsTheWindowSizeAndTheOutlineIsRounded)
{
    struct Case { int w, h; };
    for (const Case c : {Case{640, 480}, Case{688, 393}, Case{453, 200}}) {
        r.Move(1500, 1500, c.w * 15, c.h * 15);
        core::LayoutSkinFrame(&r);
        const int W = c.w, H = c.h;
        SCOPED_TRACE(testing::Message() << W << "x" << H);
        EXPECT_EQ(r.lblTitle->pos(), QPoint(20, 10));
        EXPECT_EQ(r.imgTitleLeft->geometry(), QRect(0, 0, 25, 35));
        EXPECT_EQ(r.imgTitleRight->geometry(), QRect(W - 25, 0, 25, 35));
        EXPECT_EQ(r.imgTitleMain->geometry(), QRect(25, 0, W - 50, 35));
        EXPECT_EQ(r.imgWindowLeft->geometry(), QRect(0, 35, 25, H - 46));
        EXPECT_EQ(r.imgWindowRight->geometry(), QRect(W - 25, 35, 25, H - 46));
        EXPECT_EQ(r.imgWindowBottomLeft->geometry(), QRect(0, H - 11, 25, 11));
        EXPECT_EQ(r.imgWindowBottomRight->geometry(), QRect(W - 25, H - 11, 25, 11));
        // The lower edge (a 1 x 12 picture, stretched) fills the last 11 pixels, inside the window.
        EXPECT_EQ(r.imgWindowBottom->geometry(), QRect(19, H - 11, W - 42, 11));
        EXPECT_EQ(WindowRgn(&r), CreateRoundRectRgn(6, 6, W - 4, H - 1, 5, 5));
        EXPECT_EQ(WindowRgn(&r).boundingRect(), QRect(QPoint(6, 6), QPoint(W - 5, H - 2)));
    }
    // The title stays in front of the title-bar pictures.
    EXPECT_EQ(r.childAt(r.lblTitle->geometry().center()), r.lblTitle);
    // Stretched pieces show their picture over the whole width.
    EXPECT_TRUE(r.imgTitleMain->hasScaledContents());
    EXPECT_FALSE(r.imgTitleLeft->hasScaledContents());
    EXPECT_EQ(r.lblTitle->Caption(), QStringLiteral("奎维拉-Quorvella"));
}

// ---------------------------------------------------------------- dragging

TEST_F(ShownMainWindow, DragFormMovesTheWindowWithTheMouseUntilTheButtonIsReleased)
{
    const QPoint start = r.pos();
    const QPoint press = r.mapToGlobal(QPoint(40, 20));
    QCursor::setPos(press);
    core::DragForm(r.imgTitleMain);
    ASSERT_TRUE(core::DragFormActive());

    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, r.mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(&r, &e);
    };
    send(QEvent::MouseMove, press + QPoint(30, 12), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(r.pos(), start + QPoint(30, 12));
    send(QEvent::MouseMove, press + QPoint(-50, 70), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(r.pos(), start + QPoint(-50, 70));
    send(QEvent::MouseButtonRelease, press + QPoint(-50, 70), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(core::DragFormActive());
    send(QEvent::MouseMove, press + QPoint(100, 100), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(r.pos(), start + QPoint(-50, 70));
}

// ---------------------------------------------------------------- the tray hook

TEST_F(ShownMainWindow, TrayLeftPressSlidesTheHiddenWindowInAndFocusesIt)
{
    QWidget other;
    hook();
    hideAbove();
    focusElsewhere(other);
    postTray(WM_LBUTTONDOWN);
    EXPECT_GE(r.Top(), 20);
    EXPECT_TRUE(core::PS().AutoHideVisible);
    EXPECT_TRUE(testenv::WaitFor([&] { return QApplication::activeWindow() == &r; }));

    // In view: only the focus.
    r.setTop(1500);
    core::PS().AutoHideVisible = false;
    focusElsewhere(other);
    postTray(WM_LBUTTONDOWN);
    EXPECT_EQ(r.Top(), 1500);
    EXPECT_FALSE(core::PS().AutoHideVisible);
    EXPECT_TRUE(testenv::WaitFor([&] { return QApplication::activeWindow() == &r; }));
}

TEST_F(ShownMainWindow, TrayRightPressPopsUpTheOptionsMenuAndEveryMessageGoesOn)
{
    MessageCounter before;
    r.installEventFilter(&before);
    hook();
    testenv::PopupCloser closer;
    postTray(WM_RBUTTONDOWN);
    EXPECT_EQ(closer.shown, QStringList{"Menu3_popup"});
    // Other mouse messages and other messages do nothing, and go on as well.
    hideAbove();
    postTray(WM_LBUTTONDBLCLK);
    postTray(WM_LBUTTONDOWN, nullptr, TrayCallbackMessage + 1);
    EXPECT_EQ(r.Top(), -r.Height());
    EXPECT_EQ(closer.shown.size(), 1);
    EXPECT_EQ(before.seen, (QList<intptr_t>{WM_RBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));

    // Another window's tray message is not the main window's business.
    QWidget other;
    MessageCounter otherSeen;
    other.installEventFilter(&otherSeen);
    postTray(WM_LBUTTONDOWN, &other);
    EXPECT_EQ(r.Top(), -r.Height());
    EXPECT_EQ(otherSeen.seen, QList<intptr_t>{WM_LBUTTONDOWN});
    r.removeEventFilter(&before);
}

TEST_F(ShownMainWindow, OnlyAHookedWindowAnswersTheTrayAndHookingTwiceActsOnce)
{
    hideAbove();
    postTray(WM_LBUTTONDOWN);  // no hook yet
    EXPECT_EQ(r.Top(), -r.Height());

    hook();
    HookMainWindow();
    EXPECT_TRUE(MainWindowHooked());
    testenv::PopupCloser closer;
    postTray(WM_RBUTTONDOWN);
    EXPECT_EQ(closer.shown.size(), 1);

    UnhookMainWindow();
    EXPECT_FALSE(MainWindowHooked());
    postTray(WM_LBUTTONDOWN);
    postTray(WM_RBUTTONDOWN);
    EXPECT_EQ(r.Top(), -r.Height());
    EXPECT_EQ(closer.shown.size(), 1);
}

// ---------------------------------------------------------------- the tray icon

TEST_F(ShownMainWindow, TheIconIsAddedAndRemovedOnceAndItsPressesReachTheHook)
{
    r.Menu_CreateP_Tray();
    r.Menu_CreateP_Tray();
    EXPECT_TRUE(TrayIconAdded);
    EXPECT_EQ(NotifyIconCount(), 1);
    QSystemTrayIcon* icon = NotifyIconOf(&r, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), ProgramTitle());
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_EQ(r.TrayIconData.uID, 1u);
    EXPECT_EQ(r.TrayIconData.uFlags, 7u);
    EXPECT_EQ(r.TrayIconData.uCallbackMessage, 1124u);

    // The icon's presses arrive as the tray message.
    hook();
    MessageCounter seen;
    r.installEventFilter(&seen);
    hideAbove();
    emit icon->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(r.Top(), 20);
    testenv::PopupCloser closer;
    emit icon->activated(QSystemTrayIcon::Context);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(closer.shown, QStringList{"Menu3_popup"});
    EXPECT_EQ(seen.seen, (QList<intptr_t>{WM_LBUTTONDOWN, WM_RBUTTONDOWN}));
    r.removeEventFilter(&seen);

    r.Menu_DeleteP_Tray();
    EXPECT_FALSE(TrayIconAdded);
    EXPECT_EQ(NotifyIconOf(&r, 1), nullptr);
    // A second removal reaches nothing; a new add works again.
    NOTIFYICONDATA other;
    other.hWnd = &r;
    other.uID = 2;
    other.uFlags = NIF_TIP;
    other.szTip = QStringLiteral("other");
    Shell_NotifyIcon(NIM_ADD, other);
    r.Menu_DeleteP_Tray();
    EXPECT_EQ(NotifyIconCount(), 1);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, other));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, other));
    r.Menu_CreateP_Tray();
    EXPECT_NE(NotifyIconOf(&r, 1), nullptr);
}

TEST_F(ShownMainWindow, WithoutATrayHostTheProgramCarriesOn)
{
    ASSERT_FALSE(SystemTrayAvailable());
    NOTIFYICONDATA d;
    d.hWnd = &r;
    d.uID = 7;
    d.uFlags = NIF_ICON | NIF_TIP;
    d.hIcon = r.windowIcon();
    d.szTip = QStringLiteral("tip") + QChar(0) + QStringLiteral("   ");
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, d));  // no host: reported, icon kept for later
    ASSERT_NE(NotifyIconOf(&r, 7), nullptr);
    EXPECT_EQ(NotifyIconOf(&r, 7)->toolTip(), QStringLiteral("tip"));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, d));

    r.Menu_CreateP_Tray();
    EXPECT_TRUE(TrayIconAdded);
    testenv::Choose(r.Menu_ShowPanel);
    r.Menu_DeleteP_Tray();
    EXPECT_FALSE(TrayIconAdded);
}

TEST(TrayIcon, AnIconGoesWithItsWindow)
{
    auto* w = new QWidget;
    NOTIFYICONDATA d;
    d.hWnd = w;
    d.uID = 1;
    Shell_NotifyIcon(NIM_ADD, d);
    const int n = NotifyIconCount();
    delete w;
    EXPECT_EQ(NotifyIconCount(), n - 1);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, d));
}

// ---------------------------------------------------------------- window commands

TEST_F(ShownMainWindow, ShowPanelRestoresSlidesInAndFocuses)
{
    QWidget other;
    hideAbove();
    r.setWindowStateVb(1);
    focusElsewhere(other);
    testenv::Choose(r.Menu_ShowPanel);
    EXPECT_EQ(r.WindowState(), 0);
    EXPECT_GE(r.Top(), 20);
    EXPECT_TRUE(core::PS().AutoHideVisible);
    EXPECT_TRUE(testenv::WaitFor([&] { return QApplication::activeWindow() == &r; }));

    // A window in view does not move.
    r.setTop(2400);
    testenv::Choose(r.Menu_ShowPanel);
    EXPECT_EQ(r.Top(), 2400);
}

TEST_F(ShownMainWindow, DisableHideSwitchesAutoHideAndStoresIt)
{
    hideAbove();
    for (const bool on : {true, false, true}) {
        testenv::Choose(r.Menu_DisableHide);
        EXPECT_EQ(r.Menu_DisableHide->Checked(), on);
        EXPECT_EQ(r.Timer2->Enabled(), on);
        EXPECT_EQ(GetProgramSetting(QStringLiteral("选项设置"), "check6", "-"), on ? "1" : "0");
    }
    testenv::Choose(r.Menu_DisableHide);
    // Switching it off leaves a hidden window where it is.
    EXPECT_EQ(r.Top(), -r.Height());
}

TEST_F(ShownMainWindow, EditTipsCreatesAMissingTipFileAndNeverEmptiesOne)
{
    const QString path = ProgramFolder() + QStringLiteral("/TipOfDay.TXT");
    testenv::Choose(r.Menu_EditTipOfDay);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(RecordedEffects(), QStringList{"open " + path});

    // An existing file under another letter case is opened as it is.
    QFile::remove(path);
    const QString lower = testenv::WriteFile(ProgramFolder() + "/tipofday.txt", "one tip\r\n");
    ClearRecordedEffects();
    testenv::Choose(r.Menu_EditTipOfDay);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(testenv::ReadFile(lower), QByteArray("one tip\r\n"));
    EXPECT_EQ(RecordedEffects(), QStringList{"open " + lower});

    // A folder by that name is no tip file: nothing is opened.
    QFile::remove(lower);
    QDir().mkpath(path);
    ClearRecordedEffects();
    testenv::Choose(r.Menu_EditTipOfDay);
    EXPECT_TRUE(RecordedEffects().isEmpty());
}

TEST_F(ShownMainWindow, DialogCommandsOpenTheirPages)
{
    testenv::Choose(r.Menu3_Option);
    ASSERT_TRUE(FormLoaded<CForm_Option>());
    EXPECT_TRUE(Form_Option().isVisible());
    EXPECT_EQ(Form_Option().SSTab1->Tab(), 1);

    testenv::Choose(r.Menu5_About);
    EXPECT_EQ(Form_Option().SSTab1->Tab(), 2);
    EXPECT_TRUE(Form_Option().isVisible());
    UnloadForm<CForm_Option>();
    testenv::FlushDeletes();

    // The about page also when the dialog is opened fresh.
    testenv::Choose(r.Menu5_About);
    EXPECT_EQ(Form_Option().SSTab1->Tab(), 2);

    testenv::Choose(r.Menu_SetTime);
    ASSERT_TRUE(FormLoaded<CReal_TimeOut>());
    EXPECT_TRUE(Real_TimeOut().isVisible());
    EXPECT_EQ(Real_TimeOut().Caption(), QStringLiteral("定时"));
    EXPECT_TRUE(Real_TimeOut().windowFlags() & Qt::WindowStaysOnTopHint);
}

// ---------------------------------------------------------------- the hot key

TEST_F(ShownMainWindow, HotKeyIsRecordedUnderTestAndWorksAsAnApplicationShortcut)
{
    EXPECT_EQ(HotKeyText(CReal::WindowHotKey), QStringLiteral("Alt+Z"));
    EXPECT_EQ(r.SetWindowHotKey(CReal::WindowHotKey), HotKeyKind::ApplicationShortcut);
    EXPECT_EQ(RecordedEffects(), QStringList{"hotkey grab Alt+Z"});

    hideAbove();
    r.activateWindow();
    testenv::WaitFor([&] { return QApplication::activeWindow() == &r; });
    QTest::keyClick(&r, Qt::Key_Z, Qt::AltModifier);
    testenv::WaitFor([&] { return r.Top() >= 20; });
    EXPECT_GE(r.Top(), 20);

    // Alt alone with another letter, or Z without Alt, does nothing.
    hideAbove();
    QTest::keyClick(&r, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(&r, Qt::Key_Z);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Top(), -r.Height());

    EXPECT_EQ(r.SetWindowHotKey(0), HotKeyKind::None);
    EXPECT_EQ(WindowHotKeyKind(&r), HotKeyKind::None);
    QTest::keyClick(&r, Qt::Key_Z, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Top(), -r.Height());
}

TEST(HotKey, KeysThatCannotBeUsedAreRefused)
{
    QWidget w;
    EXPECT_EQ(SetWindowHotKey(&w, 0x0420, [] {}), HotKeyKind::None);  // Alt+Space: not a hot key here
    EXPECT_EQ(HotKeyText(0x0420), QString());
    EXPECT_EQ(HotKeyText(0x0370), QStringLiteral("Ctrl+Shift+F1"));
    EXPECT_EQ(SetWindowHotKey(nullptr, 0x045A, [] {}), HotKeyKind::None);
}
