// Every control a user can operate in every window has a name a screen
// reader can speak, taken from what the control shows (its caption, its tool
// tip or hover text, the label beside it), so the name changes with what the
// window shows; buttons and boxes answer the press of a screen reader,
// sliders tell their value, windows their title.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/tools/window_states.h"
#include "tests/support/userinput.h"

#include "platform/accessibility.h"
#include "platform/vbfilecontrols.h"
#include "players/cpvslider.h"
#include "players/form_mmplayer.h"
#include "players/realvideo.h"
#include "softbtn/comhost.h"
#include "softbtn/softbtnsite.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>

using namespace platform;

namespace {

// What a user operates: buttons, sliders, lists and text boxes.
bool operable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// What a screen reader speaks: the name, else the label it is labelled by.
QString spokenName(QAccessibleInterface* i)
{
    QString name = i->text(QAccessible::Name).trimmed();
    for (const auto& rel : i->relations(QAccessible::Labelled))
        if (name.isEmpty()) name = rel.first->text(QAccessible::Name).trimmed();
    return name;
}

// The visible, enabled operable controls below `i` that have no name.
void unnamed(QAccessibleInterface* i, QStringList& out, const QString& path)
{
    if (!i || !i->isValid()) return;
    const QAccessible::State st = i->state();
    if (st.invisible || st.disabled) return;
    const QString here = path + u'/' + (i->object() ? i->object()->objectName() : QString());
    if (operable(i->role()) && spokenName(i).isEmpty()) out << QStringLiteral("%1 (role %2)").arg(here).arg(int(i->role()));
    for (int k = 0; k < i->childCount(); ++k) unnamed(i->child(k), out, here);
}

QStringList unnamedIn(QWidget* w)
{
    QApplication::processEvents();  // the window links its captions in a call it posts when it shows
    QStringList out;
    unnamed(QAccessible::queryAccessibleInterface(w), out, QString());
    return out;
}

QAccessibleInterface* of(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

QStringList unusableIn(QWidget* window);

class Accessibility : public StartUpTest {
protected:
    void TearDown() override
    {
        UnloadForm<CRealVideo>();
        UnloadForm<CForm_MMPlayer>();
        StartUpTest::TearDown();
    }
};

} // namespace

TEST_F(Accessibility, EveryOperableControlOfTheFourWindowsHasAName)
{
    ASSERT_TRUE(vhost::EnsureSoftBtnRegistered());  // the soft buttons shown too
    CReal& r = start();
    r.show();
    EXPECT_EQ(unnamedIn(&r), QStringList());
    CRealVideo& rv = RealVideo();
    rv.show();
    EXPECT_EQ(unnamedIn(&rv), QStringList());
    CForm_MMPlayer& mm = Form_MMPlayer();
    mm.show();
    EXPECT_EQ(unnamedIn(&mm), QStringList());
    for (QWidget* w : std::initializer_list<QWidget*>{&r, &rv, &mm}) EXPECT_EQ(unusableIn(w), QStringList());
    CForm_Option& o = Form_Option();
    o.show();
    for (int tab = 0; tab < o.SSTab1->Tabs(); ++tab) {
        o.SSTab1->setTab(tab);
        EXPECT_EQ(unnamedIn(&o), QStringList()) << "page " << tab;
    }
}

TEST_F(Accessibility, NamesFollowWhatTheControlsShow)
{
    CReal& r = start();
    r.resize(1000, 1000);  // room for the file panel's rows
    r.show();
    QApplication::processEvents();

    // The seek bar: the position, with its value and range.
    r.HScroll1->setMax(200);
    r.HScroll1->setValue(42);
    QAccessibleInterface* bar = of(r.HScroll1);
    EXPECT_EQ(bar->role(), QAccessible::Slider);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("播放位置"));
    ASSERT_TRUE(bar->valueInterface());
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 42);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 200);

    // An image button: its hover text, as it changes.
    QAccessibleInterface* play = of(r.Image13);
    EXPECT_EQ(play->role(), QAccessible::PushButton);
    EXPECT_EQ(play->text(QAccessible::Name), QStringLiteral("播放"));
    r.Image13->setToolTipText(QStringLiteral("暂停"));
    EXPECT_EQ(play->text(QAccessible::Name), QStringLiteral("暂停"));

    // A text box: its caption label, as the caption changes.
    EXPECT_EQ(AccessibleNameOf(r.txtType), QStringLiteral("类型:"));
    r.lblType->setCaption(QStringLiteral("Type:"));
    EXPECT_EQ(AccessibleNameOf(r.txtType), QStringLiteral("Type:"));

    // In the options dialog: a list named by the label above it, a text box
    // by the check box before it.
    CForm_Option& o = Form_Option();
    o.show();
    QApplication::processEvents();
    EXPECT_EQ(AccessibleNameOf(o.List1), o.Label1->Caption());
    o.Label1->setCaption(QStringLiteral("File types"));
    EXPECT_EQ(AccessibleNameOf(o.List1), QStringLiteral("File types"));
    EXPECT_EQ(AccessibleNameOf(o.Text1), QStringLiteral("其他:"));
}

