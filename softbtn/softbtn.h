// The SoftBtn control: a flat, skinnable button drawn with four edge lines,
// an optional picture and a plain or 3D caption, acting as a push button or
// as a toggle button. Internal to the library; hosts reach it only through
// the interfaces of softbtn/vantrellis_abi.h.
#pragma once

#include "softbtn/module.h"
#include "softbtn/typelib.h"
#include "softbtn/vantrellis_util.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QMouseEvent;
class QPainter;

namespace vtl {

class SoftBtn;

// The control's window. It shows the control's drawing surface (kept between
// paints) with the edge lines on top, and passes mouse input to the control.
class SoftBtnSurface final : public QWidget {
public:
    SoftBtnSurface(SoftBtn* owner, QWidget* parent);
    void Detach() { owner_ = nullptr; }
    bool InEvent() const { return depth_ > 0; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    SoftBtn* owner_;
    int depth_ = 0;
};

// The looks drawn on the four edge lines.
enum ButtonState : int { UP = 0, Down = 1, Flat = 2 };

// One constituent line control; coordinates in twips.
struct EdgeLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    vabi::OLE_COLOR color = 0;
    bool visible = true;
    int width = 1;  // pixels
};

// A connection point of the control (events or property notification).
// It is a part of the control: its references are the control's.
class Connection final : public vabi::ComInterfaces<vabi::IConnectionPoint> {
public:
    Connection(vabi::IUnknown* owner, const vabi::IID& iid) : owner_(owner), iid_(iid) {}
    uint32_t AddRef() override { return owner_->AddRef(); }
    uint32_t Release() override { return owner_->Release(); }
    vabi::HRESULT GetConnectionInterface(vabi::IID* iid) override;
    vabi::HRESULT Advise(vabi::IUnknown* sink, uint32_t* cookie) override;
    vabi::HRESULT Unadvise(uint32_t cookie) override;

