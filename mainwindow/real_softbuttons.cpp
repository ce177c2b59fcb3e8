// The soft buttons of the main window, controls of the control library
// created by ProgID through the class store: the repeat and continuous-play
// toggles (mirrors of the two play modes), the mixer button, the list switch,
// the side-panel pair, and the song-number keypad that plays item N when N is
// typed on its digit keys.
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/panelart.h"
#include "mainwindow/real.h"
#include "players/form_spectrum.h"
#include "softbtn/softbtnsite.h"

#include <QPointer>
#include <algorithm>

using namespace platform;
using core::PS;

namespace {

using panelart::Picture;

const QString kProgId = QStringLiteral("Vantrellis.SoftBtn");
constexpr int kPush = 1;
constexpr int kToggle = 2;
constexpr uint32_t kKeyBack = 0xC0C0A0;  // RGB(160, 192, 192) as &H00BBGGRR
constexpr uint32_t kKeyFore = 0xFFFFFF;

struct SoftDef {
    vhost::SoftBtnSite* CReal::*member;  // nullptr for the digit keys
    const char* name;
    int index;             // index in the control array, -1 for none
    int width, height;     // twips
    int style;
    bool value;            // design Value of a toggle
    bool picture;          // a picture face (else a caption on the keypad colours)
    Picture face;          // with a picture face
    const char* caption;   // without one: the caption of a keypad key
    const char* what;      // the button's accessible name and tooltip
    const char* english;   // its accessible name in English (the tooltip stays as designed)
};

const SoftDef kSoftButtons[] = {
    {&CReal::SoftBtn1, "SoftBtn1", -1, 360, 360, kToggle, false, true, Picture::Repeat, "", "循环播放这一首", "Repeat this item"},
    {&CReal::SoftBtn3, "SoftBtn3", -1, 360, 360, kToggle, false, true, Picture::Continuous, "", "设置为连续播放", "Continuous play"},
    {&CReal::SoftBtn5, "SoftBtn5", -1, 240, 270, kToggle, true, true, Picture::ListSwitch, "",
     "文件路径列表和文件名列表切换", "Show paths or names"},
    {&CReal::SoftBtn6, "SoftBtn6", -1, 300, 300, kToggle, true, true, Picture::Search, "", "硬盘多媒体文件搜索", "Search for media files"},
    {&CReal::SoftBtn7, "SoftBtn7", -1, 315, 315, kToggle, false, true, Picture::Info, "", "浏览多媒体文件信息", "Media file information"},
    {&CReal::SoftBtn9, "SoftBtn9", -1, 360, 360, kPush, false, true, Picture::Mixer, "", "音量/高低音...", "Volume and tone"},
    // The keypad's length key shows only its mask signs: it is named by what it sets.
    {&CReal::SoftBtn4, "SoftBtn4", -1, 540, 495, kPush, false, false, Picture::Mixer, "_ /+", "曲目号位数", "Track number digits"},
};

vhost::ControlDescription describe(const QString& name, int index, int width, int height)
{
    vhost::ControlDescription d;
    d.name = name;
    d.index = index;
    d.classId = kProgId;
    d.width = width;
    d.height = height;
    return d;
}

// Sets the common design properties: border 2, the style, the window's button cursor.
void setCommon(vhost::PropertyBag& bag, int style)
{
    bag.SetValue(QStringLiteral("BorderWidth"), vabi::Variant::I2(2));
    bag.SetValue(QStringLiteral("Style"), vabi::Variant::I4(style));
    bag.SetValue(QStringLiteral("MousePointer"), vabi::Variant::I2(99));
    auto icon = vhost::MakePicture(panelart::ButtonCursorImage(), QPoint(panelart::kCursorHotX, panelart::kCursorHotY));
    bag.SetValue(QStringLiteral("MouseIcon"), vabi::Variant::Object(icon.get()));
}

void setKeyFace(vhost::PropertyBag& bag, const QString& caption)
{
    bag.SetValue(QStringLiteral("Caption"), vabi::Variant::Text(caption.toStdU16String()));
    bag.SetValue(QStringLiteral("BackColor"), vabi::Variant::I4(static_cast<int32_t>(kKeyBack)));
    bag.SetValue(QStringLiteral("ForeColor"), vabi::Variant::I4(static_cast<int32_t>(kKeyFore)));
}

vhost::ControlDescription describe(const SoftDef& s)
{
    vhost::ControlDescription d = describe(QString::fromLatin1(s.name), s.index, s.width, s.height);
    setCommon(d.properties, s.style);
    if (s.style == kToggle) d.properties.SetValue(QStringLiteral("Value"), vabi::Variant::Bool(s.value));
    if (s.picture) {
        auto face = vhost::MakePicture(panelart::Draw(s.face).toImage());
        d.properties.SetValue(QStringLiteral("Picture"), vabi::Variant::Object(face.get()));
        d.properties.SetValue(QStringLiteral("Caption"), vabi::Variant::Text(u""));
    } else {
        setKeyFace(d.properties, QString::fromUtf8(s.caption));
    }
    return d;
}

// Digit key d of the keypad, SoftBtn2(d): 255 x 240 twips, caption d.
vhost::ControlDescription describeDigit(int d)
{
    vhost::ControlDescription desc = describe(QStringLiteral("SoftBtn2"), d, 255, 240);
    setCommon(desc.properties, kPush);
    setKeyFace(desc.properties, QString::number(d));
    return desc;
}

// A site holding the described control. A control that cannot be created
// (the library is not registered) leaves its site empty and hidden; the
// window works without it.
vhost::SoftBtnSite* makeSite(QWidget* parent, const vhost::ControlDescription& d, const char* what, bool tip,
                             QString* failure)
{
    auto* site = new vhost::SoftBtnSite(parent);
    site->setObjectName(d.index < 0 ? d.name : QStringLiteral("%1(%2)").arg(d.name).arg(d.index));
    site->setAccessibleName(QString::fromUtf8(what));
    if (tip) site->setToolTip(QString::fromUtf8(what));
    if (!site->Create(d)) {
        if (failure->isEmpty()) *failure = site->LastError();
        site->hide();
    }
    return site;
}

// "_" at position k (from 1) of the keypad display; a position past its end is no mask.
bool maskAt(const QString& c, int k) { return c.size() >= k && c[k - 1] == u'_'; }

struct KeypadResult {
    bool changed = false;   // the display shows `caption` now
    QString caption;
    bool pending = false;   // KeypadEntryPending afterwards
    bool complete = false;  // the number is whole: play it
};

// One digit typed on the display c of a number of `digits` digits. The
// display fills its mask from the left: "1 _+_", "12 _+", "123 _", "1234".
KeypadResult keypadStep(int digits, bool pending, const QString& c, int digit)
{
    const QString d = QString::number(digit);
    // The mask behind n typed digits when `left` more are to come.
    static const char* const tails[] = {"", " _", " _+", " _+_"};
    const auto tail = [](int left) { return QString::fromLatin1(tails[left]); };
    if (digits < 1 || digits > 4) return {false, c, pending, false};
    if (digits == 1) return {true, d, pending, true};
    if (!pending) return {true, d + tail(digits - 1), true, false};
    // Two digits: the second completes the number, whatever the display shows.
    if (digits == 2) return {true, c.left(1) + d, false, true};
    // More: the first open place of the mask (char 3, 4, 5) takes the digit.
    for (int k = 3; k <= digits + 1; ++k) {
        if (!maskAt(c, k)) continue;
        const int typed = k - 2;
        const int left = digits - typed - 1;
        return {true, c.left(typed) + d + tail(left), left > 0, left == 0};
    }
    return {false, c, pending, false};  // the display holds no open place: nothing changes
}

} // namespace

