#include "tools/skinmake.h"
#include "core/mainwindowplace.h"
#include "core/mainwindowskin.h"
#include "core/statusline.h"
#include "platform/events.h"
#include "platform/imagefile.h"
#include "platform/progfolder.h"
#include "platform/vb.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QToolTip>
#include <algorithm>

using namespace platform;

CSkinMake& SkinMake() { return LoadForm<CSkinMake>(); }

namespace {

const QString kCaption = QStringLiteral("奎维拉－定制皮肤");
const QString kFaceText = QStringLiteral("定制按钮表面");
const QString kSaveFailed = QStringLiteral("无法保存皮肤文件：");
const QString kNotAPicture = QStringLiteral("无法作为图片打开：");

// The dialog's controls at their design places, in twips: left, top, width, height.
struct Place {
    const char* name;
    int left, top, width, height;
};
const Place kPlaces[] = {
    {"Drive1", 30, 30, 2400, 300},      {"Dir1", 30, 390, 2400, 1770},
    {"File1", 30, 2190, 2400, 3510},    {"ProgressBar1", 30, 6135, 2400, 165},
    {"Command1", 345, 6300, 1500, 300}, {"Picture4", 360, 6675, 1470, 540},
    {"Command3", 345, 7275, 1500, 300}, {"Command2", 338, 7620, 1515, 285},
    {"Picture2", 2580, 45, 4860, 3735}, {"Picture1", 2595, 3900, 2070, 1815},
    {"Picture3", 4575, 3915, 2685, 1320},
};
constexpr int kClientWidthTw = 10650, kClientHeightTw = 8310;
constexpr int kCanvasGapTw = 50;       // between the file list and the canvas
constexpr int kCanvasBottomTw = 400;   // left free under the canvas
constexpr int kCoveringLeftTw = 10;    // the canvas's left while it covers the lists
constexpr int kSkinWidthTw = 10485, kSkinHeightTw = 6000;

QScreen* screenAt(const QPoint& p)
{
    if (QScreen* s = QGuiApplication::screenAt(p)) return s;
    return QGuiApplication::primaryScreen();
}

// The screen rectangle at global (x, y), as the screen shows it now.
QPixmap grabScreen(const QPoint& topLeft, const QSize& size)
{
    QScreen* s = screenAt(topLeft);
    if (!s) return {};
    const QPoint local = topLeft - s->geometry().topLeft();
    return s->grabWindow(0, local.x(), local.y(), size.width(), size.height());
}

} // namespace

// ---------------------------------------------------------------- building

CSkinMake::CSkinMake()
{
    setObjectName(QStringLiteral("SkinMake"));
    setCaption(kCaption);
    buildControls();
    resize(vb::TwipsToPixels(kClientWidthTw), vb::TwipsToPixels(kClientHeightTw));
    // The file lists and buttons stay whole; only the canvas gives way.
    setMinimumSize(File1->x() + File1->width() + vb::TwipsToPixels(kCanvasGapTw) + 100,
                   Command2->y() + Command2->height() + 4);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

QSize CSkinMake::SkinSize() { return {vb::TwipsToPixels(kSkinWidthTw), vb::TwipsToPixels(kSkinHeightTw)}; }

QPixmap CSkinMake::DesignTilePicture()
{
    // A quiet blue ground with a soft light in the middle and a note on it;
    // its edges are the plain ground, so tiles meet without a seam.
    QPixmap p(134, 117);
    const QColor ground(0xD6, 0xE2, 0xF3);
    p.fill(ground);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QRadialGradient light(67, 58, 52);
    light.setColorAt(0, QColor(0xF4, 0xF8, 0xFE));
    light.setColorAt(1, ground);
    g.setPen(Qt::NoPen);
    g.setBrush(light);
    g.drawEllipse(QPointF(67, 58), 52, 52);
    QFont f = g.font();
    f.setPixelSize(40);
    g.setFont(f);
    g.setPen(QColor(0x8F, 0xAE, 0xDB));
    g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("♪"));
    return p;
}

