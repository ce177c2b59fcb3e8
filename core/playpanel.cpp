/*
 * Keeps the play panel SetPlayPanel hands in behind Panel(); before that, every show call goes to
 * NoPlayPanel, which draws nothing, so player windows may update the panel before a main window
 * exists.
 */
#include "core/playpanel.h"
#include "core/handedin.h"

namespace core {

namespace {

class NoPlayPanel final : public PlayPanel {
public:
    void showPosition(const QString&) override {}
    void showLength(const QString&) override {}
    void showSeekBar(int, int) override {}
    void showLight(long) override {}
    void showPlayState() override {}
    void showChannels(Channels, bool, bool) override {}
};

HandedIn<PlayPanel, NoPlayPanel> g_panel;

} // namespace

PlayPanel& Panel() { return g_panel.get(); }

void SetPlayPanel(PlayPanel* panel) { g_panel.set(panel); }

} // namespace core
