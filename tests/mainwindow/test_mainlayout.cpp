// The main window's layout in each of its sizes and in both languages:
// every control stands whole inside the window, none that takes input
// overlaps another, each is at least one text line high, its caption fits
// its width, and each that can be operated has a name.
#include "tests/mainwindow/mainwindow_fixture.h"

#include "core/language.h"
#include "core/playpanel.h"
#include "core/settingkeys.h"
#include "platform/vb.h"
#include "platform/vbline.h"
#include "players/cpvslider.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

struct PanelCase {
    const char* name;
    bool right, lower;
    int width, height;  // twips, as ResizeRealForm sets them
    bool lowerShown, rightShown;
    bool information = false;  // the file information in front of the search panel
    // What the time labels show, as a player sets them (none: "00:00:00").
    const char* position = nullptr;
    const char* length = nullptr;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

const PanelCase kPanelCases[] = {
    {"BothClosed", false, false, 6800, 3000, false, false},
    {"LowerOpen", false, true, 6800, 5900, true, false},
    {"BothOpen", true, true, 10320, 5900, true, true},
    {"BothOpenWithTheFileInformation", true, true, 10320, 5900, true, true, true},
    // The right panel shows only with the lower one.
    {"RightFlagAlone", true, false, 6800, 3000, false, false},
    // An audio CD: track, minutes and seconds.
    {"PlayingACd", false, false, 6800, 3000, false, false, false, "12| 48:08", "99| 79:59"},
};

// The title and the edges: handles of the window, which the controls may touch.
bool isChrome(const QString& n)
{
    if (n == QLatin1String("imgTitleHelp")) return false;
    return n.startsWith(QLatin1String("imgTitle")) || n.startsWith(QLatin1String("imgWindow")) ||
           n == QLatin1String("lblTitle");
}

bool isContainer(const QString& n)
{
    return n == QLatin1String("LowerPanel") || n == QLatin1String("RightPanel") || n == QLatin1String("Frame1") ||
           n == QLatin1String("Frame2") || n == QLatin1String("Frame4");
}

bool operable(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const players::cpvSlider*>(w) || qobject_cast<const VbImage*>(w) ||
           qobject_cast<const VbPictureBox*>(w) || qobject_cast<const vhost::SoftBtnSite*>(w);
}

// What one text line of the control's font needs: the line, and the frame
// around it on boxes, buttons and combo boxes.
int naturalHeight(const QWidget* w)
{
    const int line = w->fontMetrics().height();
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractButton*>(w))
        return line + 4;
    if (qobject_cast<const players::cpvSlider*>(w)) return 10;
    if (qobject_cast<const QLabel*>(w) && !qobject_cast<const VbImage*>(w)) return line;
    return 1;
}

// The width a one-line caption needs inside the control: buttons keep their frame.
int naturalWidth(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w); l && !qobject_cast<const VbImage*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) return 1;
        return l->fontMetrics().horizontalAdvance(l->text()) + l->width() - l->contentsRect().width();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&')) + 6;
    return 1;
}

// The name assistive tools read out (a tooltip is only its description).
// A combo box here reads out its value unless it has a name of its own.
QString accessibleName(QWidget* w)
{
    if (qobject_cast<QComboBox*>(w) && !w->accessibleName().isEmpty()) return w->accessibleName();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// A name says something when it holds a word or a number, not only signs.
bool saysSomething(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

enum class Language { Chinese, English };

class MainLayoutTest : public MainWindowWithSoftButtons,
                       public ::testing::WithParamInterface<std::tuple<PanelCase, Language>> {
protected:
    // The language the user chooses in the options menu, from the shipped file.
    void choose(Language language)
    {
        core::SetUpLanguageFile();
        testenv::Choose(language == Language::English ? r.Menu_English : r.Menu_Chinese);
        ASSERT_EQ(core::kEnglish.IsOn(), language == Language::English);
    }
    // The window's own controls: named, not Qt's inner parts, shown in the window.
    QList<QWidget*> controls()
    {
        QList<QWidget*> out;
        for (QWidget* w : r.findChildren<QWidget*>()) {
            const QString n = w->objectName();
            if (n.isEmpty() || n.startsWith(QLatin1String("qt_")) || !w->isVisibleTo(&r) || w->isWindow()) continue;
            if (qobject_cast<VbLine*>(w)) continue;  // the hover frame: the mouse goes through it
            if (w->parentWidget() != &r && w->parentWidget()->objectName().isEmpty()) continue;  // inside a control
            if (auto* site = qobject_cast<vhost::SoftBtnSite*>(w->parentWidget()); site) continue;
            out << w;
        }
        return out;
    }
    static QRect inWindow(QWidget* w, QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }
};

TEST_P(MainLayoutTest, EveryControlIsWholeUsableAndNamed)
{
    const auto& [c, language] = GetParam();
    choose(language);
    r.show();
    panels(c.right, c.lower);
    click(c.information ? r.SoftBtn7 : r.SoftBtn6);
    if (c.position) {
        core::Panel().showPosition(QString::fromLatin1(c.position));
        core::Panel().showLength(QString::fromLatin1(c.length));
    }
    ASSERT_EQ(r.size(), QSize(vb::TwipsToPixels(c.width), vb::TwipsToPixels(c.height)));
    EXPECT_EQ(r.LowerPanel()->isVisibleTo(&r), c.lowerShown);
    EXPECT_EQ(r.RightPanel()->isVisibleTo(&r), c.rightShown);

    QStringList problems;
    const QRect window = r.rect();
    QList<QWidget*> inputs;
    for (QWidget* w : controls()) {
        const QString n = w->objectName();
        const QRect g = inWindow(w, &r);
        if (!window.contains(g)) problems << QStringLiteral("%1 outside the window").arg(n);
        if (!QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry()))
            problems << QStringLiteral("%1 cut off by %2").arg(n, w->parentWidget()->objectName());
        if (w->height() < naturalHeight(w))
            problems << QStringLiteral("%1 %2 high, needs %3").arg(n).arg(w->height()).arg(naturalHeight(w));
        if (w->width() < naturalWidth(w))
            problems << QStringLiteral("%1 %2 wide, its text needs %3").arg(n).arg(w->width()).arg(naturalWidth(w));
        if (isChrome(n) || isContainer(n)) continue;
        inputs << w;
        if (operable(w) && !saysSomething(accessibleName(w)))
            problems << QStringLiteral("%1 has no name (\"%2\")").arg(n, accessibleName(w));
    }
    for (qsizetype i = 0; i < inputs.size(); ++i)
        for (qsizetype j = i + 1; j < inputs.size(); ++j)
            if (inWindow(inputs[i], &r).intersects(inWindow(inputs[j], &r)))
                problems << QStringLiteral("%1 overlaps %2").arg(inputs[i]->objectName(), inputs[j]->objectName());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // The tree holds the seven default nodes, and shows every one whole.
    if (c.lowerShown) {
        r.TreeView1->ClearNodes();
        r.MyDocu();
        r.TreeView1->expandAll();
        ASSERT_EQ(r.TreeView1->NodeCount(), 7);
        const QRect view = r.TreeView1->viewport()->rect();
        for (int i = 1; i <= 7; ++i)
            EXPECT_TRUE(view.contains(r.TreeView1->visualItemRect(r.TreeView1->Node(i)))) << "node " << i;
        // The play list shows several entries at once.
        EXPECT_GE(r.List1->viewport()->height() / r.List1->fontMetrics().height(), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(kPanelCases),
                                            ::testing::Values(Language::Chinese, Language::English)),
                         [](const ::testing::TestParamInfo<MainLayoutTest::ParamType>& i) {
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) == Language::English ? "InEnglish" : "InChinese");
                         });

