#include "core/mainwindowplace.h"

namespace core {

namespace {

class NoPlace final : public MainWindowPlace {
public:
    QIcon icon() override { return {}; }
    void slideIn() override {}
    void showWithFocus() override {}
    void moveAboveScreen() override {}
    void setTopmost(bool) override {}
    void setAutoHide(bool) override {}
    void runAutoHide() override {}
};

MainWindowPlace* g_place = nullptr;

} // namespace

MainWindowPlace& Place()
{
    static NoPlace none;
    return g_place ? *g_place : none;
}

void SetMainWindowPlace(MainWindowPlace* place) { g_place = place; }

} // namespace core
