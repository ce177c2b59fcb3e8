// The SoftBtn control's behaviour seen from its host: property rules and
// notifications, the replayed press of a Value change, real mouse input,
// looks, mouse capture, and persistence through the property bag.
#include "tests/softbtn/softbtn_testutil.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPainter>

using namespace vabi;
using namespace vabi::vantrellis;
using namespace sbt;

namespace {

// A shown form with one SoftBtn created from a description.
struct Form {
    // The form is declared first so it is destroyed last. The site is parented to it and deleted
    // with it, after the destructor has dropped both connections.
    QWidget form;
    vhost::SoftBtnSite* site = nullptr;
    ComPtr<EventLog> log = ComPtr<EventLog>::Adopt(new EventLog);
    ComPtr<NotifyLog> notes = ComPtr<NotifyLog>::Adopt(new NotifyLog);
    std::unique_ptr<Connection> events, notifications;

    // With connectFirst, the control is created empty, the sinks are connected, and only then is
    // the description's bag loaded, so the events raised by the load are logged. Otherwise Create
    // loads the bag before connect() and those events are missed.
    explicit Form(const SiteSetup& setup, bool userMode = true, bool connectFirst = false)
    {
        form.resize(200, 120);
        site = new vhost::SoftBtnSite(&form);
        site->setUserMode(userMode);
        form.show();
        if (connectFirst) {
            // See the events raised while the control loads.
            EXPECT_TRUE(site->CreateNew(QStringLiteral("Vantrellis.SoftBtn")));
            connect();
            vhost::ControlDescription d = Describe(setup);
            EXPECT_TRUE(SUCCEEDED(ComPtr<IUnknown>::Ref(site->Control())
                                      .query<IPersistPropertyBag>(IID_IPersistPropertyBag)
                                      ->Load(&d.properties)));
        } else {
            EXPECT_TRUE(site->Create(Describe(setup))) << site->LastError().toStdString();
            connect();
        }
    }
    void connect()
    {
        // Both sinks must be advised for later expectations to see events and notifications. A
        // failed connection fails the test but does not stop it.
        events = std::make_unique<Connection>(site->Control(), DIID___SoftBtn, log.get());
        notifications = std::make_unique<Connection>(site->Control(), IID_IPropertyNotifySink, notes.get());
        EXPECT_TRUE(events->ok() && notifications->ok());
    }
    // The connections are dropped explicitly while the site and its control still exist, so
    // Unadvise runs against a live connection point.
    ~Form()
    {
        events.reset();
        notifications.reset();
    }
    // Flat is judged against the palette's button face, the colour a control at its default
    // BackColor is expected to fill its edges with.
    Look look() const { return LookOf(Shot(site), ButtonFace()); }
    // Records the look at every event.
    void probeLooks()
    {
        // Each recorded entry then ends with the look at the moment the event was raised, e.g.
        // "MouseDown 1 0 0 0 [Down]". The lambda captures this, so the Form must outlive any event
        // the log receives.
        log->probe = [this] { return LookName(look()); };
    }
    QWidget* window() { return ControlWindow(*site); }
};

// Every event of a replayed push-button press arrives twice, with no ValueChanged between the
// MouseUps. The replay reports position 0,0 and ends with a move to -1,-1.
const std::vector<std::string> kPushReplay = {
    "MouseMove 0 0 0 0", "MouseMove 0 0 0 0", "MouseDown 1 0 0 0", "MouseDown 1 0 0 0",
    "MouseUp 1 0 0 0",   "MouseUp 1 0 0 0",   "MouseMove 0 0 -1 -1", "MouseMove 0 0 -1 -1"};

}  // namespace

class SoftBtnControl : public SoftBtnTest {};

// The form's font becomes the control's ambient font. A new instance is 375 twips square, which
// maps to 25 pixels, 15 twips per pixel; later coordinates follow this scale.
TEST_F(SoftBtnControl, NewInstanceHasItsInitialProperties)
{
    QWidget form;
    form.setFont(QFont(QStringLiteral("Sans Serif"), 11));
    auto* site = new vhost::SoftBtnSite(&form);
    ASSERT_TRUE(site->CreateNew(QStringLiteral("Vantrellis.SoftBtn"))) << site->LastError().toStdString();
    EXPECT_TRUE(site->Picture().isNull());
    EXPECT_EQ(site->BorderWidth(), 1);
    EXPECT_EQ(site->Style(), 1);
    EXPECT_FALSE(site->Value());
    EXPECT_EQ(site->BackColor(), 0x8000000Fu);
    EXPECT_EQ(site->ForeColor(), 0x80000012u);
    EXPECT_EQ(site->MousePointer(), 0);
    EXPECT_EQ(site->Caption(), "SoftBtn");
    EXPECT_EQ(site->Font3D(), 0);
    EXPECT_EQ(site->ControlFont().pointSizeF(), 11);  // the container's ambient font
    EXPECT_EQ(site->size(), QSize(25, 25));           // 375 x 375 twips
    EXPECT_FALSE(site->IsDirty());
}