namespace {
double luminance(QRgb c)
{
    const auto lin = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

TEST_F(MainWindowWithSoftButtons, TextsOnTheDisplayStandOutInEveryColourTheyTake)
{
    r.show();
    panels(false, false);
    r.Label5->setCaption(QStringLiteral("文件已加入点歌单"));
    // The status line's colours (tips, drag messages, the two countdowns) and the status light's.
    const struct {
        VbLabel* label;
        long colour;
    } cases[] = {
        {r.Label5, 0},           {r.Label5, 65535},       {r.Label5, 255},         {r.Label5, 0xFF0000},
        {r.Label_light, 255},    {r.Label_light, 65535},  {r.Label_light, 65280},  {r.Label_light, 0xFFC0C0},
        {r.Label_light, 0xFFFFFF}, {r.Label_light, 0xFF0000},
    };
    for (const auto& c : cases) {
        c.label->setForeColor(c.colour);
        QApplication::processEvents();
        const QImage shot = r.grab(QRect(c.label->mapTo(&r, QPoint(0, 0)), c.label->size())).toImage();
        // The screen is the colour most pixels there have; the text must stand out from it.
        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
        QRgb screen = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(screen)) screen = it.key();
        double best = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) best = std::max(best, contrast(shot.pixel(x, y), screen));
        EXPECT_GE(best, 3.0) << c.label->objectName().toStdString() << " in &H" << std::hex << c.colour;
    }
    r.Label5->setForeColor(0);
    r.Label_light->setForeColor(0);
}

TEST_F(MainWindowWithSoftButtons, SoftButtonsAreTheLibrarysControls)
{
    for (vhost::SoftBtnSite* b : {r.SoftBtn1, r.SoftBtn3, r.SoftBtn4, r.SoftBtn5, r.SoftBtn6, r.SoftBtn7, r.SoftBtn9})
        EXPECT_TRUE(b->IsCreated()) << b->objectName().toStdString() << ": " << b->LastError().toStdString();
    ASSERT_EQ(r.SoftBtn2.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r.SoftBtn2[i]->Index(), i);
        EXPECT_EQ(r.SoftBtn2[i]->Caption(), QString::number(i));
    }
    // Design sizes (twips) and looks.
    EXPECT_EQ(r.SoftBtn1->size(), QSize(24, 24));
    EXPECT_EQ(r.SoftBtn4->size(), QSize(36, 33));
    EXPECT_EQ(r.SoftBtn5->size(), QSize(16, 18));
    EXPECT_EQ(r.SoftBtn7->size(), QSize(21, 21));
    EXPECT_EQ(r.SoftBtn2[3]->size(), QSize(17, 16));
    EXPECT_EQ(r.SoftBtn4->Caption(), QStringLiteral("_ /+"));
    EXPECT_EQ(r.SoftBtn4->BackColor(), 0xC0C0A0u);
    EXPECT_EQ(r.SoftBtn1->Style(), 2);
    EXPECT_EQ(r.SoftBtn9->Style(), 1);
    EXPECT_EQ(r.SoftBtn1->BorderWidth(), 2);
    EXPECT_EQ(r.SoftBtn1->MousePointer(), 99);
}

TEST_F(MainWindowWithSoftButtons, ResizeLeavesAMinimisedWindowAlone)
{
    panels(false, false);
    r.setWindowStateVb(1);
    core::PS().LowerPanelShown = true;
    r.ResizeRealForm();
    EXPECT_EQ(r.Height(), 3000);
    r.setWindowStateVb(0);
}