namespace {
// Presses a control as a screen reader does: its first action.
void pressAsScreenReader(QWidget* w)
{
    QAccessibleInterface* i = of(w);
    ASSERT_TRUE(i && i->actionInterface()) << w->objectName().toStdString();
    const QStringList actions = i->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty()) << w->objectName().toStdString();
    i->actionInterface()->doAction(actions.first());
    QApplication::processEvents();  // the press is queued, as from the accessibility bus
}

bool checked(QWidget* w) { return of(w)->state().checked; }
} // namespace

// The soft buttons that stay down (the list switch, the panel pages) tell a
// screen reader whether they are down, and its press works them as a click:
// the list and the page change, the button goes down or up.
TEST_F(Accessibility, ToggleSoftButtonsTellTheirStateAndAScreenReaderWorksThem)
{
    ASSERT_TRUE(vhost::EnsureSoftBtnRegistered());
    CReal& r = start();
    r.show();
    pressAsScreenReader(r.Image2);  // the lower panel
    ASSERT_TRUE(testenv::WaitFor([&] { return r.SoftBtn5->isVisible(); }));
    EXPECT_TRUE(of(r.SoftBtn5)->state().checkable);
    EXPECT_TRUE(of(r.SoftBtn5)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    r.SoftBtn5->setValue(false);  // up: the paths
    EXPECT_FALSE(checked(r.SoftBtn5));
    pressAsScreenReader(r.SoftBtn5);  // down: the names
    EXPECT_TRUE(testenv::WaitFor([&] { return r.SoftBtn5->Value(); }));
    EXPECT_TRUE(checked(r.SoftBtn5));
    EXPECT_TRUE(r.List3->isVisible());
    EXPECT_FALSE(r.List1->isVisible());
    pressAsScreenReader(r.SoftBtn5);  // up again
    EXPECT_TRUE(testenv::WaitFor([&] { return !r.SoftBtn5->Value(); }));
    EXPECT_FALSE(checked(r.SoftBtn5));
    EXPECT_TRUE(r.List1->isVisible());
    EXPECT_EQ(unusableIn(&r), QStringList());

    pressAsScreenReader(r.Image5);  // the side panel
    ASSERT_TRUE(testenv::WaitFor([&] { return r.SoftBtn7->isVisible(); }));
    const struct {
        vhost::SoftBtnSite* page;
        vhost::SoftBtnSite* other;
        QWidget* shown;
    } pages[] = {{r.SoftBtn7, r.SoftBtn6, r.Frame2}, {r.SoftBtn6, r.SoftBtn7, r.Frame4}};
    for (const auto& p : pages) {
        pressAsScreenReader(p.page);
        EXPECT_TRUE(testenv::WaitFor([&] { return p.shown->isVisible(); })) << p.page->objectName().toStdString();
        EXPECT_TRUE(checked(p.page));
        EXPECT_FALSE(checked(p.other));
        EXPECT_EQ(unusableIn(&r), QStringList()) << p.page->objectName().toStdString();
    }
    // The text field of the search panel's file-type box speaks the box's caption, in either language.
    EXPECT_EQ(AccessibleNameOf(r.Combo1->lineEdit()), QStringLiteral("文件类型:"));
    testenv::Choose(r.Menu_English);
    EXPECT_NE(r.Label2->Caption(), QStringLiteral("文件类型:"));
    EXPECT_EQ(AccessibleNameOf(r.Combo1->lineEdit()), r.Label2->Caption().trimmed());
}

// A combo box speaks its entry as its name; what it is comes from its label.
// The boxes without a caption on screen are labelled by the name their
// window gives them, in the window's language.
TEST_F(Accessibility, ComboBoxesWithoutACaptionAreLabelledByTheirName)
{
    CReal& r = start();
    r.show();
    pressAsScreenReader(r.Image5);  // the side panel, with the drive box
    pressAsScreenReader(r.SoftBtn6);
    r.resize(1000, 1000);  // room for the search panel's rows
    ASSERT_TRUE(testenv::WaitFor([&] { return r.Drive1->isVisible(); }));
    QApplication::processEvents();
    const auto label = [](QWidget* box) {
        const auto rels = of(box)->relations(QAccessible::Label);
        return rels.isEmpty() ? QString() : rels.first().first->text(QAccessible::Name);
    };
    const struct {
        QWidget* box;
        const char* chinese;
        const char* english;
    } boxes[] = {{r.Combo3, "频道", "Channel list"}, {r.Combo2, "节目", "Channel"}, {r.Drive1, "驱动器", "Drive"}};
    for (const auto& b : boxes) EXPECT_EQ(label(b.box), QString::fromUtf8(b.chinese)) << b.box->objectName().toStdString();
    testenv::Choose(r.Menu_English);
    for (const auto& b : boxes) EXPECT_EQ(label(b.box), QString::fromUtf8(b.english)) << b.box->objectName().toStdString();
}

namespace {
bool hasChinese(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) return true;
    return false;
}

// The visible, enabled operable controls below `i` whose names are Chinese.
void chineseNames(QAccessibleInterface* i, QStringList& out)
{
    if (!i || !i->isValid()) return;
    const QAccessible::State st = i->state();
    if (st.invisible || st.disabled) return;
    // A combo box speaks its current entry as its name (its label comes as a relation).
    if (operable(i->role()) && i->role() != QAccessible::ComboBox && hasChinese(spokenName(i)))
        out << (i->object() ? i->object()->objectName() : QString()) + u'=' + spokenName(i);
    for (int k = 0; k < i->childCount(); ++k) chineseNames(i->child(k), out);
}
} // namespace

