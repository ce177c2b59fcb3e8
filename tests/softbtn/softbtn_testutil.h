// Helpers of the SoftBtn tests: recording event and notification sinks, a
// recording property bag, a watcher that answers message boxes, and the
// look of a button read from its rendered pixels.
#pragma once

#include "softbtn/propertybag.h"
#include "softbtn/softbtnsite.h"
#include "softbtn/vantrellis_abi.h"
#include "softbtn/vantrellis_util.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace sbt {

QString LibraryPath();
QString RegToolPath();

// Every test starts with a fresh class store holding the library.
class SoftBtnTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Records the control's events as text ("MouseMove 0 0 0 0", "Click",
// "ValueChanged -1"); `probe`, when set, is appended in brackets.
class EventLog final
    : public vabi::ComObject<EventLog, vabi::DispatchById<vabi::DispInterface<vabi::vantrellis::DIID___SoftBtn>>> {
public:
    std::vector<std::string> entries;
    // Runs before an event is recorded; may change by-reference arguments.
    std::function<void(vabi::DISPID, vabi::DISPPARAMS*)> hook;
    std::function<std::string()> probe;

    vabi::HRESULT Invoke(vabi::DISPID id, uint16_t flags, vabi::DISPPARAMS* params, vabi::VARIANT* result) override;
};

// Records property-change notifications.
class NotifyLog final : public vabi::ComObject<NotifyLog, vabi::IPropertyNotifySink> {
public:
    std::vector<vabi::DISPID> changed;
    vabi::HRESULT OnChanged(vabi::DISPID id) override
    {
        changed.push_back(id);
        return vabi::S_OK;
    }
    vabi::HRESULT OnRequestEdit(vabi::DISPID) override { return vabi::S_OK; }
};

// A property bag that records the order of reads and writes.
class RecordingBag final : public vabi::HeldComObject<vabi::NoModule, vabi::IPropertyBag> {
public:
    vhost::PropertyBag bag;
    QStringList reads;
    QStringList writes;
    vabi::HRESULT Read(const char16_t* name, vabi::VARIANT* value) override;
    vabi::HRESULT Write(const char16_t* name, const vabi::VARIANT* value) override;
};

// Connects a sink to one of the control's connection points; the
// connection is dropped when the returned object goes.
class Connection {
public:
    Connection(vabi::IUnknown* control, const vabi::IID& iid, vabi::IUnknown* sink);
    ~Connection();
    bool ok() const { return cookie_ != 0; }

private:
    vabi::ComPtr<vabi::IConnectionPoint> point_;
    uint32_t cookie_ = 0;
};

// Answers every message box that shows while it lives with OK, noting its text.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    QStringList texts;
    QStringList titles;
    std::vector<int> buttons;  // QMessageBox::StandardButtons of each box

private:
    QTimer timer_;
};

enum class Look { Up, Down, Flat, Other };
std::string LookName(Look l);
// The look of a button without caption or picture near its edge centres.
Look LookOf(const QImage& shot, const QColor& back);
// The control's rendered pixels.
QImage Shot(QWidget* w);
QColor Palette(int role);  // QPalette::ColorRole of the application palette
QColor ButtonFace();

// A site holding a control created from a description with these bag values.
struct SiteSetup {
    int style = 1;
    bool value = false;
    QString caption = QString();  // "" keeps the edges clear for LookOf
    int widthTwips = 375;
    int heightTwips = 375;
};
vhost::ControlDescription Describe(const SiteSetup& setup, const QString& name = QStringLiteral("SoftBtn1"));

// The control's window (a QWidget of the library).
QWidget* ControlWindow(vhost::SoftBtnSite& site);

// Sends a mouse event to a widget at pixel position (x, y).
void SendMouse(QWidget* w, int type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons);

std::string Hex(uint32_t v);

}  // namespace sbt
