// The program's control site: SoftBtn instances created from a form
// description the program holds, their geometry, signals and Value.
#include "tests/softbtn/softbtn_testutil.h"
#include "tests/support/testenv.h"

using namespace vabi;
using namespace vabi::vantrellis;
using namespace sbt;

// Shared fixture for the site tests; it adds nothing to SoftBtnTest.
class SoftBtnSiteTest : public SoftBtnTest {};

namespace {

// The form holds three controls: a lone SoftBtn3 and two members of the SoftBtn2 array, index 0
// and 1. The first member is named by a braced class id instead of Vantrellis.SoftBtn. Each
// property carries a type tag beside its value.
const char* kForm = R"({
  "form": "real",
  "controls": [
    {"name": "SoftBtn3", "class": "Vantrellis.SoftBtn", "left": 1500, "top": 300, "width": 360, "height": 360,
     "properties": [
       {"name": "BorderWidth", "type": "I2", "value": 2},
       {"name": "Style", "type": "I4", "value": 2},
       {"name": "Caption", "type": "BSTR", "value": ""}
     ]},
    {"name": "SoftBtn2", "index": 0, "class": "{54E68D3E-AFB3-11D5-9CB3-FD6FFC6ED400}", "left": 0, "top": 0,
     "width": 255, "height": 240,
     "properties": [
       {"name": "BackColor", "type": "I4", "value": 12632224},
       {"name": "ForeColor", "type": "I4", "value": 16777215},
       {"name": "Caption", "type": "BSTR", "value": "0"}
     ]},
    {"name": "SoftBtn2", "index": 1, "class": "Vantrellis.SoftBtn", "left": 255, "top": 0, "width": 255, "height": 240,
     "properties": [{"name": "Caption", "type": "BSTR", "value": "1"}]}
  ]
})";

}  // namespace

