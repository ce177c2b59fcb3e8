// The menu bar of the borderless window: five labels along the top edge,
// each opening one of the five popup menus, with a red caption while the
// pointer is over them and a thin frame (raised on hover, sunken while
// pressed or open). The frame is the window's one set of four lines, shared
// with the panel buttons.
#include "mainwindow/real.h"
#include "platform/vbline.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <cmath>

using namespace platform;

namespace {

// Caption colour of the label under the pointer. menuLabelMove sets it, and only MenuBackColor
// puts it back to vbButtonText.
constexpr long kHighlight = 255;   // red
// The two frame colours, with kLight. drawBevelLines gives the top and left lines the light one
// and the bottom and right lines the dark one for a raised frame, and swaps them for a sunken one.
constexpr long kDark = 0x636363;
constexpr long kLight = 0xC0C0C0;
// Used by 调整面板菜单位置: a label 60 pixels wide at x = 10 puts the next label at x = 90.
constexpr int kGap = 20;           // pixels between two labels

// Packs the bar again whenever the window changes size.
class MenuBarResizeFilter : public QObject {
public:
    // The window is both the filter's QObject parent, so the filter is deleted with it, and the
    // one object the filter watches.
    explicit MenuBarResizeFilter(CReal* r) : QObject(r), r_(r) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == r_ && e->type() == QEvent::Resize) r_->调整面板菜单位置();
        // The filter sees the resize before the window does, so the labels are repacked first.
        // Returning false still lets the window handle the resize itself.
        return false;
    }

private:
    CReal* r_;
};

} // namespace

// Creates the five labels, then the four shared frame lines, then the signal wiring. The wires
// table copies Label4 .. Label9 when it is built, so it must come after the loop that fills those
// fields.
void CReal::buildMenuBar()
{
    // Their places are the window's (real_layout.cpp); Label6 .. Label9 are
    // packed after Label4.
    struct Def {
        // Pointer to the CReal field that receives the new label, so one loop can fill five
        // different fields.
        VbLabel* CReal::*member;
        const char* name;
        const char* caption;
        long foreColor;
    };
    // Label9 alone starts with a fixed colour. MenuBackColor later sets all five to vbButtonText.
    static const Def defs[] = {
        {&CReal::Label4, "Label4", "加载点歌单", vbButtonText},
        {&CReal::Label6, "Label6", "编辑点歌单", vbButtonText},
        {&CReal::Label7, "Label7", "播放", vbButtonText},
        {&CReal::Label8, "Label8", "网络", vbButtonText},
        {&CReal::Label9, "Label9", "选项", 0x000000},
    };
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    for (const Def& d : defs) {
        auto* l = new VbLabel(QString::fromLatin1(d.name), this);
        l->setFont(font);
        l->setAutoSize(true);  // sized to the caption, in either language
        l->setCaption(QString::fromUtf8(d.caption));
        l->setForeColor(d.foreColor);
        l->raise();
        this->*(d.member) = l;
    }

    // drawBevelLines uses Lines(0) and Lines(2) as the top and left edges, so they start light,
    // and Lines(1) and Lines(3) as the bottom and right edges, so they start dark. All four stay
    // hidden until a frame is drawn.
    for (int i = 0; i < 4; ++i) {
        auto* line = new VbLine(QStringLiteral("Lines(%1)").arg(i), this);
        line->setBorderColor((i == 0 || i == 2) ? kLight : kDark);
        line->setVisibleVb(false);
        Lines << line;
    }

    struct Wire {
        VbLabel* label;
        void (CReal::*click)();
        void (CReal::*down)(int, int, double, double);
        void (CReal::*move)(int, int, double, double);
        void (CReal::*up)(int, int, double, double);
    };
    const Wire wires[] = {
        {Label4, &CReal::Label4_Click, &CReal::Label4_MouseDown, &CReal::Label4_MouseMove, &CReal::Label4_MouseUp},
        {Label6, &CReal::Label6_Click, &CReal::Label6_MouseDown, &CReal::Label6_MouseMove, &CReal::Label6_MouseUp},
        {Label7, &CReal::Label7_Click, &CReal::Label7_MouseDown, &CReal::Label7_MouseMove, &CReal::Label7_MouseUp},
        {Label8, &CReal::Label8_Click, &CReal::Label8_MouseDown, &CReal::Label8_MouseMove, &CReal::Label8_MouseUp},
        {Label9, &CReal::Label9_Click, &CReal::Label9_MouseDown, &CReal::Label9_MouseMove, &CReal::Label9_MouseUp},
    };
    for (const Wire& w : wires) {
        connect(w.label, &VbLabel::Click, this, w.click);
        connect(w.label, &VbLabel::MouseDown, this, w.down);
        connect(w.label, &VbLabel::MouseMove, this, w.move);
        connect(w.label, &VbLabel::MouseUp, this, w.up);
    }
    installEventFilter(new MenuBarResizeFilter(this));
}

// ---------------------------------------------------------------- the frame

