// A control site: a QWidget of the program that holds one control of the
// library (created by ProgID or CLSID through the class store), gives it its
// ambient properties, loads and saves its properties through a property bag
// of its own, passes its Click and MouseMove events on as Qt signals, and
// reaches its properties by dispatch id.
#pragma once

#include "softbtn/comhost.h"
#include "softbtn/propertybag.h"
#include "softbtn/vantrellis_abi.h"
#include "softbtn/vantrellis_util.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

namespace vhost {

class SoftBtnSite : public QWidget {
    Q_OBJECT
public:
    explicit SoftBtnSite(QWidget* parent = nullptr);
    ~SoftBtnSite() override;

    // The container's ambient user mode (true: the program runs; false: a
    // design surface). Read by the control when it loads.
    void setUserMode(bool on) { userMode_ = on; }
    bool UserMode() const { return userMode_; }

    // Creates the described control: its class, its place and size (twips;
    // a size of 0 keeps the control's own), and its properties loaded from a
    // copy of the description's bag. False on failure (LastError()).
    bool Create(const ControlDescription& description);
    // Creates a new instance with its initial properties.
    bool CreateNew(const QString& classId, const QString& controlName = QString());
    // Closes and releases the control.
    void Destroy();
    bool IsCreated() const { return static_cast<bool>(control_); }
    QString LastError() const { return lastError_; }
    vabi::HRESULT LastResult() const { return lastResult_; }

    QString ControlName() const { return name_; }
    int Index() const { return index_; }

    // Place and size in twips (15 per pixel); a size below 0 keeps the current one.
    void Move(int left, int top, int width = -1, int height = -1);

    // Dispatch by id.
    vabi::HRESULT GetProperty(vabi::DISPID id, vabi::Variant* out) const;
    vabi::HRESULT SetProperty(vabi::DISPID id, const vabi::Variant& value);
    vabi::HRESULT SetPropertyRef(vabi::DISPID id, vabi::IUnknown* object);

    // Presses the button as a click of the mouse does: the pointer comes over
    // the control's window, presses, lets go and leaves. A toggle button
    // changes its Value, and the control raises Click.
    void Press();

    // The SoftBtn properties.
    bool Value() const;
    vabi::HRESULT setValue(bool on);  // dispatch id 0x68030006, Boolean
    QString Caption() const;
    vabi::HRESULT setCaption(const QString& caption);
    int Style() const;
    vabi::HRESULT setStyle(int style);
    short BorderWidth() const;
    vabi::HRESULT setBorderWidth(short pixels);
    uint32_t BackColor() const;
    vabi::HRESULT setBackColor(uint32_t oleColor);
    uint32_t ForeColor() const;
    vabi::HRESULT setForeColor(uint32_t oleColor);
    int MousePointer() const;
    vabi::HRESULT setMousePointer(int pointer);
    int Font3D() const;
    vabi::HRESULT setFont3D(int font3D);
    QImage Picture() const;
    vabi::HRESULT setPicture(const QImage& picture);  // a null image: no picture
    QImage MouseIcon() const;
    vabi::HRESULT setMouseIcon(const QImage& icon, QPoint hotspot = QPoint(-1, -1));
    QFont ControlFont() const;
    vabi::HRESULT setControlFont(const QFont& font);

    // Persistence: the control writes its properties into the site's bag.
    vabi::HRESULT SaveProperties(bool saveAll = false);
    const PropertyBag& Properties() const { return bag_; }
    // True when a property changed since the control was loaded or saved.
    bool IsDirty() const { return dirty_; }

    // The control itself, for hosts that need more than the above.
    vabi::IUnknown* Control() const { return control_.get(); }

signals:
    void Click();
    // Arguments by reference: a handler that changes them changes what the
    // control's own handling sees next. Connect directly.
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void PropertyChanged(int dispid);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    class ClientSite;
    class EventSink;

    bool CreateControl(const QString& classId, const ControlDescription* description);
    bool Fail(vabi::HRESULT hr, const QString& what);
    void SyncControlRect();
    void ControlAsksRect(const vabi::RECT& r);
    void ControlEvent(vabi::DISPID id, vabi::DISPPARAMS* params);
    void ControlPropertyChanged(vabi::DISPID id);
    vabi::HRESULT Ambient(vabi::DISPID id, vabi::VARIANT* result);

    vabi::ComPtr<vabi::IUnknown> control_;
    vabi::ComPtr<vabi::IDispatch> dispatch_;
    vabi::ComPtr<vabi::IOleObject> oleObject_;
    vabi::ComPtr<vabi::IOleInPlaceObject> inPlace_;
    vabi::ComPtr<vabi::IPersistPropertyBag> persist_;
    vabi::ComPtr<vabi::IConnectionPoint> eventPoint_;
    vabi::ComPtr<vabi::IConnectionPoint> notifyPoint_;
    uint32_t eventCookie_ = 0;
    uint32_t notifyCookie_ = 0;
    ClientSite* client_ = nullptr;
    EventSink* sink_ = nullptr;

    PropertyBag bag_;
    QString name_;
    int index_ = -1;
    bool userMode_ = true;
    bool dirty_ = false;
    bool syncing_ = false;
    vabi::HRESULT lastResult_ = vabi::S_OK;
    QString lastError_;
};

}  // namespace vhost
