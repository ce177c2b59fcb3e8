#include "core/playroad.h"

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

} // namespace core
