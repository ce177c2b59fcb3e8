/*
 * Lists the CD-ROM drives in a small topmost window without a title bar and opens or closes their
 * doors with MCI command strings, for one drive or for all of them. Form_Load fills List1 from
 * CDLETTERS. A click in the list stores the letter in SelectedDriveLetter and adds it to the two
 * door buttons' captions, and those buttons then act on that stored letter. Pressing the coloured
 * strip goes through eventFilter and Picture1_MouseDown to drag the window. Closing all doors also
 * reads each drive's root through the hidden file list and then unloads the window; cancelling
 * unloads it and calls slideIn on core::Place().
 */
#include "players/frmmultcddrives.h"

#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "core/mainwindowplace.h"
#include "core/windowshape.h"
#include "platform/drives.h"
#include "platform/mci.h"
#include "platform/placetable.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>

using namespace platform;

CfrmMultCDdrives& frmMultCDdrives() { return LoadForm<CfrmMultCDdrives>(); }

// ---------------------------------------------------------------- modMultCDdrives

namespace {

// Opens the drive as an MCI CD-audio device under an alias made of "Drive" and its letter, then
// sets that alias's door; for letter E the strings are "Open E: Alias DriveE Type CDAudio" and
// then "Set DriveE Door Open". The replies go into `none` with a length of 0, and neither call's
// result is checked.
void doorCommand(const QString& letter, const char* door)
{
    QString none;
    mciSendString(QStringLiteral("Open ") + letter + QStringLiteral(": Alias ") + QStringLiteral("Drive") + letter +
                      QStringLiteral(" Type CDAudio"),
                  &none, 0);
    mciSendString(QStringLiteral("Set ") + QStringLiteral("Drive") + letter + QStringLiteral(" Door ") +
                      QString::fromLatin1(door),
                  &none, 0);
}

} // namespace

void OpenCdDoor(const QString& letter) { doorCommand(letter, "Open"); }
void CloseCdDoor(const QString& letter) { doorCommand(letter, "Closed"); }

// Keeps the letter of each optical drive, in the order OpticalDrives gives, whose root DriveType
// reports as DRIVE_CDROM. An empty list becomes no value, so callers need only one test for "no
// drive".
std::optional<QStringList> CDLETTERS()
{
    QStringList letters;
    for (const OpticalDrive& d : OpticalDrives())
        if (DriveType(d.root()) == DRIVE_CDROM) letters << QString(d.letter);
    if (letters.isEmpty()) return std::nullopt;
    return letters;
}

// ---------------------------------------------------------------- the window

namespace {

// The window's design, in twips.
constexpr ControlPlace kPlaces[] = {
    {"Picture1", 15, 15, 3060, 270},      {"Label1", 120, 390, 1050, 270},      {"List1", 120, 690, 1050, 1470},
    {"cmdOpen", 1290, 390, 1680, 330},    {"cmdClose", 1290, 750, 1680, 330},   {"Command1", 1290, 1110, 1680, 330},
    {"Command2", 1290, 1470, 1680, 330},  {"Command3", 1290, 1830, 1680, 330},
};
// The window's size in twips, handed to DesignSize for the fixed size.
constexpr int kWidth = 3090, kHeight = 2280;

} // namespace

