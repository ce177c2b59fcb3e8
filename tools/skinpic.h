// The title-skin chooser "更改标题栏皮肤": four built-in looks for the main
// window's title bar, each three pictures (left end, stretched middle, right
// end). A choice is stored as core::kTitleSkin ("0" to "3") and put into the
// title bar at once; start-up loads and unloads the chooser once, which puts
// the stored look in again.
//
// A stored value other than "0" to "3" selects no look and leaves the title
// bar as it is. The main window slides back into view when the chooser
// closes after being shown; the start-up's load and unload leave it where it is.
#pragma once

#include "platform/forms.h"

#include <QList>
#include <QPixmap>
#include <optional>

namespace platform {
class VbCommandButton;
class VbImage;
class VbOptionButton;
} // namespace platform

// The title pictures of look 0..3 (blue, orange, yellow, grey); piece 0 is
// the left end (25 x 35 pixels), 1 the middle (4 x 35), 2 the right end
// (25 x 35). Look 0 is the main window's own design.
QPixmap TitleSkinPicture(int look, int piece);

class CSkinPic : public platform::VbForm {
    Q_OBJECT
public:
    CSkinPic();

    QList<platform::VbOptionButton*> Option1;  // the control array, indexes 0..3
    platform::VbCommandButton* Command1 = nullptr;  // "关闭"
    // Image1..Image12: look i shows Image(3i + 1), Image(3i + 2), Image(3i + 3).
    platform::VbImage* Image(int n) const;

    // The stored look, 0..3 (a missing key reads as "0"); nullopt for a
    // stored value that names no look.
    static std::optional<int> StoredTitleSkin();

    // Puts the stored look's pictures into the main window's title bar.
    void 换标题皮肤();
    // Stores the look and applies it.
    void Option1_Click(int index);
    void Command1_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    QList<platform::VbImage*> images_;
    bool shown_ = false;  // shown on the screen at least once
};

CSkinPic& SkinPic();

// The start-up's use of the chooser: load it (which applies the stored look)
// and unload it again, without showing it.
void LoadAndUnloadSkinPic();
