// The tray icon with a real tray host, the window outline on screen and the
// X11 grab of the window hot key -- on the test display.
#include "tests/support/pictures.h"
#include "tests/support/popups.h"
#include "tests/support/testenv.h"

#include "core/playbackstate.h"
#include "core/windowshape.h"
#include "mainwindow/real.h"
#include "mainwindow/trayhook.h"
#include "platform/effects.h"
#include "platform/hotkey.h"
#include "platform/regions.h"
#include "platform/trayicon.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace platform;

namespace {

// Runs the xdotool program with the given arguments and waits for it. QProcess::execute returns
// the exit code, or a negative value when the program cannot be started or crashes, so only a
// clean exit counts as success.
bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace

TEST(TrayOnDisplay, TheIconSitsInTheTrayAndItsPressesReachTheWindow)
{
    REQUIRE_DISPLAY();
    // The tray host may register after the test starts, so this polls until Qt reports a system
    // tray instead of failing on the first look.
    ASSERT_TRUE(testenv::WaitFor([] { return SystemTrayAvailable(); })) << "no tray host";
    core::ResetPlaybackState();
    CReal& r = real();
    r.show();
    r.Move(200 * 15, 300 * 15, 453 * 15, 200 * 15);
    // HookedWindow has to be set before HookMainWindow, because the hook is installed on that
    // window. The icon is created afterwards, so its very first press already finds the hook.
    HookedWindow = &r;
    HookMainWindow();
    r.Menu_CreateP_Tray();
    QSystemTrayIcon* icon = NotifyIconOf(&r, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    // Embedded, the icon takes its place in the host's strip at the top right.
    ASSERT_TRUE(testenv::WaitFor([&] { return icon->geometry().width() > 0 && icon->geometry().x() > 0; }))
        << "the icon was not embedded";
    // The centre of the embedded icon, in screen pixels, is where the real pointer clicks below.
    // Requiring y under 24 checks that the icon sits in the host's strip along the top of the
    // screen.
    const QPoint spot = icon->geometry().center();
    EXPECT_LT(spot.y(), 24);

    // A left press brings the hidden window into view.
    r.setTop(-r.Height());
    // xdotool moves the X pointer and presses button 1 (left) through the X server, so the press
    // travels the whole path: host, icon, tray message, hook. The window was just put at -Height,
    // fully above the screen, and the left press must slide it down to a Top of at least 20.
    ASSERT_TRUE(xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "1"}));
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Top() >= 20; })) << "Top is " << r.Top();
    EXPECT_TRUE(core::PS().AutoHideVisible);

    // A right press opens the options menu.
    testenv::PopupCloser closer;
    // Button 3 is the right button. Its tray message opens the options popup, which PopupCloser
    // records by name and closes so the test does not block.
    ASSERT_TRUE(xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "3"}));
    EXPECT_TRUE(testenv::WaitFor([&] { return !closer.shown.isEmpty(); }));
    EXPECT_EQ(closer.shown, QStringList{"Menu3_popup"});

    // real() is shared by every test in the process, so the icon and the hook are removed here to
    // leave the window as the next test expects it.
    r.Menu_DeleteP_Tray();
    EXPECT_EQ(NotifyIconOf(&r, 1), nullptr);
    UnhookMainWindow();
}

TEST(ShapeOnDisplay, TheOutlineCutsTheWindowOnScreen)
{
    REQUIRE_DISPLAY();
    // A plain red window shows exactly its rounded outline.
    VbForm f;
    f.setWindowFlag(Qt::FramelessWindowHint, true);
    QPalette pal = f.palette();
    pal.setColor(QPalette::Window, Qt::red);
    f.setPalette(pal);
    f.setAutoFillBackground(true);
    const QRect at(300, 420, 200, 120);
    // Move takes units of fifteen per pixel. Here 300*15 = 4500 puts the left edge at screen x
    // 300, which is why `at` is in pixels and the screenshots use it directly.
    f.Move(at.x() * 15, at.y() * 15, at.width() * 15, at.height() * 15);
    core::RoundCorners(&f);
    f.show();
    // Captures a single screen pixel at an offset inside `at` and requires exactly pure red, so a
    // blended or antialiased edge pixel counts as not red.
    const auto red = [&](int x, int y) { return testenv::ScreenArea(QRect(at.x() + x, at.y() + y, 1, 1)).pixelColor(0, 0) == QColor(Qt::red); };
    ASSERT_TRUE(testenv::WaitFor([&] { return red(100, 60); })) << "the window did not show";
    // In window coordinates, and following the skin frame's pattern (6, 6, W-4, H-1): for 200x120
    // this gives 6, 6, 196, 119.
    const QRegion outline = CreateRoundRectRgn(6, 6, 196, 119, 5, 5);
    const QImage shot = testenv::ScreenArea(at);
    int wrong = 0;
    for (int y = 0; y < at.height(); ++y)
        for (int x = 0; x < at.width(); ++x)
            if ((shot.pixelColor(x, y) == QColor(Qt::red)) != outline.contains(QPoint(x, y))) ++wrong;
    // Zero mismatches means every red pixel lies inside the outline and every pixel inside it is
    // red, the cut corners included.
    EXPECT_EQ(wrong, 0);
    f.hide();

    // The main window: outside its outline the screen shows what was there before.
    CReal& r = real();
    r.hide();
    const QRect area(40, 600, 453, 200);
    r.Move(area.x() * 15, area.y() * 15, area.width() * 15, area.height() * 15);
    core::LayoutSkinFrame(&r);
    // WaitFor with no condition simply waits 100 ms, giving the hide time to reach the screen
    // before `before` is captured.
    testenv::WaitFor(nullptr, 100);
    const QImage before = testenv::ScreenArea(area);
    r.show();
    // Pixel (200, 20) lies in the title bar and inside the outline, so a change there shows the
    // window has been drawn before `after` is taken.
    ASSERT_TRUE(testenv::WaitFor([&] { return testenv::ScreenArea(area).pixelColor(200, 20) != before.pixelColor(200, 20); }));
    const QImage after = testenv::ScreenArea(area);
    // The same pattern for 453x200: 453-4 = 449 and 200-1 = 199.
    const QRegion mainOutline = CreateRoundRectRgn(6, 6, 449, 199, 5, 5);
    int changedOutside = 0, keptInside = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const bool same = after.pixelColor(x, y) == before.pixelColor(x, y);
            if (!mainOutline.contains(QPoint(x, y)) && !same) ++changedOutside;
            if (mainOutline.contains(QPoint(x, y)) && y < 35 && same) ++keptInside;  // the title bar covers the top
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(keptInside, 0);
    r.hide();
}