// In English every control of the main window speaks English, the picture
// buttons too, whose tooltips stay as designed; back in Chinese they speak
// their tooltips again.
TEST_F(Accessibility, NamesFollowTheLanguageSwitch)
{
    ASSERT_TRUE(vhost::EnsureSoftBtnRegistered());  // the soft buttons shown too
    CReal& r = start();
    r.show();
    testenv::Choose(r.Menu_English);
    QApplication::processEvents();
    QStringList chinese;
    chineseNames(of(&r), chinese);
    EXPECT_EQ(chinese, QStringList());
    EXPECT_EQ(AccessibleNameOf(r.Image14), QStringLiteral("Previous"));
    EXPECT_EQ(AccessibleNameOf(r.SoftBtn1), QStringLiteral("Repeat this item"));
    EXPECT_EQ(AccessibleNameOf(r.HScroll1), QStringLiteral("Position"));

    testenv::Choose(r.Menu_Chinese);
    EXPECT_EQ(AccessibleNameOf(r.Image14), QStringLiteral("播放上一首"));
    EXPECT_EQ(AccessibleNameOf(r.SoftBtn1), QStringLiteral("循环播放这一首"));
    EXPECT_EQ(AccessibleNameOf(r.Image13), QStringLiteral("播放"));
    EXPECT_EQ(AccessibleNameOf(r.HScroll1), QStringLiteral("播放位置"));
    EXPECT_EQ(AccessibleNameOf(r.Picture10), QStringLiteral("记录暂停位置"));
}

