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
// True when this process shows its windows on the X11 display (a DISPLAY
// test under the services), not on the offscreen platform.
bool OnDisplay();
// Writes a file (parent folders created); returns its path.
QString WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// Processes events for about `ms` milliseconds, or until cond() holds.
bool WaitFor(const std::function<bool()>& cond, int ms);
// Deletes what was handed to deleteLater() (and what those deletions hand
// on), as the event loop would on its next turn; WaitFor does not.
void FlushDeletes();
// Runs `action` from the event loop as soon as cond() holds (asked every few
// milliseconds while events are processed, for as long as `context` lives):
// a step that must come while the program waits, such as a stop once a fetch
// has begun, or an answer to a modal window once it shows.
void When(const std::function<bool()>& cond, QObject* context, const std::function<void()>& action);

} // namespace testenv

#define REQUIRE_FIXTURES()                                                     \
    do {                                                                       \
        if (testenv::Fixtures().isEmpty()) GTEST_SKIP() << "no test media";    \
    } while (0)
#define REQUIRE_SERVICES()                                                     \
    do {                                                                       \
        if (!testenv::ServicesUp()) GTEST_SKIP() << "test services not running"; \
    } while (0)
#define REQUIRE_DISPLAY()                                                     \
    do {                                                                      \
        REQUIRE_SERVICES();                                                   \
        if (!testenv::OnDisplay()) GTEST_SKIP() << "not on the X11 test display"; \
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
