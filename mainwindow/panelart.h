// The design pictures of the main window's panel buttons: the transport
// and tool-row images, the panel toggles of ImageList2, the faces of the
// soft buttons and the shared button cursor. Drawn in code at the sizes of
// the window's design (pixels), so they stay sharp and need no files.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPixmap>

namespace panelart {

enum class Picture {
    Previous, Next, Stop, Hide,           // transport, 30 x 30
    LowerClosed, LowerOpen,               // Image2: pictures 43 and 45, 32 x 32
    RightOpen, RightClosed,               // Image5: pictures 44 and 46, 32 x 32
    WebPlay,                              // Image4, 16 x 16
    Exit, CdPlay,                         // Image6, Image11, 24 x 24
    Timer,                                // Image12, 19 x 24
    ChannelCycle,                         // Image7, 18 x 18
    LeftChannel, RightChannel,            // Image8, Image9, 25 x 16
    Update,                               // Image10, 23 x 23
    Help,                                 // imgTitleHelp, 24 x 24 (on the title bar)
    Repeat, Continuous, Mixer,            // faces of SoftBtn1, SoftBtn3, SoftBtn9, 22 x 22
    ListSwitch,                           // face of SoftBtn5, 14 x 16
    Search,                               // face of SoftBtn6, 18 x 18
    Info,                                 // face of SoftBtn7, 19 x 19
};

QPixmap Draw(Picture which);

// The one cursor of all panel buttons: a pointing hand, 32 x 32, its hot
// spot at the finger tip (12, 1).
QImage ButtonCursorImage();
constexpr int kCursorHotX = 12;
constexpr int kCursorHotY = 1;
QCursor ButtonCursor();

} // namespace panelart
