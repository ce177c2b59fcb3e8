// The main window's pictures as the skin tools change them: the background,
// the face of the panel's command buttons and the three title-bar pieces.
#pragma once

#include <QPixmap>
#include <QString>

namespace core {

class MainWindowSkin {
public:
    virtual ~MainWindowSkin() = default;
    virtual void setBackground(const QPixmap& picture) = 0;
    // Loads the picture file at path as the buttons' face. Returns 0, or the
    // error number when it cannot be loaded (no button changes then).
    virtual int setButtonFace(const QString& path) = 0;
    virtual void setTitlePictures(const QPixmap& left, const QPixmap& middle, const QPixmap& right) = 0;
};

// The main window's pictures; nothing changes while there is no main window
// (setButtonFace then answers 0).
MainWindowSkin& Skin();
void SetMainWindowSkin(MainWindowSkin* skin);

} // namespace core
