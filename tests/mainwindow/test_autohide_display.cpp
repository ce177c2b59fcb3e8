// Auto-hide at the top screen edge on the test display, the pointer moved by
// xdotool: touching the top edge slides the hidden window in, leaving it
// slides the window out, the band of 29 pixels above the window keeps it,
// and the window's side edges count as outside.
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/settings.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

using namespace platform;
using core::PS;

namespace {

constexpr int kLeft = 200, kTop = 300, kWidth = 453, kHeight = 200;  // pixels

bool pointerTo(int x, int y)
{
    return QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(x), QString::number(y)}) == 0;
}

class AutoHideDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        testenv::FreshHome();
        core::ResetPlaybackState();
        CReal& r = real();
        r.show();
        // Auto-hide switched on from its menu item, as the user does.
        r.Menu_DisableHide->setChecked(false);
        testenv::Choose(r.Menu_DisableHide);
        ASSERT_TRUE(r.Timer2->Enabled());
        ASSERT_EQ(GetProgramSetting(QStringLiteral("选项设置"), QStringLiteral("check6"), QString()), QStringLiteral("1"));
    }
    void TearDown() override
    {
        if (CReal* r = FormIfLoaded<CReal>()) {
            r->Timer2->setEnabled(false);
            r->hide();
        }
    }
    // The window in view at its test place, the pointer far from it.
    static CReal& inView()
    {
        CReal& r = real();
        pointerTo(1000, 900);
        r.Move(kLeft * 15, kTop * 15, kWidth * 15, kHeight * 15);
        PS().AutoHideVisible = true;
        testenv::WaitFor([&r] { return r.frameGeometry().topLeft() == QPoint(kLeft, kTop); });
        return r;
    }
    static bool movesWithin(int ms)
    {
        const int top = real().Top();
        return testenv::WaitFor([top] { return real().Top() < top; }, ms);
    }
};

} // namespace

TEST_F(AutoHideDisplay, LeavingSlidesItOutAndTheTopEdgeBringsItBack)
{
    CReal& r = inView();
    pointerTo(kLeft + 100, kTop + kHeight + 50);  // below the window
    ASSERT_TRUE(testenv::WaitFor([] { return !PS().AutoHideVisible; })) << "the window did not slide out";
    EXPECT_LE(r.Top(), -r.Height());
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_NEAR(r.frameGeometry().center().x(), screenWidth / 2, 2);

    // Five pixels down is not yet the edge.
    pointerTo(screenWidth / 2, 5);
    EXPECT_FALSE(testenv::WaitFor([] { return PS().AutoHideVisible; }, 1300));
    EXPECT_LE(r.Top(), -r.Height());

    for (int y : {4, 0}) {
        SCOPED_TRACE(y);
        pointerTo(screenWidth / 2 + 30, y);
        EXPECT_TRUE(testenv::WaitFor([] { return PS().AutoHideVisible; })) << "the window did not slide in";
        EXPECT_GE(r.Top(), 20);
        EXPECT_LE(r.Top(), 20 + r.Height() / 50);
        // Out again, from below it.
        pointerTo(screenWidth / 2, r.frameGeometry().bottom() + 60);
        ASSERT_TRUE(testenv::WaitFor([] { return !PS().AutoHideVisible; }));
    }
}

TEST_F(AutoHideDisplay, TheBandAboveKeepsItAndTheSideEdgesCountAsOutside)
{
    struct Case { const char* where; int x; int y; bool stays; };
    const Case cases[] = {
        {"on the window", kLeft + 100, kTop + 100, true},
        {"1 px above", kLeft + 100, kTop - 1, true},
        {"29 px above", kLeft + 100, kTop - 29, true},
        {"30 px above", kLeft + 100, kTop - 30, false},
        {"one pixel inside the left edge", kLeft + 1, kTop + 100, true},
        {"on the left edge", kLeft, kTop + 100, false},
        {"on the right edge", kLeft + kWidth, kTop + 100, false},
        {"on the bottom edge", kLeft + 100, kTop + kHeight, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        inView();
        pointerTo(c.x, c.y);
        // Staying: three ticks of the watcher go by without a move.
        EXPECT_EQ(!movesWithin(c.stays ? 1600 : testenv::kHangMs), c.stays);
    }
}