void CSkinMake::buildControls()
{
    Drive1 = new VbDriveListBox(QStringLiteral("Drive1"), this);
    Drive1->setAccessibleName(QStringLiteral("驱动器"));
    Dir1 = new VbDirListBox(QStringLiteral("Dir1"), this);
    Dir1->setAccessibleName(QStringLiteral("文件夹"));
    File1 = new VbFileListBox(QStringLiteral("File1"), this);
    File1->setAccessibleName(QStringLiteral("图片"));
    File1->setPattern(QStringLiteral("*.jpeg;*.gif;*.jpg;*.bmp"));
    ProgressBar1 = new VbProgressBar(QStringLiteral("ProgressBar1"), this);
    ProgressBar1->setAccessibleName(QStringLiteral("平铺进度"));
    ProgressBar1->setTextVisible(false);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("选作面板皮肤"), this);
    Picture4 = new VbPictureBox(QStringLiteral("Picture4"), this);
    Picture4->setToolTipText(QStringLiteral("点击后，寻找合适的图片，作按钮皮肤"));
    Picture4->setAccessibleName(kFaceText);
    Picture4->setFocusPolicy(Qt::ClickFocus);
    Command3 = new VbCommandButton(QStringLiteral("Command3"), QStringLiteral("选作按钮皮肤"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("关闭"), this);
    Picture2 = new VbPictureBox(QStringLiteral("Picture2"), this);
    Picture2->setToolTipText(QStringLiteral("如果选中按钮皮肤，请点击固定图片！"));
    Picture2->setAccessibleName(QStringLiteral("皮肤画布"));
    Picture2->setFocusPolicy(Qt::ClickFocus);
    Picture2->setMouseTracking(true);
    Picture2->installEventFilter(this);
    Picture1 = new VbPictureBox(QStringLiteral("Picture1"), this);
    Picture1->hide();
    Picture3 = new VbPictureBox(QStringLiteral("Picture3"), this);
    Picture3->hide();

    for (const Place& p : kPlaces) {
        auto* w = findChild<QWidget*>(QString::fromLatin1(p.name));
        // A control keeps at least the height its text needs.
        const int h = std::max(vb::TwipsToPixels(p.height), qobject_cast<VbCommandButton*>(w) ? w->minimumSizeHint().height() : 0);
        w->setGeometry(vb::TwipsToPixels(p.left), vb::TwipsToPixels(p.top), vb::TwipsToPixels(p.width), h);
    }
    // The box sizes itself to its picture.
    const QPixmap tile = DesignTilePicture();
    Picture1->resize(tile.size());
    Picture1->setPicture(tile);

    connect(Drive1, &VbDriveListBox::Change, this, &CSkinMake::Drive1_Change);
    connect(Dir1, &VbDirListBox::Change, this, &CSkinMake::Dir1_Change);
    connect(File1, &VbFileListBox::Click, this, &CSkinMake::File1_Click);
    connect(Picture4, &VbPictureBox::Click, this, &CSkinMake::Picture4_Click);
    connect(Picture2, &VbPictureBox::Click, this, &CSkinMake::Picture2_Click);
    connect(Command1, &VbCommandButton::Click, this, &CSkinMake::Command1_Click);
    connect(Command3, &VbCommandButton::Click, this, &CSkinMake::Command3_Click);
    connect(Command2, &VbCommandButton::Click, this, &CSkinMake::Command2_Click);
}

// ---------------------------------------------------------------- opening and closing

void CSkinMake::Form_Load()
{
    setTopmost(true);
    setWindowIcon(core::Place().icon());
    TileWidth = Picture1->width();
    TileHeight = Picture1->height();
    Show();
    DoEvents();
    if (isUnloaded()) return;

    // The face box's own caption, centred.
    QPixmap text(Picture4->size());
    text.fill(Qt::transparent);
    QPainter g(&text);
    const QRect bounds = g.fontMetrics().boundingRect(kFaceText);
    g.setPen(palette().color(QPalette::WindowText));
    g.drawText(Picture4->width() / 2 - bounds.width() / 2,
               Picture4->height() / 2 - bounds.height() / 2 + g.fontMetrics().ascent(), kFaceText);
    g.end();
    Picture4->PaintPicture(text, 0, 0);

    // The folder list opens where it stands; the drive and the files follow it.
    Drive1->setDrive(Dir1->Path());
    File1->setPath(Dir1->Path());
}

void CSkinMake::Form_Unload(int&)
{
    core::Place().slideIn();
}

void CSkinMake::Command2_Click() { Unload(); }

// ---------------------------------------------------------------- canvas

void CSkinMake::resizeEvent(QResizeEvent* e)
{
    VbForm::resizeEvent(e);
    Form_Resize();
}

void CSkinMake::Form_Resize()
{
    if (WindowState() == 1 || !Picture2) return;
    const int left = canvasCoversLists_ ? vb::TwipsToPixels(kCoveringLeftTw)
                                        : File1->x() + File1->width() + vb::TwipsToPixels(kCanvasGapTw);
    // A dialog too low for the canvas leaves it empty rather than negative.
    const int height = std::max(0, vb::TwipsToPixels(Height() - kCanvasBottomTw));
    // The canvas reaches past the right edge, as wide as the whole dialog.
    Picture2->setGeometry(left, 0, width(), height);
    PaintBack();
}

void CSkinMake::PaintBack()
{
    // The canvas as large as the box, also when it was sized while hidden.
    Picture2->Cls();
    const int w = Picture2->width();
    ProgressBar1->setValue(0);
    ProgressBar1->setMax(w / 10.0);
    const QPixmap tile = Picture1->Picture();
    if (!tile.isNull() && TileWidth > 0 && TileHeight > 0) {
        // One column of tiles, drawn whole at each step across.
        const int h = Picture2->height();
        QPixmap column(TileWidth, h + TileHeight);
        column.fill(Qt::transparent);
        QPainter g(&column);
        for (int y = 0; y <= h; y += TileHeight) g.drawPixmap(0, y, tile);
        g.end();
        for (int x = 0; x <= w; x += TileWidth) {
            ProgressBar1->setValue(x / 10.0);
            Picture2->PaintPicture(column, x, 0);
        }
    }
    ProgressBar1->setValue(ProgressBar1->Max());
}

