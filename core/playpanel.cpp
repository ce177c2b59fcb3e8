#include "core/playpanel.h"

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

PlayPanel* g_panel = nullptr;

} // namespace

PlayPanel& Panel()
{
    static NoPlayPanel none;
    return g_panel ? *g_panel : none;
}

void SetPlayPanel(PlayPanel* panel) { g_panel = panel; }

} // namespace core