void CReal::nameSoftButtons(bool english)
{
    for (const SoftDef& s : kSoftButtons)
        if (vhost::SoftBtnSite* site = this->*(s.member))
            site->setAccessibleName(QString::fromUtf8(english ? s.english : s.what));
}

void CReal::buildSoftButtons()
{
    QString failure;  // the first failure; the others are alike
    for (const SoftDef& s : kSoftButtons) this->*(s.member) = makeSite(this, describe(s), s.what, s.picture, &failure);
    for (int i = 0; i < 10; ++i) {
        const QByteArray digit = QByteArray::number(i);
        SoftBtn2 << makeSite(this, describeDigit(i), digit.constData(), false, &failure);
    }
    if (!failure.isEmpty()) qWarning("the main window's soft buttons are missing: %s", qPrintable(failure));

    connect(SoftBtn1, &vhost::SoftBtnSite::Click, this, &CReal::SoftBtn1_Click);
    connect(SoftBtn3, &vhost::SoftBtnSite::Click, this, &CReal::SoftBtn3_Click);
    connect(SoftBtn4, &vhost::SoftBtnSite::Click, this, &CReal::SoftBtn4_Click);
    connect(SoftBtn5, &vhost::SoftBtnSite::Click, this, &CReal::SoftBtn5_Click);
    connect(SoftBtn6, &vhost::SoftBtnSite::Click, this, &CReal::SoftBtn6_Click);
    connect(SoftBtn7, &vhost::SoftBtnSite::Click, this, &CReal::SoftBtn7_Click);
    connect(SoftBtn9, &vhost::SoftBtnSite::Click, this, &CReal::SoftBtn9_Click);
    for (int i = 0; i < 10; ++i)
        connect(SoftBtn2[i], &vhost::SoftBtnSite::Click, this, [this, i] { SoftBtn2_Click(i); });
    // MouseMove comes with its arguments by reference, inside the control's call.
    const auto move = [this](vhost::SoftBtnSite* b, void (CReal::*handler)(short, short, float, float)) {
        connect(b, &vhost::SoftBtnSite::MouseMove, this,
                [this, handler](short& button, short& shift, float& x, float& y) { (this->*handler)(button, shift, x, y); },
                Qt::DirectConnection);
    };
    move(SoftBtn1, &CReal::SoftBtn1_MouseMove);
    move(SoftBtn5, &CReal::SoftBtn5_MouseMove);
    move(SoftBtn6, &CReal::SoftBtn6_MouseMove);
    move(SoftBtn7, &CReal::SoftBtn7_MouseMove);

    // As designed, the search panel is the side panel in front.
    Frame2->setVisible(false);
}

