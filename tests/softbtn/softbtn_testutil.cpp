/*
 * Gives the SoftBtn tests a fixture that registers the control library into a fresh home, and COM
 * sinks that turn events and property notifications into plain lists a test can compare. It also
 * provides a property bag that records which names are read and written, a connection holder that
 * keeps a sink advised for its own lifetime, and a timer that dismisses message boxes. Pixel
 * helpers grab a widget as RGB32 and classify its bevel from four edge midpoints against the
 * palette's light and dark colours. With them, a test can assert how the button looks after each
 * event.
 */
#include "tests/softbtn/softbtn_testutil.h"

#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <cstdio>

using namespace vabi;

namespace sbt {

// Both paths are fixed at compile time by the VANTRELLIS_LIBRARY_PATH and VANTRELLIS_REG_PATH
// macros.
QString LibraryPath() { return QStringLiteral(VANTRELLIS_LIBRARY_PATH); }
QString RegToolPath() { return QStringLiteral(VANTRELLIS_REG_PATH); }

// Runs before each test. The home is reset first so registration writes into an empty class store.
// A failed registration stops the test here and prints the message the server returned.
void SoftBtnTest::SetUp()
{
    testenv::FreshHome();
    QString message;
    ASSERT_TRUE(SUCCEEDED(vhost::RegisterServer(LibraryPath(), &message))) << message.toStdString();
}

// ---------------------------------------------------------------- EventLog

HRESULT EventLog::Invoke(DISPID id, uint16_t, DISPPARAMS* params, VARIANT*)
{
    // The hook runs before the arguments are formatted, so any by-reference argument it rewrites
    // appears in the entry with its new value.
    if (hook) hook(id, params);
    static const char* names[] = {"?", "MouseExit", "MouseUp", "MouseMove", "MouseDown", "Click", "ValueChanged"};
    // Dispatch ids 1 to 6 index the names table; any other id, including 0, is logged as "?".
    std::string line = (id >= 1 && id <= 6) ? names[id] : "?";
    if (params) {
        // DISPPARAMS holds arguments last-to-first, so counting down from cArgs prints them in
        // call order. The i-- > 0 form also ends at once when cArgs is 0. Example: MouseMove with
        // 0, 0, 150.0f, 150.0f gives "MouseMove 0 0 150 150".
        for (uint32_t i = params->cArgs; i-- > 0;) {  // reverse order: first argument last
            const Variant v(params->rgvarg[i]);
            char buf[32];
            // Single-precision values go through %g so whole coordinates print without decimals.
            // Every other type is printed as an int, which is why a True Boolean shows as -1.
            if (v.vt() == VT_R4) std::snprintf(buf, sizeof buf, " %g", static_cast<double>(v.toFloat()));
            else std::snprintf(buf, sizeof buf, " %d", v.toInt());
            line += buf;
        }
    }
    if (probe) line += " [" + probe() + "]";
    entries.push_back(line);
    return S_OK;
}

// ---------------------------------------------------------------- NotifyLog

// ---------------------------------------------------------------- RecordingBag

HRESULT RecordingBag::Read(const char16_t* name, VARIANT* value)
{
    // The name is recorded before the wrapped bag is asked, so a read that fails still counts in
    // the order.
    reads << QString::fromStdU16String(name);
    return bag.Read(name, value);
}

HRESULT RecordingBag::Write(const char16_t* name, const VARIANT* value)
{
    writes << QString::fromStdU16String(name);
    return bag.Write(name, value);
}

// ---------------------------------------------------------------- Connection

Connection::Connection(IUnknown* control, const IID& iid, IUnknown* sink)
{
    ComPtr<IConnectionPointContainer> c;
    // A control without a connection-point container, or without the requested point, leaves
    // cookie_ at 0. ok() then reports false and the destructor does nothing.
    if (!control || FAILED(control->QueryInterface(IID_IConnectionPointContainer, c.putVoid()))) return;
    if (FAILED(c->FindConnectionPoint(iid, point_.put()))) return;
    // A failed Advise resets cookie_ to 0 so the object reads as not connected.
    if (FAILED(point_->Advise(sink, &cookie_))) cookie_ = 0;
}

Connection::~Connection()
{
    // Unadvise needs both the point and a non-zero cookie, so a half-made connection is left
    // alone.
    if (point_ && cookie_) point_->Unadvise(cookie_);
}

// ---------------------------------------------------------------- MessageBoxWatcher

MessageBoxWatcher::MessageBoxWatcher()
{
    // Polls every 5 ms. QMessageBox::exec runs its own event loop, so the timer still fires while
    // a setter is blocked on a modal box.
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Boxes already hidden are skipped, so a box answered on an earlier tick is not
            // recorded again.
            if (!box || !box->isVisible()) continue;
            texts << box->text();
            titles << box->windowTitle();
            buttons.push_back(static_cast<int>(box->standardButtons()));
            // A box with an OK button is answered through it; any other box is closed with result
            // 0.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
            else box->done(0);
        }
    });
    timer_.start();
}