void CReal::ShowBorder(QWidget* control, bool pressed)
{
    // Frame around the control's geometry. For x = 10, y = 5, width 60 and height 15 it runs from
    // (6, 3) to (72, 20): four pixels out on the left, two on the right and top, and level with
    // the bottom edge.
    const QRect g = control->geometry();
    const double left = g.x() - 4;
    const double right = g.x() + g.width() + 2;
    const double top = g.y() - 2;
    const double bottom = std::nearbyint(static_cast<double>(g.y() + g.height()));
    drawBevelLines(left, top, right, bottom, pressed);
}

// Index 0 is the top line, 1 the bottom, 2 the left and 3 the right. Every call recolours, moves
// and shows all four, so only one frame is ever on screen and it jumps to whichever control asked
// last.
void CReal::drawBevelLines(double left, double top, double right, double bottom, bool pressed)
{
    Lines[0]->setBorderColor(pressed ? kDark : kLight);
    Lines[1]->setBorderColor(pressed ? kLight : kDark);
    Lines[2]->setBorderColor(pressed ? kDark : kLight);
    Lines[3]->setBorderColor(pressed ? kLight : kDark);
    Lines[0]->setPoints(left, top, right, top);
    Lines[1]->setPoints(left, bottom, right, bottom);
    Lines[2]->setPoints(left, top, left, bottom);
    Lines[3]->setPoints(right, top, right, bottom);
    for (VbLine* l : Lines) l->setVisibleVb(true);
}

// Besides hiding the lines, this puts back the raised colours that buildMenuBar gave them.
void CReal::HideBorder()
{
    for (VbLine* l : Lines) l->setVisibleVb(false);
    Lines[0]->setBorderColor(kLight);
    Lines[2]->setBorderColor(kLight);
    Lines[1]->setBorderColor(kDark);
    Lines[3]->setBorderColor(kDark);
}

// Ends a hover or a popup: every caption goes back to vbButtonText, Label9's included, and the
// frame is hidden.
void CReal::MenuBackColor()
{
    for (VbLabel* l : {Label4, Label6, Label7, Label8, Label9}) l->setForeColor(vbButtonText);
    HideBorder();
}

// Label4 keeps its place. The labels after it are moved left to right so that each one reads its
// left neighbour's new position, and only their x changes.
void CReal::调整面板菜单位置()
{
    VbLabel* const row[] = {Label4, Label6, Label7, Label8, Label9};
    for (int i = 1; i < 5; ++i) {
        VbLabel* prev = row[i - 1];
        row[i]->move(prev->x() + prev->width() + kGap, row[i]->y());
    }
}

// ---------------------------------------------------------------- the labels

void CReal::menuLabelMove(VbLabel* label)
{
    // Each move over a label turns its caption red and draws the raised frame. Nothing here undoes
    // the red when the pointer leaves; only MenuBackColor does.
    label->setForeColor(kHighlight);
    ShowBorder(label, false);
}

// The frame is sunken while the popup is up. Once PopupAt returns, the captions and frame are
// reset, unless the window has been unloaded by then; in that case none of them is touched.
void CReal::menuLabelClick(VbLabel* label, VbMenu* menu)
{
    ShowBorder(label, true);
    Hold hold(*this);  // the command chosen may be the exit
    menu->PopupAt(QCursor::pos());
    if (isUnloaded()) return;
    MenuBackColor();
}

// Each label opens the popup whose top caption it shows: Label4 opens Menu2, Label6 Menu1, Label7
// Menu5, Label8 Menu4 and Label9 Menu3.
void CReal::Label4_Click() { menuLabelClick(Label4, Menu2); }
void CReal::Label6_Click() { menuLabelClick(Label6, Menu1); }
void CReal::Label7_Click() { menuLabelClick(Label7, Menu5); }
void CReal::Label8_Click() { menuLabelClick(Label8, Menu4); }
void CReal::Label9_Click() { menuLabelClick(Label9, Menu3); }

// The mouse handlers look at neither the button nor the position.
void CReal::Label4_MouseDown(int, int, double, double) { ShowBorder(Label4, true); }
void CReal::Label6_MouseDown(int, int, double, double) { ShowBorder(Label6, true); }
void CReal::Label7_MouseDown(int, int, double, double) { ShowBorder(Label7, true); }
void CReal::Label8_MouseDown(int, int, double, double) { ShowBorder(Label8, true); }
void CReal::Label9_MouseDown(int, int, double, double) { ShowBorder(Label9, true); }
void CReal::Label4_MouseMove(int, int, double, double) { menuLabelMove(Label4); }
void CReal::Label6_MouseMove(int, int, double, double) { menuLabelMove(Label6); }
void CReal::Label7_MouseMove(int, int, double, double) { menuLabelMove(Label7); }
void CReal::Label8_MouseMove(int, int, double, double) { menuLabelMove(Label8); }
void CReal::Label9_MouseMove(int, int, double, double) { menuLabelMove(Label9); }
// Releasing the button shows the raised frame again in place of the sunken one.
void CReal::Label4_MouseUp(int, int, double, double) { ShowBorder(Label4, false); }
void CReal::Label6_MouseUp(int, int, double, double) { ShowBorder(Label6, false); }
void CReal::Label7_MouseUp(int, int, double, double) { ShowBorder(Label7, false); }
void CReal::Label8_MouseUp(int, int, double, double) { ShowBorder(Label8, false); }
void CReal::Label9_MouseUp(int, int, double, double) { ShowBorder(Label9, false); }
