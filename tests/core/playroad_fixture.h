// The play road from a clean start: the library's main window state, the
// transport menus off, no player window loaded, every status text the main
// window shows recorded in order.
#pragma once

#include "tests/mainwindow/library_fixture.h"

#include "core/playdispatch.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/frmmultcddrives.h"
#include "players/mediaplayercontrol.h"
#include "players/realvideo.h"
#include "platform/settings.h"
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
        // Let the deferred deletions run.
        for (int i = 0; i < 3; ++i) QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    void fill(const QStringList& list)
    {
        setList(list);
        core::RebuildPlayListArray();
    }
    // Continuous play switched on through its menu, as the user does.
    void continuousOn()
    {
        if (!r.Menu_连续播放->Checked()) r.Menu_连续播放_Click();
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