TEST_F(SoftBtnSiteTest, ControlsComeFromTheFormDescription)
{
    vhost::FormDescription form;
    QString error;
    // When parsing fails, error holds a message, which the assertion prints.
    ASSERT_TRUE(vhost::FormDescription::FromJson(kForm, &form, &error)) << error.toStdString();
    ASSERT_EQ(form.controls.size(), 3u);
    // Array members are looked up by name and index together.
    ASSERT_NE(form.Find(QStringLiteral("SoftBtn2"), 1), nullptr);
    EXPECT_EQ(form.Find(QStringLiteral("SoftBtn2")), nullptr);  // an array member needs its index

    QWidget window;
    window.resize(300, 200);
    std::vector<vhost::SoftBtnSite*> sites;
    // One site is made per control, in description order: sites[0] is SoftBtn3, sites[1] is
    // SoftBtn2(0) and sites[2] is SoftBtn2(1). The window is each site's Qt parent.
    for (const vhost::ControlDescription& c : form.controls) {
        auto* s = new vhost::SoftBtnSite(&window);
        ASSERT_TRUE(s->Create(c)) << s->LastError().toStdString();
        sites.push_back(s);
    }
    window.show();
    // Description coordinates come out divided by 15: 1500/15 = 100, 300/15 = 20 and 360/15 = 24.
    EXPECT_EQ(sites[0]->geometry(), QRect(100, 20, 24, 24));
    EXPECT_EQ(sites[0]->BorderWidth(), 2);
    EXPECT_EQ(sites[0]->Style(), 2);
    // 255/15 = 17 and 240/15 = 16.
    EXPECT_EQ(sites[1]->geometry(), QRect(0, 0, 17, 16));
    // The description's decimal 12632224 reads back as 0xC0C0A0.
    EXPECT_EQ(sites[1]->BackColor(), 0xC0C0A0u);
    EXPECT_EQ(sites[1]->Caption(), "0");
    EXPECT_EQ(sites[1]->Index(), 0);
    // The second array member starts where the first ends: its left of 255 becomes 17.
    EXPECT_EQ(sites[2]->geometry().topLeft(), QPoint(17, 0));
    EXPECT_EQ(sites[2]->Caption(), "1");
    EXPECT_EQ(sites[2]->ControlName(), "SoftBtn2");
    // Before Value is set, Style 2 draws the face flat.
    EXPECT_EQ(LookOf(Shot(sites[0]), ButtonFace()), Look::Flat);

    // The program sets Value through dispatch id 0x68030006 and hears MouseMove, never Click.
    int clicks = 0, moves = 0;
    QObject::connect(sites[0], &vhost::SoftBtnSite::Click, [&] { ++clicks; });
    QObject::connect(sites[0], &vhost::SoftBtnSite::MouseMove, [&](short&, short&, float&, float&) { ++moves; });
    // Value is set by dispatch id through SetProperty, not through setValue, and SetProperty
    // answers S_OK.
    ASSERT_EQ(sites[0]->SetProperty(0x68030006, Variant::Bool(true)), S_OK);
    EXPECT_TRUE(sites[0]->Value());
    EXPECT_EQ(moves, 4);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(LookOf(Shot(sites[0]), ButtonFace()), Look::Down);
    // The change made through SetProperty leaves the site dirty.
    EXPECT_TRUE(sites[0]->IsDirty());

    // A real click on a digit key.
    QWidget* key = ControlWindow(*sites[2]);
    // The mouse events below go to the control's own window, not to the site.
    ASSERT_TRUE(key);
    int digitClicks = 0;
    QObject::connect(sites[2], &vhost::SoftBtnSite::Click, [&] { ++digitClicks; });
    // A press and release at (4, 4), inside the site's 17 by 16 area, make one Click.
    SendMouse(key, QEvent::MouseButtonPress, 4, 4, Qt::LeftButton, Qt::LeftButton);
    SendMouse(key, QEvent::MouseButtonRelease, 4, 4, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(digitClicks, 1);
    // A release outside is no click.
    SendMouse(key, QEvent::MouseButtonPress, 4, 4, Qt::LeftButton, Qt::LeftButton);
    // x = 40 lies beyond the site's 17-pixel width, so this release is outside.
    SendMouse(key, QEvent::MouseButtonRelease, 40, 4, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(digitClicks, 1);
    // A quick second click counts as a click too.
    SendMouse(key, QEvent::MouseButtonPress, 4, 4, Qt::LeftButton, Qt::LeftButton);
    SendMouse(key, QEvent::MouseButtonRelease, 4, 4, Qt::LeftButton, Qt::NoButton);
    // A double-click event stands in for the second press. With its release it still raises Click,
    // so the two clicks here take the count from 1 to 3.
    SendMouse(key, QEvent::MouseButtonDblClick, 4, 4, Qt::LeftButton, Qt::LeftButton);
    SendMouse(key, QEvent::MouseButtonRelease, 4, 4, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(digitClicks, 3);

    // The state goes back into the description.
    ASSERT_EQ(sites[0]->SaveProperties(), S_OK);
    // SaveProperties writes the control's state into the site's property set. Copying that set
    // into the description is what carries Value into the saved file.
    form.controls[0].properties = sites[0]->Properties();
    // The file lands under the test environment's root folder.
    const QString path = testenv::Root() + QStringLiteral("/real.json");
    ASSERT_TRUE(form.Save(path, &error)) << error.toStdString();
    vhost::FormDescription again;
    ASSERT_TRUE(again.Load(path, &error)) << error.toStdString();
    // Value, which the original description lacked, is present after the save and reload.
    EXPECT_TRUE(again.controls[0].properties.Value(QStringLiteral("Value")).toBool());
    // SoftBtn2(0)'s braced class id is written back exactly as given.
    EXPECT_EQ(again.controls[1].classId, "{54E68D3E-AFB3-11D5-9CB3-FD6FFC6ED400}");
}

TEST_F(SoftBtnSiteTest, HandlersMayChangeTheMoveArguments)
{
    QWidget window;
    auto* site = new vhost::SoftBtnSite(&window);
    // Describe builds a single control description, here with style 1.
    ASSERT_TRUE(site->Create(Describe({.style = 1})));
    window.show();
    // A handler that reports every move as a left-button move makes the
    // control draw the pressed look.
    QObject::connect(site, &vhost::SoftBtnSite::MouseMove, [](short& button, short&, float&, float&) { button = 1; });
    // The move event carries no button, so only the handler setting button to 1 can bring the
    // pressed look.
    SendMouse(ControlWindow(*site), QEvent::MouseMove, 5, 5, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(LookOf(Shot(site), ButtonFace()), Look::Down);
}

TEST_F(SoftBtnSiteTest, FailuresAreReported)
{
    QWidget window;
    vhost::SoftBtnSite site(&window);
    vhost::ControlDescription d = Describe({});
    // A class name that no registry knows.
    d.classId = QStringLiteral("No.Such.Control");
    EXPECT_FALSE(site.Create(d));
    EXPECT_EQ(site.LastResult(), REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(site.LastError().contains(QLatin1String("class not registered"))) << site.LastError().toStdString();
    EXPECT_FALSE(site.IsCreated());
    // Without a control, setValue refuses with E_UNEXPECTED and Value stays false.
    EXPECT_EQ(site.setValue(true), E_UNEXPECTED);
    EXPECT_FALSE(site.Value());

    vhost::FormDescription form;
    QString error;
    EXPECT_FALSE(vhost::FormDescription::FromJson("{", &form, &error));
    EXPECT_FALSE(error.isEmpty());
    // 99999 is outside the 16-bit range of the I2 type, and the error names the property.
    EXPECT_FALSE(vhost::FormDescription::FromJson(
        R"({"controls":[{"name":"A","class":"Vantrellis.SoftBtn","properties":[{"name":"BorderWidth","type":"I2","value":99999}]}]})",
        &form, &error));
    EXPECT_TRUE(error.contains(QLatin1String("BorderWidth"))) << error.toStdString();
    // An unknown type tag is rejected too.
    EXPECT_FALSE(vhost::FormDescription::FromJson(
        R"({"controls":[{"name":"A","class":"Vantrellis.SoftBtn","properties":[{"name":"X","type":"WHAT","value":1}]}]})",
        &form, &error));
    // Loading a file that does not exist fails.
    EXPECT_FALSE(form.Load(testenv::Root() + QStringLiteral("/missing.json"), &error));

    // Destroying the control takes its window with it; the site stays usable.
    ASSERT_TRUE(site.CreateNew(QStringLiteral("Vantrellis.SoftBtn")));
    // CreateNew makes a control from a class name alone, with no description.
    EXPECT_NE(ControlWindow(site), nullptr);
    site.Destroy();
    // Destroy removes every child widget of the site.
    EXPECT_TRUE(site.findChildren<QWidget*>().isEmpty());
    // The same site can then create a control again.
    EXPECT_TRUE(site.CreateNew(QStringLiteral("Vantrellis.SoftBtn")));
}

TEST_F(SoftBtnSiteTest, AHandlerMayDestroyTheControlItClicked)
{
    QWidget window;
    auto* site = new vhost::SoftBtnSite(&window);
    ASSERT_TRUE(site->Create(Describe({.style = 1})));
    window.show();
    QWidget* w = ControlWindow(*site);
    // Destroy runs inside the Click the control is still raising. Using the site as context object
    // ties the handler to the site's lifetime.
    QObject::connect(site, &vhost::SoftBtnSite::Click, site, [site] { site->Destroy(); });
    SendMouse(w, QEvent::MouseButtonPress, 3, 3, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, 3, 3, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(site->IsCreated());
    // The control's window may go away only after the event returns, so the test waits for the
    // children to disappear.
    testenv::WaitFor([&] { return site->findChildren<QWidget*>().isEmpty(); });
    EXPECT_TRUE(site->findChildren<QWidget*>().isEmpty());
}