CfrmMultCDdrives::CfrmMultCDdrives()
{
    setObjectName(QStringLiteral("frmMultCDdrives"));
    setCaption(QStringLiteral("光驱"));
    // With no title bar, Picture1 is the only handle for moving the window, and paintEvent draws
    // the window's edge.
    setWindowFlag(Qt::FramelessWindowHint, true);
    Picture1 = new VbPictureBox(QStringLiteral("Picture1"), this);
    Picture1->setAccessibleName(QStringLiteral("拖动窗口"));
    Picture1->setToolTipText(QStringLiteral("按住左键拖动窗口"));
    QPalette strip = Picture1->palette();
    // The strip takes the palette's Highlight colour as its background.
    strip.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    Picture1->setPalette(strip);
    Picture1->setCursor(Qt::SizeAllCursor);
    // Sends the strip's mouse presses to this form's eventFilter.
    Picture1->installEventFilter(this);
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("光驱"));
    List1 = new VbListBox(QStringLiteral("List1"), this);
    List1->setAccessibleName(QStringLiteral("光驱"));
    Label1->setBuddy(List1);
    // Named by their captions, the door buttons' with the drive chosen.
    auto button = [this](const char* name, const char* caption) {
        return new VbCommandButton(QString::fromLatin1(name), QString::fromUtf8(caption), this);
    };
    cmdOpen = button("cmdOpen", "打开光驱");
    cmdClose = button("cmdClose", "关闭光驱");
    cmdClose->setToolTipText(QStringLiteral("Close Door & Return to Tray"));
    Command1 = button("Command1", "全部打开");
    Command2 = button("Command2", "全部关闭");
    Command3 = button("Command3", "取消");
    // Never shown; only Command2 uses it, to read each drive's root.
    File1 = new VbFileListBox(QStringLiteral("File1"), this);
    File1->hide();
    PlaceControls(this, kPlaces);
    setFixedSize(DesignSize(kWidth, kHeight));
    Picture1->Cls();

    connect(List1, &VbListBox::Click, this, &CfrmMultCDdrives::List1_Click);
    connect(cmdOpen, &VbCommandButton::Click, this, &CfrmMultCDdrives::cmdOpen_Click);
    connect(cmdClose, &VbCommandButton::Click, this, &CfrmMultCDdrives::cmdClose_Click);
    connect(Command1, &VbCommandButton::Click, this, &CfrmMultCDdrives::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CfrmMultCDdrives::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &CfrmMultCDdrives::Command3_Click);
}

CfrmMultCDdrives::~CfrmMultCDdrives() = default;

bool CfrmMultCDdrives::eventFilter(QObject* watched, QEvent* e)
{
    // Every press on the strip is consumed here. Only the left button (passed as 1) starts a drag;
    // a press with any other button does nothing.
    if (watched == Picture1 && e->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(e);
        Picture1_MouseDown(m->button() == Qt::LeftButton ? 1 : 0);
        return true;
    }
    return VbForm::eventFilter(watched, e);
}

void CfrmMultCDdrives::Form_Load()
{
    core::ListCdDrives();
    // Centred in the primary screen's available area; without a primary screen the window keeps
    // its place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setTopmost(true);
    // No message here: the hidden load at the end of a play list says nothing.
    if (const auto letters = CDLETTERS())
        for (const QString& l : *letters) List1->AddItem(l);
}

void CfrmMultCDdrives::paintEvent(QPaintEvent* e)
{
    VbForm::paintEvent(e);
    // Without a title bar the window draws its own edge.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CfrmMultCDdrives::Picture1_MouseDown(int button)
{
    if (button == 1) core::DragForm(this);
}

void CfrmMultCDdrives::List1_Click()
{
    // The letter of the selected row, kept for cmdOpen and cmdClose.
    SelectedDriveLetter = List1->List(List1->ListIndex());
    cmdOpen->setCaption(QStringLiteral("打开光驱 ") + SelectedDriveLetter);
    cmdClose->setCaption(QStringLiteral("关闭光驱 ") + SelectedDriveLetter);
}

void CfrmMultCDdrives::cmdOpen_Click() { OpenCdDoor(SelectedDriveLetter); }

void CfrmMultCDdrives::cmdClose_Click() { CloseCdDoor(SelectedDriveLetter); }

// Opens every CD-ROM drive's door in drive order, or shows NoDriveText when there is none.
void CfrmMultCDdrives::Command1_Click()
{
    const auto letters = CDLETTERS();
    if (!letters) {
        core::ShowError(NoDriveText);
        return;
    }
    for (const QString& l : *letters) OpenCdDoor(l);
}

void CfrmMultCDdrives::Command2_Click()
{
    Hold hold(*this);
    if (const auto letters = CDLETTERS()) {
        for (const QString& l : *letters) {
            CloseCdDoor(l);
            // Reading the root once the door has closed.
            File1->setPath(l + QStringLiteral(":\\"));
            File1->Refresh();
        }
    } else {
        core::ShowError(NoDriveText);
    }
    // The window unloads whether the doors were closed or no drive was found. The call is skipped
    // if the window is already unloaded by this point.
    if (!isUnloaded()) Unload();
}

void CfrmMultCDdrives::Command3_Click()
{
    Hold hold(*this);
    // Unloads before calling slideIn on core::Place().
    Unload();
    core::Place().slideIn();
}
