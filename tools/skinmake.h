// The skin maker "奎维拉－定制皮肤": makes the main window's two skin
// bitmaps from what the screen shows.
//
// - Skin.bmp, the window's background: a chosen picture is tiled over the
//   canvas Picture2, and 699 x 400 pixels of the canvas are grabbed from the
//   screen ("选作面板皮肤").
// - ButtonSkin.bmp, the face of the window's ten picture buttons: after a
//   click on the face box Picture4, moving the mouse over the canvas copies
//   the screen around the pointer into the box, a click on the canvas keeps
//   the copy, and the box is grabbed from the screen ("选作按钮皮肤").
//
// Grabs read the screen at the widgets' own places, so the dialog is
// repainted before each grab and the main window waits above the screen.
// Both files are replaced in one step: a save that fails keeps the old file
// and the old look, says so in the dialog's caption and the status line, and
// leaves the dialog open. The main window slides back into view whenever
// the dialog closes.
#pragma once

#include "platform/forms.h"

#include <QPoint>
#include <QString>

class QImage;
class QPixmap;
namespace platform {
class VbCommandButton;
class VbDirListBox;
class VbDriveListBox;
class VbFileListBox;
class VbPictureBox;
class VbProgressBar;
} // namespace platform

class CSkinMake : public platform::VbForm {
    Q_OBJECT
public:
    CSkinMake();

    platform::VbDriveListBox* Drive1 = nullptr;
    platform::VbDirListBox* Dir1 = nullptr;
    platform::VbFileListBox* File1 = nullptr;      // the tile pictures of Dir1's folder
    platform::VbProgressBar* ProgressBar1 = nullptr;  // progress of the tiling
    platform::VbCommandButton* Command1 = nullptr;  // "选作面板皮肤"
    platform::VbPictureBox* Picture4 = nullptr;     // the button-face box, 98 x 36
    platform::VbCommandButton* Command3 = nullptr;  // "选作按钮皮肤"
    platform::VbCommandButton* Command2 = nullptr;  // "关闭"
    platform::VbPictureBox* Picture2 = nullptr;     // the canvas
    platform::VbPictureBox* Picture1 = nullptr;     // hidden: the tile picture, sized to it
    platform::VbPictureBox* Picture3 = nullptr;     // hidden: the grab that is saved

    int TileWidth = 0, TileHeight = 0;  // Picture1's size in pixels
    QPoint CursorPoint;                 // the pointer at the last pick
    bool PickingButtonFace = false;     // from a click on Picture4 until a click on Picture2

    // Pixel size of Skin.bmp: 10485 x 6000 twips.
    static QSize SkinSize();
    // The dialog's own tile picture (134 x 117), tiled until the user picks one.
    static QPixmap DesignTilePicture();
    // Writes a picture as a Windows bitmap file in one step (a temporary file
    // renamed into place). False, with the old file untouched, on failure.
    static bool SaveBitmap(const QImage& image, const QString& path);

    // Grabs the canvas, respectively the face box, into Picture3 and saves it at path.
    bool CapScrSkin(const QString& path);
    bool CapScrButtonSkin(const QString& path);
    // Tiles Picture1's picture over the canvas.
    void PaintBack();
    // Copies the screen around the pointer into the face box.
    void PickButtonFace();

    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Picture4_Click();
    void Picture2_MouseMove();
    void Picture2_Click();
    void Command1_Click();
    void Command3_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void Form_Resize();
    // Grabs the screen rectangle of `source` (its whole size) into Picture3 and saves it.
    bool grabInto(QWidget* source, const QSize& size, const QString& path);
    void reportFailedSave(const QString& path);
    bool canvasCoversLists_ = false;  // the background grab lays the canvas over the lists
};

CSkinMake& SkinMake();
