// Test environment: every test process runs in its own temporary HOME with
// its own XDG folders and program folder, under QUORVELLA_TEST=1, on the
// offscreen platform unless it asks for the display.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace testenv {

// Root of the temporary folder of this test process.
QString Root();
// Gives the current test a fresh program folder and configuration (settings,
// registry, drives), resetting the cached paths of the program.
void FreshHome();
// Folder of the generated media; the test is skipped by the caller when "".
QString Fixtures();
// Path of a generated fixture file ("" when the fixtures were not made).
QString Fixture(const QString& name);
// True when the test services (display, tray, sound) are running.
bool ServicesUp();
// True in a CI run (CI set, and not to "false" or "0"): there the project's
// scripts set up every service and all the test media, so a test that finds
// one missing fails instead of skipping (REQUIRE_AVAILABLE).
bool InCI();
// For a part of a test that needs a service, tool or media: whether it is
// there (`there`). Where it is not, a CI run fails the test; elsewhere the
// part is left out with a note naming `what`.
bool Available(bool there, const char* what);
// True when this process shows its windows on the X11 display (a DISPLAY
// test under the services), not on the offscreen platform.
bool OnDisplay();
// Writes a file (parent folders created); returns its path.
QString WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// How long a test waits for what must come (a window, a sound, a state, a
// file, an exit): far above the normal time, so that only a hang runs out of
// it, however busy the machine (CI runs many tests at once, at times at a
// load of 20 on 8 cores, under the sanitizers).
constexpr int kHangMs = 60000;
// Processes events until cond() holds, and at most `ms` milliseconds: left
// out for what must come, given (short) for how long a test watches that
// something does not happen, or lets time pass (cond: nullptr).
bool WaitFor(const std::function<bool()>& cond, int ms = kHangMs);
// Deletes what was handed to deleteLater() (and what those deletions hand
// on), as the event loop would on its next turn; WaitFor does not.
void FlushDeletes();
// Runs `action` from the event loop as soon as cond() holds (asked every few
// milliseconds while events are processed, for as long as `context` lives):
// a step that must come while the program waits, such as a stop once a fetch
// has begun, or an answer to a modal window once it shows.
void When(const std::function<bool()>& cond, QObject* context, const std::function<void()>& action);

} // namespace testenv

// What a test needs of the test services or media: without it the test is
// skipped on a developer's machine and fails in CI. `what` names what is
// missing.
#define REQUIRE_AVAILABLE(cond, what)                                                \
    do {                                                                             \
        if (!(cond)) {                                                               \
            if (testenv::InCI()) GTEST_FAIL() << what << " (a CI run must have it)"; \
            GTEST_SKIP() << what;                                                    \
        }                                                                            \
    } while (0)
#define REQUIRE_FIXTURES() REQUIRE_AVAILABLE(!testenv::Fixtures().isEmpty(), "no test media")
#define REQUIRE_SERVICES() REQUIRE_AVAILABLE(testenv::ServicesUp(), "test services not running")
#define REQUIRE_DISPLAY()                                                       \
    do {                                                                        \
        REQUIRE_SERVICES();                                                     \
        REQUIRE_AVAILABLE(testenv::OnDisplay(), "not on the X11 test display"); \
    } while (0)

#include <QStringList>
#include <ostream>

// Readable QString values in test failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
QT_END_NAMESPACE
