#include "core/playroad.h"
#include "platform/reasons.h"

namespace core {

namespace {
PlayRoad* g_road = nullptr;
} // namespace

void SetPlayRoad(PlayRoad* road) { g_road = road; }

void PlayCurrentItem()
{
    if (PlayCurrentItemHook) {
        PlayCurrentItemHook();
        return;
    }
    if (g_road) g_road->playCurrentItem();
}

void CancelPlayRuns()
{
    if (g_road) g_road->cancelPlayRuns();
}

void RebuildPlayListArray()
{
    if (g_road) g_road->rebuildPlayList();
}

void PlayerCouldNotPlay(const QString& source, const QString& why)
{
    if (g_road) g_road->playerCouldNotPlay(source, why);
}

void PlayerHasNoSoundDevice()
{
    if (g_road) g_road->playerHasNoSoundDevice();
}

QString CouldNotPlayText(const QString& title, const QString& why)
{
    QString text = QStringLiteral("无法加载:") + title;
    if (!why.isEmpty()) text += QStringLiteral("，") + platform::ReasonText(why);
    return text;
}

QString NoSoundDeviceText() { return QStringLiteral("无法打开声音设备，播放已停止！"); }

} // namespace core
