/*
 * Routes the play-road entry points to the PlayRoad handed in with SetPlayRoad; with none,
 * NoPlayRoad makes each a no-op. The two status texts are built here directly and need no road.
 */
#include "core/playroad.h"
#include "core/handedin.h"
#include "platform/reasons.h"

namespace core {

namespace {

class NoPlayRoad final : public PlayRoad {
public:
    void playCurrentItem() override {}
    void cancelPlayRuns() override {}
    void rebuildPlayList() override {}
    void playerCouldNotPlay(const QString&, const QString&) override {}
    void playerHasNoSoundDevice() override {}
};

HandedIn<PlayRoad, NoPlayRoad> g_road;

} // namespace

void SetPlayRoad(PlayRoad* road) { g_road.set(road); }

void PlayCurrentItem()
{
    // The test hook wins even when a road is handed in; the road is then not called.
    if (PlayCurrentItemHook) {
        PlayCurrentItemHook();
        return;
    }
    g_road.get().playCurrentItem();
}

void CancelPlayRuns() { g_road.get().cancelPlayRuns(); }

void RebuildPlayListArray() { g_road.get().rebuildPlayList(); }

void PlayerCouldNotPlay(const QString& source, const QString& why) { g_road.get().playerCouldNotPlay(source, why); }

void PlayerHasNoSoundDevice() { g_road.get().playerHasNoSoundDevice(); }

QString CouldNotPlayText(const QString& title, const QString& why)
{
    QString text = QStringLiteral("无法加载:") + title;
    // An empty reason leaves only "无法加载:" and the title; otherwise the reason's text follows a
    // full-width comma.
    if (!why.isEmpty()) text += QStringLiteral("，") + platform::ReasonText(why);
    return text;
}

QString NoSoundDeviceText() { return QStringLiteral("无法打开声音设备，播放已停止！"); }

} // namespace core