TEST_F(SoftBtnControl, ValueChangeOnAToggleButtonReplaysAPress)
{
    Form f({.style = 2});
    f.probeLooks();
    EXPECT_EQ(f.look(), Look::Flat);  // at rest at run time
    // Setting Value replays a full press: MouseMove, MouseDown and MouseUp each reach the log
    // twice, and ValueChanged -1 (True) comes between the two MouseUps. The look goes Flat, then
    // Up on hover, then Down on press, and stays Down.
    ASSERT_EQ(f.site->setValue(true), S_OK);
    const std::vector<std::string> on = {
        "MouseMove 0 0 0 0 [Flat]", "MouseMove 0 0 0 0 [UP]",    "MouseDown 1 0 0 0 [UP]",
        "MouseDown 1 0 0 0 [Down]", "MouseUp 1 0 0 0 [Down]",    "ValueChanged -1 [Down]",
        "MouseUp 1 0 0 0 [Down]",   "MouseMove 0 0 -1 -1 [Down]", "MouseMove 0 0 -1 -1 [Down]"};
    EXPECT_EQ(f.log->entries, on);  // no Click
    EXPECT_TRUE(f.site->Value());
    EXPECT_EQ(f.look(), Look::Down);
    // Exactly one notification, for Value, though nine events were raised.
    EXPECT_EQ(f.notes->changed, std::vector<DISPID>{DISPID_Value});
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);  // the capture ends with the pointer leaving

    f.log->entries.clear();
    f.notes->changed.clear();
    // Turning off replays the same press. The look drops to Flat at ValueChanged 0, so every entry
    // after it shows Flat.
    ASSERT_EQ(f.site->setValue(false), S_OK);
    const std::vector<std::string> off = {
        "MouseMove 0 0 0 0 [Down]", "MouseMove 0 0 0 0 [Down]",  "MouseDown 1 0 0 0 [Down]",
        "MouseDown 1 0 0 0 [Down]", "MouseUp 1 0 0 0 [Down]",    "ValueChanged 0 [Flat]",
        "MouseUp 1 0 0 0 [Flat]",   "MouseMove 0 0 -1 -1 [Flat]", "MouseMove 0 0 -1 -1 [Flat]"};
    EXPECT_EQ(f.log->entries, off);
    EXPECT_FALSE(f.site->Value());
    EXPECT_EQ(f.look(), Look::Flat);

    // The value it already has: nothing at all.
    f.log->entries.clear();
    f.notes->changed.clear();
    // Setting the value it already has returns S_OK with no events and no notifications.
    ASSERT_EQ(f.site->setValue(false), S_OK);
    EXPECT_TRUE(f.log->entries.empty());
    EXPECT_TRUE(f.notes->changed.empty());
}

TEST_F(SoftBtnControl, ValueChangeOnAPushButtonKeepsTheValue)
{
    Form f({.style = 1});
    f.probeLooks();
    // A push button raises no ValueChanged and ends with Value False, yet the host still gets the
    // Value notification. The look returns through Up to Flat as the replay ends with the pointer
    // leaving.
    ASSERT_EQ(f.site->setValue(true), S_OK);
    const std::vector<std::string> expected = {
        "MouseMove 0 0 0 0 [Flat]", "MouseMove 0 0 0 0 [UP]", "MouseDown 1 0 0 0 [UP]",   "MouseDown 1 0 0 0 [Down]",
        "MouseUp 1 0 0 0 [Down]",   "MouseUp 1 0 0 0 [UP]",   "MouseMove 0 0 -1 -1 [UP]", "MouseMove 0 0 -1 -1 [Flat]"};
    EXPECT_EQ(f.log->entries, expected);
    EXPECT_FALSE(f.site->Value());
    EXPECT_EQ(f.look(), Look::Flat);
    EXPECT_EQ(f.notes->changed, std::vector<DISPID>{DISPID_Value});
    // Still False, so a second set replays again.
    f.log->entries.clear();
    // Clearing probe makes the entries match the plain kPushReplay list.
    f.log->probe = nullptr;
    f.site->setValue(true);
    EXPECT_EQ(f.log->entries, kPushReplay);
}

