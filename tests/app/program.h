// The real program as a child process of a test, in the test's home, with a
// runtime folder of the test's own (where copies of the program find each
// other), and what a test asks of it: its main window on the display, its
// end, its exit status.
#pragma once

#include "tests/support/permissionbits.h"
#include "tests/support/pictures.h"
#include "tests/support/testenv.h"

#include "platform/progfolder.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString programPath() { return qEnvironmentVariable("QUORVELLA_BINARY_DIR") + "/app/quorvella"; }

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(testenv::kHangMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The program as a child of the test, with the test's home and a runtime
// folder of the test's own (where copies of the program find each other).
class Program {
public:
    enum class Screen { Display, Offscreen };
    // Changes a test makes to the environment the program starts in.
    using Environment = std::function<void(QProcessEnvironment&)>;
    // Whether the program passes by permission bits when the test does (as
    // root), or meets them as an ordinary user does (OrdinaryUserLauncher,
    // which the test has checked).
    enum class Rights { Test, OrdinaryUser };
    explicit Program(const QStringList& args = {}, const QString& path = programPath(), Screen screen = Screen::Display,
                     const Environment& adjust = {}, Rights rights = Rights::Test)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // On the display the program picks the X11 platform itself.
        if (screen == Screen::Display) env.remove("QT_QPA_PLATFORM");
        else env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", RuntimeDir());
        if (adjust) adjust(env);
        p_.setProcessEnvironment(env);
        QStringList command = rights == Rights::OrdinaryUser ? testenv::OrdinaryUserLauncher().value_or(QStringList())
                                                             : QStringList();
        command << path << args;
        p_.start(command.takeFirst(), command);
    }
    ~Program()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    QProcess& process() { return p_; }
    qint64 pid() const { return p_.processId(); }

    // The program's main window once it is on the display (0 when none came):
    // the largest of its visible windows named by the program's title.
    unsigned long mainWindow(int ms = testenv::kHangMs)
    {
        return titledWindow([](int width) { return width >= 400; }, ms);
    }
    // The program's small message window once it shows (0 when none came).
    unsigned long messageWindow(int ms = testenv::kHangMs)
    {
        return titledWindow([](int width) { return width < 400; }, ms);
    }
    // The window's position on the screen (pixels).
    static QPoint positionOf(unsigned long window)
    {
        const QString g = run("xdotool", {"getwindowgeometry", "--shell", QString::number(window)});
        return {QRegularExpression("X=(-?\\d+)").match(g).captured(1).toInt(),
                QRegularExpression("Y=(-?\\d+)").match(g).captured(1).toInt()};
    }
    bool finished(int ms) { return p_.state() == QProcess::NotRunning || p_.waitForFinished(ms); }
    // Pixels of the soft buttons' face colour (RGB 160, 192, 192) where the
    // window has its keypad (ten digit keys and the length key, at
    // 420..2265 x 1935..2415 twips): many when the soft buttons are drawn.
    static int keypadPixels(unsigned long window)
    {
        const QPoint at = positionOf(window);
        const QImage area = testenv::ScreenArea(QRect(at.x() + 420 / 15, at.y() + 1935 / 15, 1845 / 15, 480 / 15));
        int n = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) n += (area.pixel(x, y) | 0xFF000000) == 0xFFA0C0C0;
        return n;
    }

    static QString& RuntimeDir()
    {
        static QString dir;
        return dir;
    }
    // A runtime folder of its own for the programs the test starts next.
    static void FreshRuntimeDir()
    {
        static int n = 0;
        RuntimeDir() = testenv::Root() + QStringLiteral("/runtime-app%1").arg(++n);
        QDir().mkpath(RuntimeDir());
        QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    // The widest of the program's visible windows named by its title whose
    // width `fits`, once one is on the display (0 when none came).
    unsigned long titledWindow(const std::function<bool(int width)>& fits, int ms)
    {
        unsigned long found = 0;
        testenv::WaitFor([&] {
            const QString ids = run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid()),
                                                "--name", "Quorvella"});
            int best = -1;
            for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
                const QString g = run("xdotool", {"getwindowgeometry", "--shell", id});
                const int w = QRegularExpression("WIDTH=(\\d+)").match(g).captured(1).toInt();
                if (fits(w) && w > best) {
                    best = w;
                    found = id.toULong();
                }
            }
            return found != 0;
        }, ms);
        return found;
    }

    QProcess p_;
};

// A test that starts the program on the test display: a fresh home and
// runtime folder each.
class ProgramOnDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVICES();
        testenv::FreshHome();
        Program::FreshRuntimeDir();
    }
    // List 7 as the program left it in the program folder.
    static QStringList listSeven()
    {
        QStringList lines;
        platform::ReadAnsiLines(platform::ProgramFile("DocTempList.dat"), &lines);
        return lines;
    }
};

} // namespace
