/*
 * Place() gives the window place handed in by SetMainWindowPlace. Without one, NoPlace answers
 * with an empty icon, and each of its other calls does nothing.
 */
#include "core/mainwindowplace.h"
#include "core/handedin.h"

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

HandedIn<MainWindowPlace, NoPlace> g_place;

} // namespace

MainWindowPlace& Place() { return g_place.get(); }

void SetMainWindowPlace(MainWindowPlace* place) { g_place.set(place); }

} // namespace core