    // The sinks at this moment (each held once more), in advise order. Each
    // pointer is of the interface queried at Advise.
    std::vector<vabi::ComPtr<vabi::IUnknown>> Sinks() const;
    void Clear() { sinks_.clear(); }

private:
    vabi::IUnknown* owner_;
    vabi::IID iid_;
    struct Entry {
        uint32_t cookie;
        vabi::ComPtr<vabi::IUnknown> sink;
    };
    std::vector<Entry> sinks_;
    uint32_t next_ = 1;
};

class SoftBtn final : public vabi::ComObject<SoftBtn,
                                             vabi::DispInterface<vabi::vantrellis::IID__SoftBtn>,
                                             vabi::IConnectionPointContainer,
                                             vabi::IPersistPropertyBag,
                                             vabi::IOleObject,
                                             vabi::IOleInPlaceObject,
                                             vabi::IProvideClassInfo> {
public:
    SoftBtn();
    ~SoftBtn();

    // IDispatch (_SoftBtn)
    vabi::HRESULT GetTypeInfo(vabi::ITypeInfo** out) override;
    vabi::HRESULT GetIDOfName(const char16_t* name, vabi::DISPID* id) override;
    vabi::HRESULT Invoke(vabi::DISPID id, uint16_t flags, vabi::DISPPARAMS* params, vabi::VARIANT* result) override;
    // IConnectionPointContainer
    vabi::HRESULT FindConnectionPoint(const vabi::IID& iid, vabi::IConnectionPoint** out) override;
    // IPersistPropertyBag
    vabi::HRESULT GetClassID(vabi::CLSID* clsid) override;
    vabi::HRESULT InitNew() override;
    vabi::HRESULT Load(vabi::IPropertyBag* bag) override;
    vabi::HRESULT Save(vabi::IPropertyBag* bag, bool clearDirty, bool saveAllProperties) override;
    // IOleObject
    vabi::HRESULT SetClientSite(vabi::IOleClientSite* site) override;
    vabi::HRESULT GetClientSite(vabi::IOleClientSite** site) override;
    vabi::HRESULT Close() override;
    // IOleInPlaceObject
    vabi::HRESULT InPlaceActivate(vabi::WindowHandle parent) override;
    vabi::HRESULT InPlaceDeactivate() override;
    vabi::HRESULT SetObjectRects(const vabi::RECT* pos) override;
    vabi::HRESULT GetObjectRect(vabi::RECT* pos) override;
    vabi::HRESULT GetWindow(vabi::WindowHandle* window) override;
    // IProvideClassInfo
    vabi::HRESULT GetClassInfo(vabi::ITypeInfo** out) override;

    // Events of the surface window.
    void SurfacePaint(QPainter& p);
    void SurfaceExposed();
    void SurfaceMouse(QMouseEvent* e);
    // The pointer is no longer over the window (it moved off, or the window
    // moved or went away under it).
    void SurfaceLeft();

private:
    // ---- property sets and gets
    vabi::HRESULT GetProperty(const PropertyInfo& p, vabi::VARIANT* result);
    vabi::HRESULT PutProperty(const PropertyInfo& p, const vabi::VARIANT& arg);
    vabi::HRESULT putPicture(vabi::IPicture* pic);
    vabi::HRESULT putBorderWidth(int16_t v);
    vabi::HRESULT putStyle(int32_t v);
    vabi::HRESULT putValue(bool v);
    // BackColor or ForeColor: color takes c, a colour the control can draw.
    vabi::HRESULT putColor(vabi::OLE_COLOR c, vabi::OLE_COLOR& color, vabi::DISPID id);
    vabi::HRESULT putFont(vabi::IFont* f);
    vabi::HRESULT putMouseIcon(vabi::IPicture* pic);
    vabi::HRESULT putMousePointer(int32_t v);
    vabi::HRESULT putCaption(const QString& c);
    vabi::HRESULT putFont3D(int32_t v);

    // ---- handlers
    void SetButtonState(int state);
    vabi::HRESULT Paint();
    vabi::HRESULT Draw3DCaption(QPainter& p, const QString& caption, int raised);
    void Resize();
    void DrawLine(QPainter& p, const EdgeLine& l, const QColor& c) const;
    void MouseDown(int16_t& button, int16_t& shift, float& x, float& y);
    void MouseMove(int16_t& button, int16_t& shift, float& x, float& y);
    void MouseUp(int16_t& button, int16_t& shift, float& x, float& y);
    void Click();

    // ---- helpers
    // A reference for the length of a call that may run host code.
    vabi::ComPtr<SoftBtn> KeepAlive() { return vabi::ComPtr<SoftBtn>::Ref(this); }
    vabi::HRESULT CaptionPosition(int16_t* x, int32_t* y) const;
    vabi::HRESULT PrintCaption(QPainter& p, const QString& caption, int32_t x, int32_t y, vabi::OLE_COLOR color);
    void RaiseMouse(vabi::DISPID id, int16_t& button, int16_t& shift, float& x, float& y);
    void Raise(vabi::DISPID id, vabi::VARIANT* args, uint32_t count);
    void Notify(vabi::DISPID id);
    // A property that shows changed: the control draws itself again, then tells the site.
    vabi::HRESULT PaintAndNotify(vabi::DISPID id);
    void ApplyCursor();
    void ApplyLineWidths();
    // Sets the control's size in twips; tells the site when the control itself asks for it.
    void SetSize(int32_t widthTwips, int32_t heightTwips, bool askSite);
    void SyncWindow();
    void DestroyWindow();
    bool AmbientUserMode() const;
    vabi::ComPtr<vabi::IFont> AmbientFont() const;
    void ShowInvalidValue();
    int PixelWidth() const;
    int PixelHeight() const;

    Connection events_;
    Connection notify_;
    vabi::ComPtr<vabi::IOleClientSite> site_;
    QPointer<SoftBtnSurface> window_;
    bool dirty_ = false;

    // Instance state.
    QString caption_;
    int32_t font3D_ = 0;
    vabi::ComPtr<vabi::IPicture> picture_;
    QImage pictureImage_;
    int16_t borderWidth_ = 1;
    int32_t style_ = 1;
    vabi::VARIANT_BOOL value_ = vabi::VARIANT_FALSE;
    bool leftDown_ = false;
    bool pointerInside_ = false;
    // The control follows the pointer (captureHeld_) from its first move
    // inside until it is seen outside with the button up. It never grabs the
    // pointer for that: the window tells when the pointer leaves, and a
    // press's moves reach it anyway, so every click lands on whatever is
    // under the pointer, also when this window moves away after a click.
    bool captureHeld_ = false;
    int currentState_ = UP;
    int32_t pictureWidthTwips_ = 0;
    int32_t pictureHeightTwips_ = 0;
    int16_t borderTwips_ = 15;

    // The drawing surface: size, colours, font, pointer, and the drawing kept between paints.
    int32_t widthTwips_ = 375;
    int32_t heightTwips_ = 375;
    int32_t leftPx_ = 0;
    int32_t topPx_ = 0;
    vabi::OLE_COLOR backColor_ = 0x8000000F;
    vabi::OLE_COLOR foreColor_ = 0x80000012;
    vabi::ComPtr<vabi::IFont> font_;
    vabi::ComPtr<vabi::IPicture> mouseIcon_;
    QImage mouseIconImage_;
    int32_t mouseIconHotX_ = 0;
    int32_t mouseIconHotY_ = 0;
    int16_t mousePointer_ = 0;
    QImage drawing_;
    bool drawingStale_ = true;
    bool loading_ = false;  // Load is reading the properties: nothing is drawn yet
    bool leftPressed_ = false;  // a left press began on the window (for Click)

    EdgeLine lnTop_, lnLeft_, lnBottom_, lnRight_;
};

// Colour of an OLE_COLOR (system colours from the application palette);
// false for a value that names no colour.
bool TranslateColor(vabi::OLE_COLOR c, QColor* out);

}  // namespace vtl
