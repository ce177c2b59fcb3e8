/*
 * Keeps the play list SetPlayList hands in; before that, PlayListView answers with one that has no
 * list box and ignores file changes.
 */
#include "core/playlist.h"
#include "core/handedin.h"

namespace core {

namespace {

class NoPlayList final : public PlayList {
public:
    platform::VbListBox* entries() override { return nullptr; }
    void filesChanged() override {}
};

HandedIn<PlayList, NoPlayList> g_list;

} // namespace

PlayList& PlayListView() { return g_list.get(); }

void SetPlayList(PlayList* list) { g_list.set(list); }

} // namespace core