// ---------------------------------------------------------------- play modes and hover texts

void CReal::SoftBtn1_Click() { Menu_RePlay_Click(); }
void CReal::SoftBtn3_Click() { Menu_连续播放_Click(); }

void CReal::SoftBtn1_MouseMove(short, short, float, float)
{
    ShowStatus(QStringLiteral("循环播放状态:") +
               (PS().RepeatCurrentItem ? QStringLiteral("True") : QStringLiteral("False")));
}

void CReal::SoftBtn5_MouseMove(short, short, float, float)
{
    ShowStatus(QStringLiteral("文件路径列表和文件名列表切换"));
}

void CReal::SoftBtn6_MouseMove(short, short, float, float) { ShowStatus(QStringLiteral("硬盘多媒体文件搜索")); }
void CReal::SoftBtn7_MouseMove(short, short, float, float) { ShowStatus(QStringLiteral("浏览多媒体文件信息")); }

// ---------------------------------------------------------------- lists and panels

void CReal::SoftBtn5_Click()
{
    // The list that comes on screen takes the other one's selection.
    const bool names = SoftBtn5->Value();
    VbListBox* from = names ? List1 : List3;
    VbListBox* to = names ? List3 : List1;
    const int n = std::min(from->ListCount(), to->ListCount());
    for (int i = 0; i < n; ++i) {
        const bool on = from->Selected(i);
        if (to->Selected(i) != on) to->setSelected(i, on);
    }
    from->setVisible(false);
    to->setVisible(true);
}

void CReal::SoftBtn6_Click()
{
    SoftBtn6->setValue(true);
    SoftBtn7->setValue(false);
    Frame2->setVisible(false);
    Frame4->setVisible(true);
    Command7->setVisible(true);
    Command8->setVisible(true);
}

void CReal::SoftBtn7_Click()
{
    Command7->setVisible(false);
    Command8->setVisible(false);
    SoftBtn7->setValue(true);
    SoftBtn6->setValue(false);
    Frame4->setVisible(false);
    Frame2->setVisible(true);
}

void CReal::SoftBtn9_Click()
{
    // The mixer panel takes the window's place; it brings the window back
    // when it closes.
    setTop(-Height());
    CForm_Spectrum& mixer = Form_Spectrum();
    mixer.Show();
    mixer.Timer1->setEnabled(true);
}

// ---------------------------------------------------------------- keypad

void CReal::SoftBtn4_Click()
{
    KeypadDigits += 1;
    if (KeypadDigits > 4) KeypadDigits = 1;
    static const char* const masks[] = {"_", "_+", "_+_", "_+_+"};
    Label_SongNum->setCaption(QString::fromLatin1(masks[KeypadDigits - 1]));
    KeypadEntryPending = false;
}

void CReal::SoftBtn2_Click(int index)
{
    QPointer<CReal> self(this);
    const KeypadResult k = keypadStep(KeypadDigits, KeypadEntryPending, Label_SongNum->Caption(), index);
    if (k.changed) Label_SongNum->setCaption(k.caption);
    KeypadEntryPending = k.pending;
    if (k.complete) {
        const int n = k.caption.toInt();
        if (n > PS().ItemCount) {
            ShowStatus(QStringLiteral("数字无效,请重新输入"));
        } else {
            PS().CurrentIndex = n;
            core::PlayCurrentItem();
            if (!self || isUnloaded()) return;
        }
    }
    播放状态判断();
}

bool CReal::MouseExitPic(QWidget* control, double x, double y)
{
    if (x < 0 || y < 0 || x > control->width() || y > control->height()) {
        control->releaseMouse();
        return true;
    }
    control->grabMouse();
    return false;
}
