// The play road from a clean start: the library's main window state, the
// transport menus off, no player window loaded, every status text the main
// window shows recorded in order.
#pragma once

#include "tests/mainwindow/library_fixture.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/userinput.h"

#include "core/playroad.h"
#include "platform/settings.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/frmmultcddrives.h"
#include "players/mediaplayercontrol.h"
#include "players/realvideo.h"
#include "tools/testfilenumber.h"

class PlayRoadTest : public LibraryTest {
protected:
    QStringList seen;  // every caption of real.Label5, in order
    QObject recorder;

    void SetUp() override
    {
        LibraryTest::SetUp();
        unloadPlayers();
        core::PlayCurrentItemHook = nullptr;
        r.Menu_连续播放->setChecked(false);
        r.Menu_RePlay->setChecked(false);
        r.Menu_BeginReListen->setCaption(QStringLiteral("开启『选听复听』"));
        r.Menu_BeginPoint->setEnabled(false);
        r.Menu_EndPoint->setEnabled(false);
        r.Timer5->setEnabled(false);
        QObject::connect(r.Label5, &platform::VbLabel::CaptionChanged, &recorder,
                         [this](const QString& t) { seen << t; });
    }
    void TearDown() override
    {
        core::PlayCurrentItemHook = nullptr;
        unloadPlayers();
    }
    static void unloadPlayers()
    {
        platform::UnloadForm<CForm_MMPlayer>();
        platform::UnloadForm<CRealVideo>();
        platform::UnloadForm<CForm_CD>();
        platform::UnloadForm<CfrmMultCDdrives>();
        testenv::FlushDeletes();
    }
    void fill(const QStringList& list)
    {
        setList(list);
        core::RebuildPlayListArray();
    }
    // Continuous play switched on through its menu, as the user does.
    void continuousOn()
    {
        if (!r.Menu_连续播放->Checked()) testenv::Choose(r.Menu_连续播放);
    }
    void playFrom(int index)
    {
        core::PS().CurrentIndex = index;
        core::PS().CurrentPlayState = core::PS_STOPPED;
        seen.clear();
        core::PlayCurrentItem();
    }
    static QString missingText(const QString& name)
    {
        return name + QStringLiteral("不存在！请更新点歌单！");
    }
    static QString wmaText(int i, int n) { return QStringLiteral("WMA正在播放第：%1 首/总共%2首").arg(i).arg(n); }
};

// The play road heard on the test sound server: the generated media, and the
// sink's monitor recorded for the whole test.
class PlayRoadSound : public PlayRoadTest {
protected:
    testenv::SinkRecorder rec;

    // `fadeMs`: how long a tone that stops may still be measured by silentAt(hz).
    explicit PlayRoadSound(int fadeMs = 1000) : fadeMs_(fadeMs) {}
    void SetUp() override
    {
        PlayRoadTest::SetUp();
        REQUIRE_FIXTURES();
        REQUIRE_SERVICES();
        ASSERT_TRUE(testenv::StartListening(rec));
    }
    // Whether SetUp left the test to run.
    bool ready() const { return !IsSkipped() && !HasFatalFailure(); }
    static QString fixture(const char* name) { return testenv::Fixture(QString::fromLatin1(name)); }
    // Waits until the monitor carries a tone of hz on the left channel.
    bool hears(double hz, int ms = testenv::kHangMs) { return testenv::HearsTone(rec, hz, ms); }
    // Waits until a tone that was heard has gone (it fades out of the measured stretch).
    bool silentAt(double hz) { return silentAt(hz, fadeMs_); }
    bool silentAt(double hz, int ms) { return testenv::ToneGone(rec, hz, ms); }

private:
    int fadeMs_;
};