// A picture is a button while something answers its click; pressing it from
// a screen reader clicks it. A SoftBtn is named by its caption, else its
// tool tip.
TEST_F(Accessibility, PicturesThatAnswerAClickAreButtons)
{
    VbImage image(QStringLiteral("Image99"));
    image.setToolTipText(QStringLiteral("下一首"));
    EXPECT_EQ(of(&image)->role(), QAccessible::Graphic);
    int clicks = 0;
    QObject::connect(&image, &VbImage::Click, [&] { ++clicks; });
    QAccessibleInterface* i = of(&image);
    EXPECT_EQ(i->role(), QAccessible::PushButton);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("下一首"));
    ASSERT_TRUE(i->actionInterface());
    i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    testenv::WaitFor([&] { return clicks == 1; });
    EXPECT_EQ(clicks, 1);

    ASSERT_TRUE(vhost::EnsureSoftBtnRegistered());
    QWidget holder;
    auto* site = new vhost::SoftBtnSite(&holder);
    ASSERT_TRUE(site->CreateNew(QStringLiteral("Vantrellis.SoftBtn"), QStringLiteral("SoftBtn1"))) << site->LastError().toStdString();
    site->setCaption(QStringLiteral("连续"));
    EXPECT_EQ(of(site)->role(), QAccessible::PushButton);
    EXPECT_EQ(of(site)->text(QAccessible::Name), QStringLiteral("连续"));
    site->setCaption(QString());
    site->setToolTip(QStringLiteral("连续播放"));
    EXPECT_EQ(of(site)->text(QAccessible::Name), QStringLiteral("连续播放"));
}

namespace {

// What a screen reader cannot do with the window as it shows now, one line
// per fault: a window without a title, an operable control without a name,
// a button or box without an action, a slider without a value, a text read
// as something else than it shows.
void unusable(QAccessibleInterface* i, QStringList& out, const QString& path)
{
    if (!i || !i->isValid()) return;
    const QAccessible::State st = i->state();
    if (st.invisible || st.disabled) return;
    const QString here = path + u'/' + (i->object() ? i->object()->objectName() : QString());
    const QAccessible::Role role = i->role();
    if (operable(role) && spokenName(i).isEmpty()) out << here + QStringLiteral(" has no name");
    if (role == QAccessible::ComboBox && i->relations(QAccessible::Label).isEmpty())
        out << here + QStringLiteral(" has no label");  // its name is its entry
    const bool pressed = role == QAccessible::PushButton || role == QAccessible::CheckBox ||
                         role == QAccessible::RadioButton || role == QAccessible::PageTab;
    if (pressed && (!i->actionInterface() || i->actionInterface()->actionNames().isEmpty()))
        out << here + QStringLiteral(" has no action");
    if (role == QAccessible::Slider && !i->valueInterface()) out << here + QStringLiteral(" has no value");
    // A text is read as it shows, so a state line is heard as it changes.
    if (auto* label = qobject_cast<QLabel*>(i->object()); label && role == QAccessible::StaticText) {
        const QString shown = QString(label->text()).remove(u'&').trimmed();
        if (i->text(QAccessible::Name).trimmed() != shown)
            out << here + QStringLiteral(" reads \"%1\" for \"%2\"").arg(i->text(QAccessible::Name), shown);
    }
    for (int k = 0; k < i->childCount(); ++k) unusable(i->child(k), out, here);
}

QStringList unusableIn(QWidget* window)
{
    QApplication::processEvents();  // the window links its captions in a call it posts when it shows
    QStringList out;
    QAccessibleInterface* w = of(window);
    if (w->role() != QAccessible::Window) out << window->objectName() + QStringLiteral(" is no window");
    if (w->text(QAccessible::Name).trimmed().isEmpty()) out << window->objectName() + QStringLiteral(" has no title");
    unusable(w, out, QString());
    return out;
}

class EveryWindow : public StartUpTest, public ::testing::WithParamInterface<windowstates::WindowState> {
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<VbForm*>(w); f && f != FormIfLoaded<CReal>() && !f->isUnloaded()) f->Unload();
        core::PS().ShutdownTimerArmed = false;
        StartUpTest::TearDown();
    }
};

} // namespace

TEST_P(EveryWindow, AScreenReaderCanNameAndOperateEveryControl)
{
    ASSERT_TRUE(vhost::EnsureSoftBtnRegistered());
    start();
    VbForm& w = GetParam().open();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(unusableIn(&w), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, ::testing::ValuesIn(windowstates::kStates),
                         [](const ::testing::TestParamInfo<windowstates::WindowState>& i) { return std::string(i.param.name); });