// ---------------------------------------------------------------- looks

std::string LookName(Look l)
{
    // Tests compare these strings with recorded entries such as "MouseDown 1 0 0 0 [UP]", so the
    // spelling, including the upper-case "UP", must stay as it is.
    switch (l) {
    case Look::Up: return "UP";
    case Look::Down: return "Down";
    case Look::Flat: return "Flat";
    case Look::Other: return "?";
    }
    return "?";
}

// rgb() drops alpha and any wider precision, so the colour compares equal to a pixel read from an
// RGB32 grab.
QColor Palette(int role)
{
    // As drawn: 8 bits per channel.
    return QColor(QApplication::palette().color(QPalette::Active, static_cast<QPalette::ColorRole>(role)).rgb());
}
QColor ButtonFace() { return Palette(QPalette::Button); }

// Needs at least 3 x 3 pixels so each edge has a midpoint. Up means light top and left with dark
// bottom and right, Down the reverse, and Flat all four equal to back. A 25 x 25 shot is sampled
// at (12,0), (0,12), (12,24) and (24,12).
Look LookOf(const QImage& shot, const QColor& back)
{
    if (shot.width() < 3 || shot.height() < 3) return Look::Other;
    const QColor light = Palette(QPalette::Light);
    const QColor dark = Palette(QPalette::Dark);
    const int w = shot.width(), h = shot.height();
    const QColor top = shot.pixelColor(w / 2, 0), left = shot.pixelColor(0, h / 2);
    const QColor bottom = shot.pixelColor(w / 2, h - 1), right = shot.pixelColor(w - 1, h / 2);
    if (top == light && left == light && bottom == dark && right == dark) return Look::Up;
    if (top == dark && left == dark && bottom == light && right == light) return Look::Down;
    if (top == back && left == back && bottom == back && right == back) return Look::Flat;
    return Look::Other;
}

// Converting to RGB32 makes pixelColor comparisons with Palette exact and lets two shots be
// compared as equal images.
QImage Shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Value is only written when true, so a false setup leaves the name out of the bag and the control
// keeps its default. Width and height are in twips; the default 375 gives a 25-pixel square.
vhost::ControlDescription Describe(const SiteSetup& setup, const QString& name)
{
    vhost::ControlDescription d;
    d.name = name;
    d.classId = QStringLiteral("Vantrellis.SoftBtn");
    d.width = setup.widthTwips;
    d.height = setup.heightTwips;
    d.properties.SetValue(QStringLiteral("Style"), Variant::I4(setup.style));
    if (setup.value) d.properties.SetValue(QStringLiteral("Value"), Variant::Bool(true));
    d.properties.SetValue(QStringLiteral("Caption"), Variant::Text(setup.caption.toStdU16String()));
    return d;
}

QWidget* ControlWindow(vhost::SoftBtnSite& site)
{
    ComPtr<IOleInPlaceObject> ip;
    // Returns nullptr when the site holds no control or the control lacks IOleInPlaceObject.
    if (!site.Control() || FAILED(site.Control()->QueryInterface(IID_IOleInPlaceObject, ip.putVoid()))) return nullptr;
    WindowHandle h = 0;
    ip->GetWindow(&h);
    // The handle is cast straight to a QWidget pointer, so a handle left at 0 gives nullptr.
    return reinterpret_cast<QWidget*>(h);
}

void SendMouse(QWidget* w, int type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local(x, y);
    // The global position is mapped from the widget. sendEvent delivers synchronously, so the
    // control has handled the event when this returns.
    QMouseEvent e(static_cast<QEvent::Type>(type), local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

std::string Hex(uint32_t v)
{
    // "0x", eight digits and the terminator need 11 bytes; 255 gives "0x000000FF".
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

}  // namespace sbt