void CSkinMake::Drive1_Change()
{
    // A drive that cannot be read leaves the folder list where it was.
    Dir1->setPath(Drive1->Drive());
}

void CSkinMake::Dir1_Change() { File1->setPath(Dir1->Path()); }

void CSkinMake::File1_Click()
{
    QString folder = File1->Path();
    if (!folder.endsWith(u'/')) folder += u'/';
    const QString path = folder + File1->FileName();
    setCaption(path);
    QPixmap picture;
    if (!picture.load(path) || picture.isNull()) {
        // Not a picture: the canvas keeps the tile it has.
        setCaption(kNotAPicture + path);
        return;
    }
    Picture1->resize(picture.size());
    Picture1->setPicture(picture);
    TileWidth = picture.width();
    TileHeight = picture.height();
    PaintBack();
}

// ---------------------------------------------------------------- the button face

void CSkinMake::Picture4_Click() { PickingButtonFace = true; }

void CSkinMake::Picture2_Click()
{
    if (PickingButtonFace) PickingButtonFace = false;  // the face last copied stays in the box
}

void CSkinMake::Picture2_MouseMove()
{
    if (PickingButtonFace) PickButtonFace();
}

bool CSkinMake::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Picture2 && e->type() == QEvent::MouseMove) Picture2_MouseMove();
    return VbForm::eventFilter(watched, e);
}

void CSkinMake::PickButtonFace()
{
    CursorPoint = QCursor::pos();
    QScreen* screen = screenAt(CursorPoint);
    if (!screen) return;
    const QRect s = screen->geometry();
    const int w = Picture4->width(), h = Picture4->height();
    // Centred on the pointer, kept inside the screen: near the left or top
    // edge the corner is the screen's, near the right or bottom edge the box
    // ends at the screen's edge.
    const auto source = [](int p, int low, int size, int extent) {
        if (p < low + 5) return low;
        const int centred = static_cast<int>(vb::RoundHalfEven(p - size / 2.0));
        return std::clamp(centred, low, std::max(low, low + extent - size));
    };
    const int x = source(CursorPoint.x(), s.x(), w, s.width());
    const int y = source(CursorPoint.y(), s.y(), h, s.height());
    setCaption(QStringLiteral("%1 * %2").arg(x).arg(y));
    const QPixmap copy = grabScreen(QPoint(x, y), QSize(w, h));
    if (!copy.isNull()) Picture4->PaintPicture(copy, 0, 0);
}

// ---------------------------------------------------------------- saving

bool CSkinMake::SaveBitmap(const QImage& image, const QString& path)
{
    return SaveImageAtomic(image.convertToFormat(QImage::Format_RGB32), path);
}

bool CSkinMake::grabInto(QWidget* source, const QSize& size, const QString& path)
{
    Picture3->resize(size);
    Picture3->Cls();
    source->setFocus();
    QToolTip::hideText();  // a tip over the place would be grabbed with it
    const QPixmap shot = grabScreen(source->mapToGlobal(QPoint(0, 0)), size);
    DoEvents();
    if (shot.isNull() || isUnloaded()) return false;
    Picture3->PaintPicture(shot, 0, 0);
    return SaveBitmap(Picture3->Image().copy(QRect(QPoint(0, 0), size)), path);
}

bool CSkinMake::CapScrSkin(const QString& path) { return grabInto(Picture2, SkinSize(), path); }

bool CSkinMake::CapScrButtonSkin(const QString& path) { return grabInto(Picture4, Picture4->size(), path); }

void CSkinMake::reportFailedSave(const QString& path)
{
    setCaption(kSaveFailed + path);
    core::Status().show(kSaveFailed + path);
}

void CSkinMake::Command1_Click()
{
    Hold hold(*this);
    core::Place().moveAboveScreen();
    // The canvas covers the lists for the grab, in whatever size the dialog takes.
    canvasCoversLists_ = true;
    setWindowStateVb(2);
    Form_Resize();
    Picture2->raise();
    repaint();
    DoEvents();
    if (isUnloaded()) return;
    const QString path = ProgramFile(QStringLiteral("Skin.bmp"));
    QPixmap skin;
    if (!CapScrSkin(path) || !skin.load(path)) {
        if (isUnloaded()) return;
        canvasCoversLists_ = false;
        setWindowStateVb(0);
        Form_Resize();
        reportFailedSave(path);
        return;
    }
    core::Skin().setBackground(skin);
    Unload();
}

void CSkinMake::Command3_Click()
{
    Hold hold(*this);
    core::Place().moveAboveScreen();
    repaint();
    DoEvents();
    if (isUnloaded()) return;
    const QString path = ProgramFile(QStringLiteral("ButtonSkin.bmp"));
    if (!CapScrButtonSkin(path) || core::Skin().setButtonFace(path) != 0) {
        if (!isUnloaded()) reportFailedSave(path);
        return;
    }
    Unload();
}
