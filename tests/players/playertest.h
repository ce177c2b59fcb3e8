// Shared pieces of the player tests: event logs of the two controls and a
// fixture that needs the media and the sound server, with a recorder on the
// test sink's monitor (which also keeps the sink's latency short).
#pragma once

#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/testenv.h"

#include "core/playroad.h"
#include "platform/vbdialogs.h"
#include "players/mediaplayercontrol.h"
#include "players/realplayercontrol.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace playertest {

// Every event of a media player control, as text, in order.
struct MpLog {
    QStringList events;
    int ends = 0;
    int errors = 0;
    int newStreams = 0;
    explicit MpLog(players::MediaPlayerControl& c)
    {
        using C = players::MediaPlayerControl;
        QObject::connect(&c, &C::MPEndOfStream, [this](int32_t r) {
            events << QStringLiteral("EndOfStream %1").arg(r);
            ++ends;
        });
        QObject::connect(&c, &C::MPOpenStateChange,
                         [this](int32_t o, int32_t n) { events << QStringLiteral("OpenState %1>%2").arg(o).arg(n); });
        QObject::connect(&c, &C::MPPlayStateChange,
                         [this](int32_t o, int32_t n) { events << QStringLiteral("PlayState %1>%2").arg(o).arg(n); });
        QObject::connect(&c, &C::MPReadyStateChange,
                         [this](int32_t s) { events << QStringLiteral("ReadyState %1").arg(s); });
        QObject::connect(&c, &C::MPBuffering, [this](bool s) { events << QStringLiteral("Buffering %1").arg(s); });
        QObject::connect(&c, &C::MPError, [this] {
            events << QStringLiteral("Error");
            ++errors;
        });
        QObject::connect(&c, &C::MPNewStream, [this] {
            events << QStringLiteral("NewStream");
            ++newStreams;
        });
        QObject::connect(&c, &C::MPDisplayModeChange, [this] { events << QStringLiteral("DisplayModeChange"); });
        QObject::connect(&c, &C::MPWarning, [this](int32_t t, int32_t, const QString& d) {
            events << QStringLiteral("Warning %1 %2").arg(t).arg(d);
        });
    }
    QStringList only(const QString& prefix) const
    {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith(prefix)) out << e;
        return out;
    }
};

// Every event of a RealPlayer control, as text, in order; position events
// also with the play state the control reported while they ran.
struct RealLog {
    QStringList events;
    struct Pos {
        int32_t p, n, stateThen;
    };
    QList<Pos> positions;
    QString lastError;
    explicit RealLog(players::RealPlayerControl& c)
    {
        using C = players::RealPlayerControl;
        QObject::connect(&c, &C::RealConnecting, [this](const QString& a, const QString& t) {
            events << QStringLiteral("Connecting %1 | %2").arg(a, t);
        });
        QObject::connect(&c, &C::RealContacting, [this](const QString& h) { events << QStringLiteral("Contacting %1").arg(h); });
        QObject::connect(&c, &C::RealClipOpened, [this](const QString& name, const QString& url) {
            events << QStringLiteral("ClipOpened %1 | %2").arg(name, url);
        });
        QObject::connect(&c, &C::RealPositionChange, [this, &c](int32_t p, int32_t n) {
            positions.push_back({p, n, c.RealGetPlayState()});
            events << QStringLiteral("Position");
        });
        QObject::connect(&c, &C::RealPlayStateChange, [this](int32_t s) { events << QStringLiteral("PlayState %1").arg(s); });
        QObject::connect(&c, &C::RealStateChange,
                         [this](int32_t o, int32_t n) { events << QStringLiteral("State %1>%2").arg(o).arg(n); });
        QObject::connect(&c, &C::RealErrorMessage,
                         [this](int32_t sev, int32_t, int32_t, const QString&, const QString&, const QString& text) {
                             events << QStringLiteral("Error %1").arg(sev);
                             lastError = text;
                         });
        QObject::connect(&c, &C::RealPreSeek,
                         [this](int32_t a, int32_t b) { events << QStringLiteral("PreSeek %1>%2").arg(a).arg(b); });
        QObject::connect(&c, &C::RealPostSeek,
                         [this](int32_t a, int32_t b) { events << QStringLiteral("PostSeek %1>%2").arg(a).arg(b); });
        QObject::connect(&c, &C::RealPresentationOpened, [this] { events << QStringLiteral("PresentationOpened"); });
        QObject::connect(&c, &C::RealPresentationClosed, [this] { events << QStringLiteral("PresentationClosed"); });
        QObject::connect(&c, &C::RealBuffering, [this](int32_t p) { events << QStringLiteral("Buffering %1").arg(p); });
    }
    // The events without the (many) position reports.
    QStringList withoutPositions() const
    {
        QStringList out;
        for (const QString& e : events)
            if (e != QLatin1String("Position")) out << e;
        return out;
    }
};

// Needs the generated media and the test services; records the sink monitor,
// from a quiet start.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FIXTURES();
        REQUIRE_SERVICES();
        ASSERT_TRUE(testenv::StartListening(rec));
    }
    // What a test put in front of the program's dialogs and its play routine
    // does not stay for the next.
    void TearDown() override
    {
        core::PlayCurrentItemHook = nullptr;
        platform::SetMsgBoxHandler(nullptr);
        platform::SetFileDialogHandler(nullptr);
    }
    testenv::SinkRecorder rec;
};

} // namespace playertest
