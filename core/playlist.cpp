#include "core/playlist.h"

namespace core {

namespace {

class NoPlayList final : public PlayList {
public:
    platform::VbListBox* entries() override { return nullptr; }
    void filesChanged() override {}
};

PlayList* g_list = nullptr;

} // namespace

PlayList& PlayListView()
{
    static NoPlayList none;
    return g_list ? *g_list : none;
}

void SetPlayList(PlayList* list) { g_list = list; }

} // namespace core
