// The RealPlayer window from a clean start: no window loaded, a fresh state
// and settings, and a play routine that only notes the index it was asked
// to play.
#pragma once

#include "tests/players/playertest.h"

#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "platform/vb.h"
#include "platform/vbdialogs.h"
#include "players/realvideo.h"

#include <QList>

class RealVideoTest : public playertest::PlayerFixture {
protected:
    QList<int> played;
    CReal& r = real();

    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        testenv::FreshHome();
        core::ResetPlaybackState();
        platform::UnloadForm<CRealVideo>();
        testenv::FlushDeletes();
        core::PlayCurrentItemHook = [this] { played << core::PS().CurrentIndex; };
        r.Label5->setCaption(QString());
        r.Label_light->setForeColor(0);
        platform::SetMsgBoxHandler(nullptr);
        platform::SetFileDialogHandler(nullptr);
    }
    void TearDown() override
    {
        PlayerFixture::TearDown();
        platform::UnloadForm<CRealVideo>();
        testenv::FlushDeletes();
    }
    // RealVideo playing a file the way the play routine starts it.
    CRealVideo& start(const QString& path)
    {
        CRealVideo& rv = RealVideo();
        rv.RealAudio1->setRealSource(path);
        rv.RealAudio1->RealStart();
        return rv;
    }
    static bool waitPlaying(CRealVideo& rv, int ms = testenv::kHangMs)
    {
        return testenv::WaitFor([&] {
            return rv.RealAudio1->RealGetPlayState() == players::rpPlaying && rv.RealAudio1->RealGetPosition() > 100;
        }, ms);
    }
    // A size in twips as the window takes it: whole pixels of 15 twips.
    static int onScreen(int twips) { return vb::TwipsToPixels(twips) * 15; }
};