TEST(HotKeyOnDisplay, AltZIsGrabbedOnTheXServerAndWorksWithoutTheFocus)
{
    REQUIRE_DISPLAY();
    CReal& r = real();
    r.show();
    r.Move(600 * 15, 300 * 15, 453 * 15, 200 * 15);
    // The display is the tests' own, so the real grab is safe to make here.
    qunsetenv("QUORVELLA_TEST");
    // With QUORVELLA_TEST unset, SetWindowHotKey takes the path that grabs the key on the X server
    // and reports X11Grab. With the variable set, the offscreen tests only see a recorded effect.
    // The variable is restored at once so later tests run under it again.
    const HotKeyKind kind = r.SetWindowHotKey(CReal::WindowHotKey);
    qputenv("QUORVELLA_TEST", "1");
    ASSERT_EQ(kind, HotKeyKind::X11Grab);

    // Another window has the focus; the key still reaches the program.
    QWidget other;
    other.setGeometry(100, 100, 100, 100);
    other.show();
    other.activateWindow();
    testenv::WaitFor([&] { return QApplication::activeWindow() == &other; });
    r.setTop(-r.Height());
    // The key goes through the X server while another window has the focus, so only a server-side
    // grab can deliver it to the main window.
    ASSERT_TRUE(xdotool({"key", "alt+z"}));
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Top() >= 20; })) << "Top is " << r.Top();

    // Removed, the key no longer acts.
    EXPECT_EQ(r.SetWindowHotKey(0), HotKeyKind::None);
    r.setTop(-r.Height());
    ASSERT_TRUE(xdotool({"key", "alt+z"}));
    // Nothing is expected to happen here, so there is no condition to wait on; a fixed 300 ms lets
    // any key delivery arrive before Top is checked.
    testenv::WaitFor(nullptr, 300);
    EXPECT_EQ(r.Top(), -r.Height());
}

TEST(HotKeyOnDisplay, AKeyHeldByAnotherProgramFallsBackToAnApplicationShortcut)
{
    REQUIRE_DISPLAY();
    // Another client holds Alt+Z.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // Asks for the keysyms of every keycode. The count is max-min+1; for example, min 8 and max
    // 255 give 248, which fits the uint8_t.
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    ASSERT_NE(map, nullptr);
    xcb_keycode_t z = 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    // The reply lists keysyms_per_keycode entries per keycode, so entry j of keycode min+i is at
    // i*per+j. With per = 7, for example, i = 3 covers indices 21 to 27. The keysym for lowercase
    // z equals the character 'z', and the outer loop stops at the first match.
    for (int i = 0; i <= setup->max_keycode - setup->min_keycode && !z; ++i)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (syms[i * map->keysyms_per_keycode + j] == 'z') z = static_cast<xcb_keycode_t>(setup->min_keycode + i);
    // xcb allocates replies with malloc, and the caller frees them.
    free(map);
    ASSERT_NE(z, 0);
    // Grabs the found keycode with Mod1 on the root window. xcb_request_check flushes the request
    // and waits for it to finish, so a null error means this client now holds the key.
    xcb_generic_error_t* err = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_1, z, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(err, nullptr);

    QWidget w;
    qunsetenv("QUORVELLA_TEST");
    // This key code is expected to collide with the grab held above. The X grab fails and
    // SetWindowHotKey falls back to a shortcut that works only inside the application.
    const HotKeyKind kind = SetWindowHotKey(&w, 0x045A, [] {});
    qputenv("QUORVELLA_TEST", "1");
    EXPECT_EQ(kind, HotKeyKind::ApplicationShortcut);
    xcb_disconnect(c);
}
