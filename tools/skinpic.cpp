#include "tools/skinpic.h"
#include "core/mainwindowplace.h"
#include "core/mainwindowskin.h"
#include "core/settingkeys.h"
#include "platform/placetable.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QScreen>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

using namespace platform;

CSkinPic& SkinPic() { return LoadForm<CSkinPic>(); }

void LoadAndUnloadSkinPic()
{
    SkinPic();
    UnloadForm<CSkinPic>();
}

namespace {

struct Look {
    const char* caption;
    QColor top, bottom, line;  // the bar's gradient and the light line under its upper edge
};
const Look kLooks[] = {
    {"蓝色海洋", QColor(0x3A, 0x6E, 0xC8), QColor(0x17, 0x36, 0x78), QColor(0x5C, 0x8D, 0xE0)},
    {"橙色希望", QColor(0xEE, 0x84, 0x2A), QColor(0x9E, 0x44, 0x0A), QColor(0xFF, 0xB8, 0x78)},
    {"黄色梦想", QColor(0xDC, 0xAE, 0x18), QColor(0x8C, 0x64, 0x00), QColor(0xFF, 0xE0, 0x78)},
    {"灰色畅想", QColor(0x8E, 0x90, 0x98), QColor(0x44, 0x46, 0x4E), QColor(0xBE, 0xC0, 0xC8)},
};
constexpr int kLooksCount = 4;

// The title pictures, in pixels: a bar 35 high, its ends 25 wide, its middle 4.
constexpr int kBarHeight = 35;
constexpr int kPieceWidths[3] = {25, 4, 25};

// The window's design, in twips: a row a look, its option (at its own size,
// as wide as its caption) left of its three previews (the pictures' own
// sizes); the close button right of the previews, at the foot.
constexpr ControlPlace kPlaces[] = {
    {"Option1(0)", 420, 225},
    {"Image1", 1560, 120, 375, 525}, {"Image2", 1935, 120, 60, 525}, {"Image3", 1995, 120, 375, 525},
    {"Option1(1)", 420, 840},
    {"Image4", 1560, 735, 375, 525}, {"Image5", 1935, 735, 60, 525}, {"Image6", 1995, 735, 375, 525},
    {"Option1(2)", 420, 1455},
    {"Image7", 1560, 1350, 375, 525}, {"Image8", 1935, 1350, 60, 525}, {"Image9", 1995, 1350, 375, 525},
    {"Option1(3)", 420, 2070},
    {"Image10", 1560, 1965, 375, 525}, {"Image11", 1935, 1965, 60, 525}, {"Image12", 1995, 1965, 375, 525},
    {"Command1", 2475, 2265, 1080, 345},
};
constexpr int kWidth = 3675, kHeight = 2730;

} // namespace

QPixmap TitleSkinPicture(int look, int piece)
{
    const Look& l = kLooks[std::clamp(look, 0, kLooksCount - 1)];
    QPixmap p(kPieceWidths[std::clamp(piece, 0, 2)], kBarHeight);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, kBarHeight);
    grad.setColorAt(0, l.top);
    grad.setColorAt(1, l.bottom);
    g.fillRect(p.rect(), grad);
    g.setPen(l.line);
    g.drawLine(0, 7, p.width() - 1, 7);
    return p;
}

CSkinPic::CSkinPic()
{
    setObjectName(QStringLiteral("SkinPic"));
    setCaption(QStringLiteral("更改标题栏皮肤"));
    // A fixed dialog frame: no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(DesignSize(kWidth, kHeight));
    buildControls();
    PlaceControls(this, kPlaces);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void CSkinPic::buildControls()
{
    for (int i = 0; i < kLooksCount; ++i) {
        const QString caption = QString::fromUtf8(kLooks[i].caption);
        auto* option = new VbOptionButton(QStringLiteral("Option1(%1)").arg(i), caption, this);
        option->adjustSize();
        connect(option, &VbOptionButton::Click, this, [this, i] { Option1_Click(i); });
        Option1 << option;

        for (int piece = 0; piece < 3; ++piece) {
            auto* img = new VbImage(QStringLiteral("Image%1").arg(3 * i + piece + 1), this);
            img->setPicture(TitleSkinPicture(i, piece));
            img->unsetCursor();  // a preview, not a button
            img->setAccessibleName(caption);
            images_ << img;
        }
    }
    {
        // The design's choice, before the load: it stores and applies nothing.
        const QSignalBlocker quiet(Option1[0]);
        Option1[0]->setChecked(true);
    }

    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("关闭"), this);
    connect(Command1, &VbCommandButton::Click, this, &CSkinPic::Command1_Click);
}

VbImage* CSkinPic::Image(int n) const { return n >= 1 && n <= images_.size() ? images_[n - 1] : nullptr; }

std::optional<int> CSkinPic::StoredTitleSkin()
{
    const QString v = core::kTitleSkin.Read().trimmed();
    if (v.size() == 1 && v[0] >= u'0' && v[0] < QChar(u'0' + kLooksCount)) return v[0].unicode() - u'0';
    return std::nullopt;
}

void CSkinPic::Form_Load()
{
    setTopmost(true);
    if (const auto look = StoredTitleSkin()) Option1[*look]->setValue(true);
}

void CSkinPic::showEvent(QShowEvent* e)
{
    VbForm::showEvent(e);
    shown_ = true;
}

void CSkinPic::Form_Unload(int&)
{
    // The menu command put the main window above the screen; the start-up's
    // load and unload, never shown, leave the window where it is.
    if (shown_) core::Place().slideIn();
}

void CSkinPic::Option1_Click(int index)
{
    core::kTitleSkin.Save(QString::number(index));
    换标题皮肤();
}

void CSkinPic::换标题皮肤()
{
    const auto look = StoredTitleSkin();
    if (!look) return;
    core::Skin().setTitlePictures(Image(3 * *look + 1)->pixmap(), Image(3 * *look + 2)->pixmap(),
                                  Image(3 * *look + 3)->pixmap());
}

void CSkinPic::Command1_Click() { Unload(); }
