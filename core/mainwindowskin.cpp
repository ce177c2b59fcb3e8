#include "core/mainwindowskin.h"

namespace core {

namespace {

class NoSkin final : public MainWindowSkin {
public:
    void setBackground(const QPixmap&) override {}
    int setButtonFace(const QString&) override { return 0; }
    void setTitlePictures(const QPixmap&, const QPixmap&, const QPixmap&) override {}
};

MainWindowSkin* g_skin = nullptr;

} // namespace

MainWindowSkin& Skin()
{
    static NoSkin none;
    return g_skin ? *g_skin : none;
}

void SetMainWindowSkin(MainWindowSkin* skin) { g_skin = skin; }

} // namespace core