TEST_F(SoftBtnControl, HostSinkingClickAndMouseMoveSeesEveryMoveTwice)
{
    Form f({.style = 2});
    QStringList seen;
    // These are the site's own Qt signals rather than the EventLog sink; the lambdas capture f and
    // seen by reference.
    QObject::connect(f.site, &vhost::SoftBtnSite::Click, [&] { seen << (f.site->Value() ? QStringLiteral("Click True") : QStringLiteral("Click False")); });
    QObject::connect(f.site, &vhost::SoftBtnSite::MouseMove, [&](short& b, short& s, float& x, float& y) {
        seen << QStringLiteral("MouseMove %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y);
    });
    // The replay raises no Click, and only its MouseMove pairs reach this host, each twice.
    f.site->setValue(true);
    EXPECT_EQ(seen, (QStringList{"MouseMove 0 0 0 0", "MouseMove 0 0 0 0", "MouseMove 0 0 -1 -1", "MouseMove 0 0 -1 -1"}));

    // A real click: the toggle flips before Click, so Click sees the new value.
    seen.clear();
    QWidget* w = f.window();
    SendMouse(w, QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, 10, 10, Qt::LeftButton, Qt::NoButton);
    // 10 pixels at 15 twips each gives 150 twips. Value was True after the replay, so the click
    // turns it off and Click reports False.
    EXPECT_EQ(seen, (QStringList{"MouseMove 0 0 150 150", "MouseMove 0 0 150 150", "Click False"}));
    EXPECT_FALSE(f.site->Value());
}

TEST_F(SoftBtnControl, PushButtonClickedInside)
{
    Form f({.style = 1});
    QWidget* w = f.window();
    ASSERT_TRUE(w);
    // 12 pixels become 180 twips in the event arguments.
    SendMouse(w, QEvent::MouseMove, 12, 12, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.look(), Look::Up);
    // Followed from the first move inside, never grabbed: a click elsewhere
    // goes where the pointer is.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    f.log->entries.clear();
    f.log->probe = [&] { return LookName(f.look()); };
    SendMouse(w, QEvent::MouseButtonPress, 12, 12, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, 12, 12, Qt::LeftButton, Qt::NoButton);
    // The look drops to Down only with the second MouseDown and returns to Up with the second
    // MouseUp. Click comes last, after both MouseUps.
    const std::vector<std::string> expected = {"MouseDown 1 0 180 180 [UP]", "MouseDown 1 0 180 180 [Down]",
                                               "MouseUp 1 0 180 180 [Down]", "MouseUp 1 0 180 180 [UP]", "Click [UP]"};
    EXPECT_EQ(f.log->entries, expected);
    EXPECT_FALSE(f.site->Value());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);  // nor after the release
    // Leaving with the button up releases the capture and rests flat.
    SendMouse(w, QEvent::MouseMove, 40, 12, Qt::NoButton, Qt::NoButton);
    // x = 40 lies outside the 25-pixel window, so this buttonless move counts as leaving.
    EXPECT_EQ(f.look(), Look::Flat);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(SoftBtnControl, ToggleDraggedOutsideAndReleasedThereStaysOff)
{
    Form f({.style = 2});
    QWidget* w = f.window();
    SendMouse(w, QEvent::MouseMove, 5, 5, Qt::NoButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.look(), Look::Down);
    // While the button is held, dragging to x = 60, outside, raises the look to Up rather than
    // Flat.
    SendMouse(w, QEvent::MouseMove, 60, 5, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.look(), Look::Up);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);  // the press's moves come without a grab of its own
    f.log->entries.clear();
    SendMouse(w, QEvent::MouseButtonRelease, 60, 5, Qt::LeftButton, Qt::NoButton);
    // The release at 60,5 is reported as 900 75 twips, twice. Without ValueChanged or Click, the
    // toggle stays False.
    EXPECT_EQ(f.log->entries, (std::vector<std::string>{"MouseUp 1 0 900 75", "MouseUp 1 0 900 75"}));  // no ValueChanged, no Click
    EXPECT_FALSE(f.site->Value());
    EXPECT_EQ(f.look(), Look::Up);
    // Only the first buttonless move outside lets the button rest Flat.
    SendMouse(w, QEvent::MouseMove, 61, 5, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.look(), Look::Flat);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(SoftBtnControl, APointerThatLeavesWithoutAMoveOutsideLeavesItFlat)
{
    // The window moved away under the pointer, or something now covers it:
    // no move outside comes, only the window's word that the pointer left.
    struct Case {
        const char* how;
        QPoint pointer;  // in the control's window
        const char* move;
    };
    // In "moved away" the pointer is outside at 40,12 and is reported as 600 180 twips. In
    // "covered" it stays inside at 12,12, yet the control still reports a move to -15 -15, so the
    // Leave alone ends the hover.
    const Case cases[] = {
        {"moved away", QPoint(40, 12), "MouseMove 0 0 600 180"},
        {"covered", QPoint(12, 12), "MouseMove 0 0 -15 -15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Form f({.style = 1});
        QWidget* w = f.window();
        SendMouse(w, QEvent::MouseMove, 12, 12, Qt::NoButton, Qt::NoButton);
        SendMouse(w, QEvent::MouseButtonPress, 12, 12, Qt::LeftButton, Qt::LeftButton);
        SendMouse(w, QEvent::MouseButtonRelease, 12, 12, Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(f.look(), Look::Up);
        QCursor::setPos(w->mapToGlobal(c.pointer));
        // The expected moves depend on where the pointer really is, so a platform that cannot
        // place it stops the case here.
        ASSERT_EQ(QCursor::pos(), w->mapToGlobal(c.pointer)) << "the platform keeps no pointer";
        f.log->entries.clear();
        QEvent leave(QEvent::Leave);
        // Only a Leave event is sent, with no move outside before it.
        QCoreApplication::sendEvent(w, &leave);
        EXPECT_EQ(f.look(), Look::Flat);
        EXPECT_EQ(f.log->entries, (std::vector<std::string>{c.move, c.move}));
        // Once let go, a second word of it raises nothing.
        f.log->entries.clear();
        // A second Leave finds the hover already released and logs nothing.
        QCoreApplication::sendEvent(w, &leave);
        EXPECT_TRUE(f.log->entries.empty());
    }
}

TEST_F(SoftBtnControl, ToggleThatIsOnStaysSunken)
{
    Form f({.style = 2, .value = true});
    EXPECT_EQ(f.look(), Look::Down);
    QWidget* w = f.window();
    // A toggle that is on stays Down wherever the pointer moves, inside or out.
    for (const QPoint p : {QPoint(3, 3), QPoint(20, 20), QPoint(50, 50)}) {
        SendMouse(w, QEvent::MouseMove, p.x(), p.y(), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(f.look(), Look::Down) << p.x();
    }
    // Turned off by a click inside: flat, although the pointer is inside...
    SendMouse(w, QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, 10, 10, Qt::LeftButton, Qt::NoButton);
    // The click turns the toggle off, and the look goes Flat although the pointer is still inside.
    EXPECT_FALSE(f.site->Value());
    EXPECT_EQ(f.look(), Look::Flat);
    // ...until the next move over it.
    SendMouse(w, QEvent::MouseMove, 11, 10, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.look(), Look::Up);
}

TEST_F(SoftBtnControl, EdgesOfTheControlCountAsInside)
{
    Form f({.style = 1});  // 25 x 25 pixels, 375 twips
    QWidget* w = f.window();
    struct Case {
        int x, y;
        Look look;
    };
    // x = 25 and y = 25 count as inside though a 25-pixel window spans 0 to 24, while 26 and -1
    // are outside. Each case first moves to 12,12 so it starts hovered. Looks are compared by name
    // so a failure prints readable text.
    for (const Case c : {Case{25, 10, Look::Up}, Case{10, 25, Look::Up}, Case{26, 10, Look::Flat}, Case{0, 0, Look::Up},
                         Case{-1, 10, Look::Flat}}) {
        SendMouse(w, QEvent::MouseMove, 12, 12, Qt::NoButton, Qt::NoButton);
        SendMouse(w, QEvent::MouseMove, c.x, c.y, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(LookName(f.look()), LookName(c.look)) << c.x << "," << c.y;
    }
}

TEST_F(SoftBtnControl, HostChangesReachTheControlThroughReferences)
{
    Form f({.style = 1});
    // A host that turns the first MouseMove of a move into a left-button move.
    f.log->hook = [](DISPID id, DISPPARAMS* p) {
        if (id == DISPID_MouseMove && p->rgvarg[3].vt == (VT_I2 | VT_BYREF)) *p->rgvarg[3].piVal = 1;
    };
    SendMouse(f.window(), QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.look(), Look::Down);  // the control saw the left button down
    // The entry shows 1 because the hook runs before EventLog formats the arguments.
    EXPECT_EQ(f.log->entries.back(), "MouseMove 1 0 150 150");

    // A host that assigns the value passed with ValueChanged changes Value
    // itself, without a redraw or a notification.
    Form t({.style = 2});
    t.log->hook = [](DISPID id, DISPPARAMS* p) {
        // ValueChanged has a single argument at rgvarg[0]; the hook writes through its Boolean
        // reference.
        if (id == DISPID_ValueChanged) *p->rgvarg[0].pboolVal = VARIANT_FALSE;
    };
    t.probeLooks();
    t.site->setValue(true);
    EXPECT_FALSE(t.site->Value());
    // The last four entries cover ValueChanged onward; the look stays Down until the final move.
    const std::vector<std::string> tail(t.log->entries.end() - 4, t.log->entries.end());
    // Still sunken after the assignment; the pointer leaving then finds it off.
    EXPECT_EQ(tail, (std::vector<std::string>{"ValueChanged 0 [Down]", "MouseUp 1 0 0 0 [Down]",
                                              "MouseMove 0 0 -1 -1 [Down]", "MouseMove 0 0 -1 -1 [Flat]"}));
    // Only the setter's notification arrives; the host's assignment adds none.
    EXPECT_EQ(t.notes->changed, std::vector<DISPID>{DISPID_Value});
}

TEST_F(SoftBtnControl, BorderWidthOutsideOneToTenIsRefused)
{
    Form f({.style = 1});
    struct Case {
        short value;
        bool accepted;
    };
    short current = 1;
    // Accepted values are 1 to 10. current tracks what the control should still hold after each
    // refusal, starting from the default 1.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{10, true}, Case{11, false}, Case{-3, false}, Case{4, true}}) {
        f.notes->changed.clear();
        // A fresh watcher per case, created before the set, catches the modal box shown inside
        // setBorderWidth and clicks OK, so texts holds only this case's boxes.
        MessageBoxWatcher boxes;
        EXPECT_EQ(f.site->setBorderWidth(c.value), S_OK) << c.value;  // no error reaches the caller
        if (c.accepted) {
            current = c.value;
            EXPECT_TRUE(boxes.texts.isEmpty()) << c.value;
            EXPECT_EQ(f.notes->changed, std::vector<DISPID>{DISPID_BorderWidth});
        } else {
            // A refused value shows exactly one box, with only an OK button, holding the
            // invalid-value message. It leaves BorderWidth unchanged and sends no notification.
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("输入值无效!")}) << c.value;
            ASSERT_EQ(boxes.buttons.size(), 1u);
            EXPECT_EQ(boxes.buttons[0], static_cast<int>(QMessageBox::Ok));
            EXPECT_TRUE(f.notes->changed.empty());
        }
        EXPECT_EQ(f.site->BorderWidth(), current) << c.value;
    }
}

TEST_F(SoftBtnControl, EverySetNotifiesItsProperty)
{
    Form f({.style = 2});
    QImage pic(8, 8, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    struct Case {
        const char* what;
        std::function<HRESULT()> set;
        std::vector<DISPID> changed;
        HRESULT result;
    };
    // Each case sets one property and expects its notification, or, for the "bad" cases,
    // CTL_E_INVALIDPROPERTYVALUE and no notification. The cases run in order on one control, so
    // the checks after the loop see the last accepted values.
    const Case cases[] = {
        {"Caption", [&] { return f.site->setCaption(QStringLiteral("播放")); }, {DISPID_Caption}, S_OK},
        {"Style", [&] { return f.site->setStyle(1); }, {DISPID_Style}, S_OK},
        {"Font3D", [&] { return f.site->setFont3D(2); }, {DISPID_Font3D}, S_OK},
        {"BackColor", [&] { return f.site->setBackColor(0xC0C0A0); }, {DISPID_BackColor}, S_OK},
        {"BackColor system", [&] { return f.site->setBackColor(0x80000005); }, {DISPID_BackColor}, S_OK},
        {"BackColor bad", [&] { return f.site->setBackColor(0x80000040); }, {}, CTL_E_INVALIDPROPERTYVALUE},
        {"ForeColor", [&] { return f.site->setForeColor(0xFFFFFF); }, {DISPID_ForeColor}, S_OK},
        {"Font", [&] { return f.site->setControlFont(QFont(QStringLiteral("Serif"), 12)); }, {DISPID_Font}, S_OK},
        {"MousePointer", [&] { return f.site->setMousePointer(99); }, {DISPID_MousePointer}, S_OK},
        {"MousePointer bad", [&] { return f.site->setMousePointer(16); }, {}, CTL_E_INVALIDPROPERTYVALUE},
        {"MouseIcon", [&] { return f.site->setMouseIcon(pic); }, {DISPID_MouseIcon}, S_OK},
        {"Picture", [&] { return f.site->setPicture(pic); }, {DISPID_Picture}, S_OK},
        {"Picture none", [&] { return f.site->setPicture(QImage()); }, {DISPID_Picture}, S_OK},
        {"BorderWidth", [&] { return f.site->setBorderWidth(3); }, {DISPID_BorderWidth}, S_OK},
    };
    for (const Case& c : cases) {
        f.notes->changed.clear();
        EXPECT_EQ(c.set(), c.result) << c.what;
        EXPECT_EQ(f.notes->changed, c.changed) << c.what;
    }
    // 0x80000040 was refused, so BackColor keeps 0x80000005; 16 was refused, so MousePointer keeps
    // 99.
    EXPECT_EQ(f.site->BackColor(), 0x80000005u);
    EXPECT_EQ(f.site->MousePointer(), 99);
    EXPECT_TRUE(f.site->IsDirty());
    EXPECT_TRUE(f.log->entries.empty());  // none of these raise events
}

TEST_F(SoftBtnControl, DispatchRules)
{
    Form f({.style = 1});
    auto d = ComPtr<IUnknown>::Ref(f.site->Control()).query<IDispatch>(IID_IDispatch);
    ASSERT_TRUE(d);
    // A property put through IDispatch passes one argument named DISPID_PROPERTYPUT. The result
    // pointer is null because puts return nothing.
    auto put = [&](DISPID id, uint16_t kind, const Variant& v) {
        VARIANT arg = v.raw();
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{&arg, &named, 1, 1};
        return d->Invoke(id, kind, &p, nullptr);
    };
    // Objects go by reference, everything else by value.
    auto pic = vhost::MakePicture(QImage(4, 4, QImage::Format_ARGB32));
    // Picture accepts only PROPERTYPUTREF and Caption only PROPERTYPUT. An unknown dispatch id
    // gets the same DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(put(DISPID_Picture, DISPATCH_PROPERTYPUT, Variant::Object(pic.get())), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(put(DISPID_Caption, DISPATCH_PROPERTYPUTREF, Variant::Text(u"x")), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(put(0x12345, DISPATCH_PROPERTYPUT, Variant::I4(1)), DISP_E_MEMBERNOTFOUND);
    // Values convert as usual.
    EXPECT_EQ(put(DISPID_BorderWidth, DISPATCH_PROPERTYPUT, Variant::Text(u"abc")), DISP_E_TYPEMISMATCH);
    // 70000 does not fit the 16-bit BorderWidth, which setBorderWidth takes as a short, so it
    // overflows. Text that parses as a number converts.
    EXPECT_EQ(put(DISPID_BorderWidth, DISPATCH_PROPERTYPUT, Variant::I4(70000)), DISP_E_OVERFLOW);
    EXPECT_EQ(put(DISPID_BorderWidth, DISPATCH_PROPERTYPUT, Variant::Text(u"4")), S_OK);
    EXPECT_EQ(f.site->BorderWidth(), 4);
    EXPECT_EQ(put(DISPID_Caption, DISPATCH_PROPERTYPUT, Variant::I4(42)), S_OK);
    EXPECT_EQ(f.site->Caption(), "42");
    EXPECT_EQ(put(DISPID_Style, DISPATCH_PROPERTYPUT, Variant::I4(2)), S_OK);
    EXPECT_EQ(put(DISPID_Value, DISPATCH_PROPERTYPUT, Variant::I4(1)), S_OK);  // non-zero is True
    Variant v;
    ASSERT_EQ(f.site->GetProperty(DISPID_Value, &v), S_OK);
    EXPECT_EQ(v.vt(), VT_BOOL);
    EXPECT_EQ(v.raw().boolVal, VARIANT_TRUE);  // True is -1
    // A picture object without a handle counts as no picture.
    auto empty = vhost::MakePicture(QImage());
    // An empty picture is stored as no picture, so reading Picture back gives a null object.
    EXPECT_EQ(put(DISPID_Picture, DISPATCH_PROPERTYPUTREF, Variant::Object(empty.get())), S_OK);
    ASSERT_EQ(f.site->GetProperty(DISPID_Picture, &v), S_OK);
    EXPECT_EQ(v.object(), nullptr);
    // A null font is refused as an invalid value, while an object that is not a picture, here the
    // NotifyLog, is a type mismatch.
    EXPECT_EQ(put(DISPID_Font, DISPATCH_PROPERTYPUTREF, Variant::Object(nullptr)), CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(put(DISPID_Picture, DISPATCH_PROPERTYPUTREF, Variant::Object(f.notes.get())), DISP_E_TYPEMISMATCH);
}

TEST_F(SoftBtnControl, StyleAndFont3DWaitForTheNextPaint)
{
    // 1200 twips make the control 80 pixels wide, and it starts on, so it rests Down.
    Form f({.style = 2, .value = true, .caption = QStringLiteral("ab"), .widthTwips = 1200});
    EXPECT_EQ(f.look(), Look::Down);
    const QImage plain = Shot(f.site);

    // Style: the look stays until the mouse says otherwise.
    f.site->setStyle(1);
    // setStyle does not repaint, so the shot is identical to the one before.
    EXPECT_EQ(Shot(f.site), plain);
    SendMouse(f.window(), QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.look(), Look::Up);  // now a push button under the pointer
    // Moving to x = -5 leaves the control before Font3D is tested.
    SendMouse(f.window(), QEvent::MouseMove, -5, 10, Qt::NoButton, Qt::NoButton);

    // Font3D: nothing is drawn until the control paints again.
    const QImage before = Shot(f.site);
    f.site->setFont3D(1);
    EXPECT_EQ(Shot(f.site), before);
    // Hiding and showing the form forces a fresh paint, which is when Font3D takes effect.
    f.form.hide();
    f.form.show();  // shown again: painted afresh
    const QImage after = Shot(f.site);
    EXPECT_NE(after, before);
    bool white = false;
    // The one-pixel border is skipped; any white pixel inside is taken as the raised caption's
    // highlight.
    for (int y = 1; y < after.height() - 1; ++y)
        for (int x = 1; x < after.width() - 1; ++x) white = white || after.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white) << "no raised caption";
    // A set that paints shows it as well.
    f.site->setFont3D(0);
    EXPECT_EQ(Shot(f.site), after);
    f.site->setCaption(QStringLiteral("ab"));
    EXPECT_EQ(Shot(f.site), before);
}

TEST_F(SoftBtnControl, StoredValueTrueComesUpSunken)
{
    // connectFirst makes the events of the load's own replay visible to the log.
    Form f({.style = 2, .value = true}, true, /*connectFirst=*/true);
    EXPECT_TRUE(f.site->Value());
    EXPECT_EQ(f.look(), Look::Down);
    // The load replayed the press to the host.
    const std::vector<std::string> expected = {"MouseMove 0 0 0 0", "MouseMove 0 0 0 0", "MouseDown 1 0 0 0",
                                               "MouseDown 1 0 0 0", "MouseUp 1 0 0 0",   "ValueChanged -1",
                                               "MouseUp 1 0 0 0",   "MouseMove 0 0 -1 -1", "MouseMove 0 0 -1 -1"};
    EXPECT_EQ(f.log->entries, expected);
    // A stored True on a push button leaves it off and flat.
    Form p({.style = 1, .value = true});
    EXPECT_FALSE(p.site->Value());
    EXPECT_EQ(p.look(), Look::Flat);
}

TEST_F(SoftBtnControl, OnADesignSurfaceTheEdgesShow)
{
    // In design mode (userMode false) the raised edges show at rest; at run time the same button
    // rests Flat.
    Form f({.style = 1}, /*userMode=*/false);
    EXPECT_EQ(f.look(), Look::Up);
    Form r({.style = 1}, /*userMode=*/true);
    EXPECT_EQ(r.look(), Look::Flat);
}

TEST_F(SoftBtnControl, PropertiesKeepTheirOrderInTheBag)
{
    ComPtr<IPersistPropertyBag> persist;
    // Created without a site, so Load and Save talk to the bag directly.
    ASSERT_EQ(vhost::CreateInstance(QStringLiteral("Vantrellis.SoftBtn"), IID_IPersistPropertyBag, persist.putVoid()), S_OK);
    RecordingBag bag;
    // Loading from an empty bag still asks for every property in this order, Caption twice.
    ASSERT_EQ(persist->Load(&bag), S_OK);
    EXPECT_EQ(bag.reads, (QStringList{"Picture", "BorderWidth", "Style", "Value", "Caption", "BackColor", "Font", "ForeColor",
                                      "MouseIcon", "MousePointer", "Caption", "Font3D"}));
    // With saveAll, each property is written once and Caption moves to just before Font3D. The
    // wrapped bag keeps names in write order.
    ASSERT_EQ(persist->Save(&bag, true, /*saveAll=*/true), S_OK);
    const QStringList order{"Picture", "BorderWidth", "Style", "Value", "BackColor", "Font", "ForeColor", "MouseIcon",
                            "MousePointer", "Caption", "Font3D"};
    EXPECT_EQ(bag.writes, order);
    EXPECT_EQ(bag.bag.Names(), order);
    // Values equal to their defaults need not be stored.
    RecordingBag fresh;
    ASSERT_EQ(persist->InitNew(), S_OK);
    // InitNew resets every property to its default, and with saveAll false the defaults are
    // skipped, so nothing is written.
    ASSERT_EQ(persist->Save(&fresh, true, false), S_OK);
    EXPECT_TRUE(fresh.writes.isEmpty()) << fresh.writes.join(u',').toStdString();
    // InitNew reads nothing from any bag.
    EXPECT_TRUE(fresh.reads.isEmpty());
}

TEST_F(SoftBtnControl, EveryPropertyRoundTripsThroughTheBag)
{
    QImage pic(32, 32, QImage::Format_ARGB32);
    pic.fill(QColor(200, 30, 40));
    pic.setPixelColor(0, 0, QColor(0, 0, 255));
    QImage cursor(16, 16, QImage::Format_ARGB32);
    cursor.fill(Qt::transparent);
    cursor.setPixelColor(2, 3, QColor(0, 0, 0));
    QFont font(QStringLiteral("Serif"), 12);
    font.setBold(true);
    font.setItalic(true);

    QWidget form;
    auto* a = new vhost::SoftBtnSite(&form);
    ASSERT_TRUE(a->CreateNew(QStringLiteral("Vantrellis.SoftBtn"), QStringLiteral("SoftBtn1")));
    ASSERT_EQ(a->setPicture(pic), S_OK);
    ASSERT_EQ(a->setBorderWidth(3), S_OK);
    ASSERT_EQ(a->setStyle(2), S_OK);
    ASSERT_EQ(a->setValue(true), S_OK);
    ASSERT_EQ(a->setBackColor(0xC0C0A0), S_OK);
    ASSERT_EQ(a->setControlFont(font), S_OK);
    ASSERT_EQ(a->setForeColor(0xFFFFFF), S_OK);
    ASSERT_EQ(a->setMouseIcon(cursor, QPoint(2, 3)), S_OK);
    ASSERT_EQ(a->setMousePointer(99), S_OK);
    ASSERT_EQ(a->setCaption(QStringLiteral("播放")), S_OK);
    ASSERT_EQ(a->setFont3D(2), S_OK);
    // SaveProperties writes the current values into the site's bag and clears the dirty flag.
    ASSERT_EQ(a->SaveProperties(), S_OK);
    EXPECT_FALSE(a->IsDirty());
    EXPECT_EQ(a->Properties().Names(), (QStringList{"Picture", "BorderWidth", "Style", "Value", "BackColor", "Font",
                                                    "ForeColor", "MouseIcon", "MousePointer", "Caption", "Font3D"}));

    // Through the program's form description on disk and back.
    vhost::FormDescription desc;
    desc.name = QStringLiteral("real");
    vhost::ControlDescription c;
    c.name = QStringLiteral("SoftBtn1");
    c.classId = QStringLiteral("Vantrellis.SoftBtn");
    c.properties = a->Properties();
    desc.controls.push_back(c);
    // The description is written to a JSON file under the test root and read back, so every value
    // must survive that format.
    const QString path = testenv::Root() + QStringLiteral("/form.json");
    QString error;
    ASSERT_TRUE(desc.Save(path, &error)) << error.toStdString();
    vhost::FormDescription loaded;
    ASSERT_TRUE(loaded.Load(path, &error)) << error.toStdString();
    ASSERT_NE(loaded.Find(QStringLiteral("SoftBtn1")), nullptr);

    auto* b = new vhost::SoftBtnSite(&form);
    ASSERT_TRUE(b->Create(*loaded.Find(QStringLiteral("SoftBtn1")))) << b->LastError().toStdString();
    // The picture comes back in ARGB32.
    EXPECT_EQ(b->Picture(), pic.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(b->BorderWidth(), 3);
    EXPECT_EQ(b->Style(), 2);
    EXPECT_TRUE(b->Value());
    EXPECT_EQ(b->BackColor(), 0xC0C0A0u);
    const QFont bf = b->ControlFont();
    EXPECT_EQ(bf.family(), font.family());
    EXPECT_EQ(bf.pointSizeF(), 12);
    EXPECT_TRUE(bf.bold());
    EXPECT_TRUE(bf.italic());
    EXPECT_EQ(b->ForeColor(), 0xFFFFFFu);
    EXPECT_EQ(b->MouseIcon(), cursor);
    Variant icon;
    b->GetProperty(DISPID_MouseIcon, &icon);
    ComPtr<IPicture> ip;
    // The hotspot travels inside the MouseIcon picture, not as a separate property.
    icon.object()->QueryInterface(IID_IPicture, ip.putVoid());
    EXPECT_EQ(vhost::HotspotOf(ip.get()), QPoint(2, 3));
    EXPECT_EQ(b->MousePointer(), 99);
    EXPECT_EQ(b->Caption(), "播放");
    EXPECT_EQ(b->Font3D(), 2);
    EXPECT_EQ(b->size(), QSize(35, 35));  // sized by its picture and border (3 + 32 pixels)
    // The pointer over it is the custom one.
    QWidget* w = ControlWindow(*b);
    ASSERT_TRUE(w);
    // MousePointer 99 uses the MouseIcon as a bitmap cursor. Setting 0 unsets the window's cursor,
    // which clears WA_SetCursor.
    EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w->cursor().hotSpot(), QPoint(2, 3));
    b->setMousePointer(0);
    EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
}

TEST_F(SoftBtnControl, UnusableBagValuesFallBackToDefaults)
{
    // Each bad value overwrites the description's bag entry. Create must still succeed, and each
    // property falls back to its default, while a number for Caption converts to text.
    vhost::ControlDescription d = Describe({.style = 1});
    d.properties.SetValue(QStringLiteral("Style"), Variant::Text(u"not a number"));
    d.properties.SetValue(QStringLiteral("BackColor"), Variant::I4(static_cast<int32_t>(0x80000077)));
    d.properties.SetValue(QStringLiteral("MousePointer"), Variant::I2(1234));
    d.properties.SetValue(QStringLiteral("Caption"), Variant::I4(7));  // converts to text
    QWidget form;
    auto* site = new vhost::SoftBtnSite(&form);
    ASSERT_TRUE(site->Create(d)) << site->LastError().toStdString();
    EXPECT_EQ(site->Style(), 1);
    EXPECT_EQ(site->BackColor(), 0x8000000Fu);
    EXPECT_EQ(site->MousePointer(), 0);
    EXPECT_EQ(site->Caption(), "7");
}
