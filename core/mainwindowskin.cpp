/*
 * Skin() gives the skin handed in by SetMainWindowSkin. Without one, NoSkin ignores every picture,
 * and setButtonFace answers 0, the no-error result.
 */
#include "core/mainwindowskin.h"
#include "core/handedin.h"

namespace core {

namespace {

class NoSkin final : public MainWindowSkin {
public:
    void setBackground(const QPixmap&) override {}
    int setButtonFace(const QString&) override { return 0; }
    void setTitlePictures(const QPixmap&, const QPixmap&, const QPixmap&) override {}
};

HandedIn<MainWindowSkin, NoSkin> g_skin;

} // namespace

MainWindowSkin& Skin() { return g_skin.get(); }

void SetMainWindowSkin(MainWindowSkin* skin) { g_skin.set(skin); }

} // namespace core
