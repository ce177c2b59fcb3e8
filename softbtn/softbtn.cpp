/*
 * Implements a button control that a host drives through COM-style interfaces, drawn on a Qt
 * widget. SoftBtn keeps its size in twips, at a fixed 15 per pixel. Property calls arrive through
 * Invoke, pass through GetProperty or PutProperty to the put* setters, and most setters repaint an
 * off-screen QImage through Paint and then report the change to property-notify sinks.
 * SoftBtnSurface forwards Qt mouse, leave, show and paint events to its owner. SurfacePaint
 * redraws the image when it is stale, then draws the four edge lines whose colours SetButtonState
 * picks. Mouse input becomes twips and is raised as events to dispatch sinks held in Connection
 * lists. Load and Save exchange properties with an IPropertyBag, and Load sets loading_ so that
 * drawing waits until the button is first shown.
 */
#include "softbtn/softbtn.h"
#include "softbtn/typelib.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QPalette>
#include <QPixmap>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>

using namespace vabi;
using namespace vabi::vantrellis;

namespace vtl {

namespace {

// Every pixel/twip conversion in the file uses this fixed scale, so a 375-twip button is 25 pixels
// wide.
constexpr int kTwipsPerPixel = 15;
constexpr OLE_COLOR kHighlight3D = 0x80000014;  // 3D highlight
constexpr OLE_COLOR kShadow3D = 0x80000010;     // 3D shadow
constexpr OLE_COLOR kDefaultBackColor = 0x8000000F;
constexpr OLE_COLOR kDefaultForeColor = 0x80000012;
constexpr OLE_COLOR kWhite = 0xFFFFFF;
constexpr OLE_COLOR kDarkGrey = 0x808080;
// InitNew gives a new button this width and height, which is 25 by 25 pixels.
constexpr int32_t kNewSizeTwips = 375;
const QString kDefaultCaption = QStringLiteral("SoftBtn");

// Rounds to the nearest whole number, halves to even.
double RoundHalfEven(double v) { return std::nearbyint(v); }
// Examples: 112 twips is 7.47 pixels and becomes 7. 22.5 twips is 1.5 pixels and becomes 2, while
// 37.5 twips is 2.5 pixels and also becomes 2, because halves go to the even neighbour under the
// default rounding mode.
int TwipsToPixels(double twips) { return static_cast<int>(RoundHalfEven(twips / kTwipsPerPixel)); }
// 1440 twips and 2540 HIMETRIC units make one inch. So 2540 becomes 1440, and 846 becomes 479.6,
// which rounds to 480 twips, or 32 pixels.
int32_t HimetricToTwips(int32_t himetric) { return static_cast<int32_t>(RoundHalfEven(himetric * 1440.0 / 2540.0)); }
// The 16-bit signed range. CaptionPosition and Draw3DCaption return CTL_E_OVERFLOW when a
// coordinate falls outside it.
bool FitsInteger(long long v) { return v >= -32768 && v <= 32767; }

// Bytes of the text in the system's ANSI code page (GBK): a Chinese character counts 2.
int AnsiByteCount(const QString& s)
{
    // Plain ASCII is one byte a character, without a converter.
    if (std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; })) return static_cast<int>(s.size());
    // Text with any non-ASCII character goes through the encoder. If the encoder is missing or
    // fails, the loop below counts each non-ASCII character as 2. Either way "ab中" counts 4.
    QStringEncoder enc("GBK");
    if (enc.isValid()) {
        const QByteArray b = enc.encode(s);
        if (!enc.hasError()) return static_cast<int>(b.size());
    }
    int n = 0;
    for (QChar c : s) n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

// Copies the picture's pixels row by row. The source stride may be wider than w*4 bytes, so each
// row starts at y*stride and only its first w*4 bytes are taken. A null picture, a failed read or
// a non-positive size gives a null image, which callers treat as no picture.
QImage ImageOf(IPicture* pic)
{
    if (!pic) return {};
    const uint32_t* px = nullptr;
    int32_t w = 0, h = 0, stride = 0;
    if (FAILED(pic->GetPixels(&px, &w, &h, &stride)) || !px || w <= 0 || h <= 0) return {};
    QImage img(w, h, QImage::Format_ARGB32);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), reinterpret_cast<const char*>(px) + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    return img;
}

// A null font gives Qt's default QFont. A size of 0 or less falls back to 9 points. The weight is
// clamped into Qt's 1..1000 weight range before the cast.
QFont QtFontOf(IFont* f)
{
    QFont q;
    if (!f) return q;
    const FontAttributes a = FontAttributes::Of(f);
    q.setFamily(QString::fromStdU16String(a.name));
    q.setPointSizeF(a.size > 0 ? a.size : 9);
    q.setWeight(static_cast<QFont::Weight>(std::clamp<int>(a.weight, 1, 1000)));
    q.setItalic(a.italic != 0);
    q.setUnderline(a.underline != 0);
    q.setStrikeOut(a.strike != 0);
    // Crisp, classic captions with exactly the colours asked for.
    q.setStyleStrategy(QFont::NoAntialias);
    return q;
}

// The application font (or a plain default without a GUI application).
ComPtr<IFont> DefaultFont()
{
    // Only a GUI application has an application font. A font set in pixels reports a point size of
    // -1, so the pixel size is converted at 96 per inch: 12 px gives 9 pt. If both sizes are
    // unset, 9 points is used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFont f = QGuiApplication::font();
        double pts = f.pointSizeF();
        if (pts <= 0) pts = f.pixelSize() * 72.0 / 96.0;
        auto* lf = new LibraryFont(f.family().toStdU16String(), pts > 0 ? pts : 9);
        lf->put_Weight(static_cast<int16_t>(f.weight()));
        lf->put_Italic(f.italic() ? VARIANT_TRUE : VARIANT_FALSE);
        return ComPtr<IFont>::Adopt(lf);
    }
    return ComPtr<IFont>::Adopt(new LibraryFont(u"Sans Serif", 9));
}

// A picture whose handle is 0 (or cannot be read) is no picture.
IPicture* PictureOrNone(IPicture* pic)
{
    // A handle is only accepted after a successful read, so a failing get_Handle also yields
    // nullptr.
    uint32_t handle = 0;
    return pic && SUCCEEDED(pic->get_Handle(&handle)) && handle != 0 ? pic : nullptr;
}

// The single button that changed, as one code: 1 left, 2 right, 4 middle, and 0 for any other
// button.
int16_t VbButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}
// All buttons held during a move, ORed with the same codes, so left plus right gives 3.
int16_t VbButtons(Qt::MouseButtons b)
{
    int16_t r = 0;
    if (b & Qt::LeftButton) r |= 1;
    if (b & Qt::RightButton) r |= 2;
    if (b & Qt::MiddleButton) r |= 4;
    return r;
}
// Bit mask of the modifiers: 1 Shift, 2 Ctrl, 4 Alt.
int16_t VbShift(Qt::KeyboardModifiers m)
{
    int16_t r = 0;
    if (m & Qt::ShiftModifier) r |= 1;
    if (m & Qt::ControlModifier) r |= 2;
    if (m & Qt::AltModifier) r |= 4;
    return r;
}

// Reads one value from a bag as `vt`; false when it is missing or of no use.
bool ReadValue(IPropertyBag* bag, const char16_t* name, VARTYPE vt, Variant* out)
{
    // The wanted type is set in the variant before Read, so the bag can see what is asked for. Any
    // other type the bag returns is converted, and a failed conversion counts as missing. On
    // false, *out is left untouched, so callers pick their own default.
    Variant v;
    v.get()->vt = vt;
    if (FAILED(bag->Read(name, v.get()))) return false;
    if (v.vt() != vt) {
        Variant c;
        if (FAILED(VariantChangeType(c.get(), &v.raw(), vt))) return false;
        v = std::move(c);
    }
    *out = std::move(v);
    return true;
}

template <class I>
ComPtr<I> ReadObject(IPropertyBag* bag, const char16_t* name, const IID& iid)
{
    Variant v;
    // A value that is missing, cannot be made VT_UNKNOWN or holds no object gives an empty
    // pointer. Otherwise the result is whatever the query for iid leaves in r.
    if (!ReadValue(bag, name, VT_UNKNOWN, &v) || !v.object()) return {};
    ComPtr<I> r;
    v.object()->QueryInterface(iid, r.putVoid());
    return r;
}

}  // namespace

// With the top bit set, the low bits index a system colour, and only 0..24 are accepted. Otherwise
// the top byte must be 0 or 2, and the low three bytes are read as red, green and blue, starting
// from the lowest byte. Example: 0x0000FF is pure red, and 0x01000000 is rejected.
bool TranslateColor(OLE_COLOR c, QColor* out)
{
    if (c & 0x80000000u) {
        const uint32_t index = c & 0x7FFFFFFFu;
        if (index > 24) return false;
        // Without a GUI application there is no palette, so the fixed table is indexed the same
        // way.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            // Classic values where no palette exists.
            static const QRgb classic[25] = {
                0xC8C8C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
                0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x808080, 0x808080,
                0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000, 0xFFFFE1};
            *out = QColor(classic[index]);
            return true;
        }
        // System colours follow the application palette.
        const QPalette pal = QGuiApplication::palette();
        // Most indexes read the Active group. Only 17 and 19 switch to the Disabled group.
        QPalette::ColorGroup group = QPalette::Active;
        QPalette::ColorRole role = QPalette::Button;
        switch (index) {
        case 0: role = QPalette::Button; break;           // scroll bar
        case 1: role = QPalette::Window; break;           // desktop
        case 2: role = QPalette::Highlight; break;        // active caption
        case 3: role = QPalette::Mid; break;              // inactive caption
        case 4: role = QPalette::Window; break;           // menu
        case 5: role = QPalette::Base; break;             // window
        case 6: role = QPalette::Shadow; break;           // window frame
        case 7: role = QPalette::WindowText; break;       // menu text
        case 8: role = QPalette::Text; break;             // window text
        case 9: role = QPalette::HighlightedText; break;  // caption text
        case 10: role = QPalette::Window; break;          // active border
        case 11: role = QPalette::Window; break;          // inactive border
        case 12: role = QPalette::Mid; break;             // application workspace
        case 13: role = QPalette::Highlight; break;       // highlight
        case 14: role = QPalette::HighlightedText; break; // highlight text
        case 15: role = QPalette::Button; break;          // button face
        case 16: role = QPalette::Dark; break;            // button shadow
        case 17: role = QPalette::Text; group = QPalette::Disabled; break;        // grey text
        case 18: role = QPalette::ButtonText; break;      // button text
        case 19: role = QPalette::WindowText; group = QPalette::Disabled; break;  // inactive caption text
        case 20: role = QPalette::Light; break;           // button highlight
        case 21: role = QPalette::Shadow; break;          // 3D dark shadow
        case 22: role = QPalette::Midlight; break;        // 3D light
        case 23: role = QPalette::ToolTipText; break;     // tip text
        case 24: role = QPalette::ToolTipBase; break;     // tip background
        default: break;
        }
        *out = pal.color(group, role);
        return true;
    }
    // For plain colours only top bytes 0 and 2 pass. The colour is taken from the low 24 bits
    // either way.
    const uint32_t high = c >> 24;
    if (high != 0 && high != 2) return false;
    *out = QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
    return true;
}

// ---------------------------------------------------------------- surface window

SoftBtnSurface::SoftBtnSurface(SoftBtn* owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    // Painting is opaque because SurfacePaint covers the widget with the full image. Mouse
    // tracking lets moves arrive with no button held, which MouseMove needs to see the pointer
    // enter and leave.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

// depth_ counts handlers that are running, so the window can tell whether it is inside its own
// event. DeferredDelete skips the counter because handling it deletes this, and depth_ must not be
// touched afterwards.
bool SoftBtnSurface::event(QEvent* e)
{
    if (e->type() == QEvent::DeferredDelete) return QWidget::event(e);  // deletes this
    ++depth_;
    bool handled = true;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Mouse events go only to the owner and are accepted here, so they are not passed on to
        // the parent widget.
        if (owner_) owner_->SurfaceMouse(static_cast<QMouseEvent*>(e));
        e->accept();
        break;
    case QEvent::Leave:
        if (owner_) owner_->SurfaceLeft();
        handled = QWidget::event(e);
        break;
    case QEvent::Show:
        if (owner_) owner_->SurfaceExposed();
        handled = QWidget::event(e);
        break;
    default: handled = QWidget::event(e); break;
    }
    --depth_;
    return handled;
}

void SoftBtnSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Each forward first checks owner_, so painting with no owner draws nothing.
    if (owner_) owner_->SurfacePaint(p);
}

// ---------------------------------------------------------------- connection points

HRESULT Connection::GetConnectionInterface(IID* iid)
{
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

// *cookie is zeroed first, so it reads 0 on any failure. Property-notify sinks must support that
// interface. Event sinks may offer IDispatch instead, because events are raised through Invoke.
// The list adopts the reference QueryInterface added.
HRESULT Connection::Advise(IUnknown* sink, uint32_t* cookie)
{
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    void* p = nullptr;
    ComPtr<IUnknown> held;
    if (iid_ == IID_IPropertyNotifySink) {
        if (FAILED(sink->QueryInterface(iid_, &p)) || !p) return CONNECT_E_CANNOTCONNECT;
        held = ComPtr<IUnknown>::Adopt(static_cast<IPropertyNotifySink*>(p));
    } else {
        // Event interfaces are dispatch interfaces.
        if ((FAILED(sink->QueryInterface(iid_, &p)) || !p) && (FAILED(sink->QueryInterface(IID_IDispatch, &p)) || !p))
            return CONNECT_E_CANNOTCONNECT;
        held = ComPtr<IUnknown>::Adopt(static_cast<IDispatch*>(p));
    }
    // Cookies come from the running counter next_, so each successful Advise gets a number
    // different from the earlier ones.
    sinks_.push_back(Entry{next_, std::move(held)});
    *cookie = next_++;
    return S_OK;
}

// An unknown cookie returns CONNECT_E_NOCONNECTION and changes nothing.
HRESULT Connection::Unadvise(uint32_t cookie)
{
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
        if (it->cookie == cookie) {
            // The sink is moved out before erase. Its release may then run the sink's own code,
            // for example another Unadvise, only after the list is consistent again.
            ComPtr<IUnknown> gone = std::move(it->sink);
            sinks_.erase(it);
            return S_OK;  // `gone` is released after the list is consistent
        }
    return CONNECT_E_NOCONNECTION;
}

// Returns a snapshot of the pointers. Raise and Notify loop over this copy, so sinks that advise
// or unadvise during a callback do not change the list being walked.
std::vector<ComPtr<IUnknown>> Connection::Sinks() const
{
    std::vector<ComPtr<IUnknown>> r;
    r.reserve(sinks_.size());
    for (const Entry& e : sinks_) r.push_back(e.sink);
    return r;
}

// ---------------------------------------------------------------- lifetime

SoftBtn::SoftBtn()
    : events_(static_cast<IDispatch*>(this), DIID___SoftBtn),
      notify_(static_cast<IDispatch*>(this), IID_IPropertyNotifySink)
{
    // Paired with ModuleUnlock in the destructor. The caption and font are set before the first
    // Resize and SetButtonState.
    ModuleLock();
    caption_ = kDefaultCaption;
    font_ = DefaultFont();
    for (EdgeLine* l : {&lnTop_, &lnLeft_, &lnBottom_, &lnRight_}) l->width = borderWidth_;
    SetButtonState(UP);
    Resize();
}

SoftBtn::~SoftBtn()
{
    // The surface is destroyed before the module lock is dropped.
    DestroyWindow();
    ModuleUnlock();
}

// If the query fails, the adopted pointer drops the only reference when the temporary goes, and
// the new button is destroyed.
HRESULT CreateSoftBtn(const IID& iid, void** out)
{
    // The maker's reference goes once the query has taken its own.
    return ComPtr<SoftBtn>::Adopt(new SoftBtn())->QueryInterface(iid, out);
}

// ---------------------------------------------------------------- dispatch

HRESULT SoftBtn::GetTypeInfo(ITypeInfo** out)
{
    // The caller receives its own reference to the shared type info.
    if (!out) return E_POINTER;
    *out = DispatchTypeInfo();
    (*out)->AddRef();
    return S_OK;
}

HRESULT SoftBtn::GetIDOfName(const char16_t* name, DISPID* id) { return DispatchTypeInfo()->GetIDOfName(name, id); }

// A put needs exactly one argument, and the put kind must match the property: by-reference
// properties accept only PROPERTYPUTREF, all others only PROPERTYPUT. A get with arguments is
// rejected. A get with no result buffer succeeds without reading anything. The KeepAlive guard
// spans the setters, which call host sinks.
HRESULT SoftBtn::Invoke(DISPID id, uint16_t flags, DISPPARAMS* params, VARIANT* result)
{
    const PropertyInfo* p = FindProperty(id);
    if (!p) return DISP_E_MEMBERNOTFOUND;
    const auto keep = KeepAlive();
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!params || params->cArgs != 1 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
        const bool byRef = (flags & DISPATCH_PROPERTYPUTREF) != 0;
        if (byRef != p->byReference) return DISP_E_MEMBERNOTFOUND;
        return PutProperty(*p, params->rgvarg[0]);
    }
    if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (!result) return S_OK;
        return GetProperty(*p, result);
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Object properties are returned with an added reference, or as an empty VT_UNKNOWN when none is
// set. Colours come back as VT_UI4 and Value as a VT_BOOL.
HRESULT SoftBtn::GetProperty(const PropertyInfo& p, VARIANT* r)
{
    VariantInit(r);
    switch (p.id) {
    case DISPID_Picture:
    case DISPID_Font:
    case DISPID_MouseIcon: {
        IUnknown* o = p.id == DISPID_Picture ? static_cast<IUnknown*>(picture_.get())
                      : p.id == DISPID_Font  ? static_cast<IUnknown*>(font_.get())
                                             : static_cast<IUnknown*>(mouseIcon_.get());
        r->vt = VT_UNKNOWN;
        r->punkVal = o;
        if (o) o->AddRef();
        return S_OK;
    }
    case DISPID_BorderWidth: r->vt = VT_I2; r->iVal = borderWidth_; return S_OK;
    case DISPID_Style: r->vt = VT_I4; r->lVal = style_; return S_OK;
    case DISPID_Value: r->vt = VT_BOOL; r->boolVal = value_ ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case DISPID_BackColor: r->vt = VT_UI4; r->ulVal = backColor_; return S_OK;
    case DISPID_ForeColor: r->vt = VT_UI4; r->ulVal = foreColor_; return S_OK;
    case DISPID_MousePointer: r->vt = VT_I4; r->lVal = mousePointer_; return S_OK;
    case DISPID_Caption: r->vt = VT_BSTR; r->bstrVal = ToBstr(caption_.toStdU16String()); return S_OK;
    case DISPID_Font3D: r->vt = VT_I4; r->lVal = font3D_; return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

// The argument is first converted to the property's declared type, so a host may pass, for
// example, text for a numeric property if VariantChangeType can convert it. A null object clears
// Picture or MouseIcon. For Font, a null object reaches putFont, which rejects it.
HRESULT SoftBtn::PutProperty(const PropertyInfo& p, const VARIANT& arg)
{
    Variant v;
    HRESULT hr = VariantChangeType(v.get(), &arg, p.valueVt);
    if (FAILED(hr)) return hr;
    switch (p.id) {
    case DISPID_Picture:
    case DISPID_MouseIcon:
    case DISPID_Font: {
        IUnknown* o = v.object();
        if (p.id == DISPID_Font) {
            ComPtr<IFont> f;
            if (o && FAILED(o->QueryInterface(IID_IFont, f.putVoid()))) return DISP_E_TYPEMISMATCH;
            return putFont(f.get());
        }
        ComPtr<IPicture> pic;
        if (o && FAILED(o->QueryInterface(IID_IPicture, pic.putVoid()))) return DISP_E_TYPEMISMATCH;
        return p.id == DISPID_Picture ? putPicture(pic.get()) : putMouseIcon(pic.get());
    }
    case DISPID_BorderWidth: return putBorderWidth(v.raw().iVal);
    case DISPID_Style: return putStyle(v.raw().lVal);
    case DISPID_Value: return putValue(v.raw().boolVal != 0);
    case DISPID_BackColor: return putColor(v.raw().ulVal, backColor_, DISPID_BackColor);
    case DISPID_ForeColor: return putColor(v.raw().ulVal, foreColor_, DISPID_ForeColor);
    case DISPID_MousePointer: return putMousePointer(v.raw().lVal);
    case DISPID_Caption: return putCaption(QString::fromStdU16String(FromBstr(v.raw().bstrVal)));
    case DISPID_Font3D: return putFont3D(v.raw().lVal);
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

// ---------------------------------------------------------------- property sets

HRESULT SoftBtn::putPicture(IPicture* pic)
{
    // A picture with a zero handle counts as none. Its size is converted from HIMETRIC, so 846 by
    // 846 gives 480 by 480 twips.
    pic = PictureOrNone(pic);
    picture_ = ComPtr<IPicture>::Ref(pic);
    if (pic) {
        int32_t w = 0, h = 0;
        pic->get_Width(&w);
        pic->get_Height(&h);
        pictureWidthTwips_ = HimetricToTwips(w);
        pictureHeightTwips_ = HimetricToTwips(h);
        pictureImage_ = ImageOf(pic);
    } else {
        pictureImage_ = QImage();
    }
    // Clear the surface, then size and draw.
    QColor back;
    if (!drawing_.isNull() && TranslateColor(backColor_, &back)) drawing_.fill(back);
    // With a picture, Resize sets the control to border plus picture size.
    Resize();
    return PaintAndNotify(DISPID_Picture);
}

HRESULT SoftBtn::putBorderWidth(int16_t v)
{
    // An out-of-range value shows a message box, returns S_OK and keeps the old width.
    if (v < 1 || v > 10) {
        ShowInvalidValue();
        return S_OK;
    }
    borderWidth_ = v;
    // Example: a width of 3 gives 45 twips, which Resize adds to the picture size and Paint halves
    // to place the picture.
    borderTwips_ = static_cast<int16_t>(RoundHalfEven(v * static_cast<double>(kTwipsPerPixel)));
    ApplyLineWidths();
    Resize();
    Notify(DISPID_BorderWidth);
    return S_OK;
}

HRESULT SoftBtn::putStyle(int32_t v)
{
    style_ = v;
    Notify(DISPID_Style);
    return S_OK;
}

HRESULT SoftBtn::putValue(bool v)
{
    // Setting the current value again does nothing, and no notification is sent.
    if ((value_ != 0) == v) return S_OK;
    // Replay a press over the control: the pointer enters at the corner,
    // presses, releases and leaves.
    {
        int16_t b = 0, s = 0;
        float x = 0, y = 0;
        // Entering at (0,0) sets pointerInside_, so the following MouseUp toggles value_ in the
        // non-command style. The final move to (-1,-1) lands outside.
        MouseMove(b, s, x, y);
    }
    {
        int16_t b = 1, s = 0;
        float x = 0, y = 0;
        MouseDown(b, s, x, y);
    }
    {
        int16_t b = 1, s = 0;
        float x = 0, y = 0;
        MouseUp(b, s, x, y);
    }
    {
        int16_t b = 0, s = 0;
        float x = -1, y = -1;
        MouseMove(b, s, x, y);
    }
    Notify(DISPID_Value);
    return S_OK;
}

HRESULT SoftBtn::putColor(OLE_COLOR c, OLE_COLOR& color, DISPID id)
{
    QColor q;
    // A colour TranslateColor rejects leaves the stored colour unchanged.
    if (!TranslateColor(c, &q)) return CTL_E_INVALIDPROPERTYVALUE;
    color = c;
    return PaintAndNotify(id);
}

HRESULT SoftBtn::putFont(IFont* f)
{
    // A copy is stored, so later changes to the caller's font object do not reach the button.
    if (!f) return CTL_E_INVALIDPROPERTYVALUE;
    font_ = ComPtr<IFont>::Adopt(LibraryFont::CopyOf(f));
    return PaintAndNotify(DISPID_Font);
}

HRESULT SoftBtn::putMouseIcon(IPicture* pic)
{
    pic = PictureOrNone(pic);
    mouseIcon_ = ComPtr<IPicture>::Ref(pic);
    // With no picture, the image is null and the hotspot stays at 0,0.
    mouseIconImage_ = ImageOf(pic);
    mouseIconHotX_ = mouseIconHotY_ = 0;
    if (pic) pic->GetHotspot(&mouseIconHotX_, &mouseIconHotY_);
    ApplyCursor();
    Notify(DISPID_MouseIcon);
    return S_OK;
}

HRESULT SoftBtn::putMousePointer(int32_t v)
{
    // The accepted range 0..15 is exactly what ApplyCursor's 16-entry shape table can index;
    // PointerCustom is handled apart.
    if (!((v >= 0 && v <= 15) || v == PointerCustom)) return CTL_E_INVALIDPROPERTYVALUE;
    mousePointer_ = static_cast<int16_t>(v);
    ApplyCursor();
    Notify(DISPID_MousePointer);
    return S_OK;
}

HRESULT SoftBtn::putCaption(const QString& c)
{
    caption_ = c;
    return PaintAndNotify(DISPID_Caption);
}

HRESULT SoftBtn::putFont3D(int32_t v)
{
    // No repaint here; the new style is used the next time Paint runs.
    font3D_ = v;  // shows at the next paint
    Notify(DISPID_Font3D);
    return S_OK;
}

// ---------------------------------------------------------------- drawing

void SoftBtn::SetButtonState(int state)
{
    // UP lights the top and left edges and shades the bottom and right; Down swaps them. Flat
    // keeps the colours and hides all four lines, and SurfacePaint skips hidden lines.
    switch (state) {
    case UP:
        currentState_ = UP;
        lnTop_.color = lnLeft_.color = kHighlight3D;
        lnBottom_.color = lnRight_.color = kShadow3D;
        break;
    case Down:
        currentState_ = Down;
        lnTop_.color = lnLeft_.color = kShadow3D;
        lnBottom_.color = lnRight_.color = kHighlight3D;
        break;
    case Flat: currentState_ = Flat; break;
    default: break;
    }
    for (EdgeLine* l : {&lnBottom_, &lnTop_, &lnLeft_, &lnRight_}) l->visible = state != Flat;
    if (window_) window_->update();
}

void SoftBtn::ApplyLineWidths()
{
    for (EdgeLine* l : {&lnTop_, &lnLeft_, &lnBottom_, &lnRight_}) l->width = borderWidth_;
    if (window_) window_->update();
}

// With a picture, SetSize runs with askSite true, and SetSize calls Resize again. That second call
// finds the sizes equal, so the recursion stops there.
void SoftBtn::Resize()
{
    if (picture_) {
        const int32_t w = borderTwips_ + pictureWidthTwips_;
        const int32_t h = borderTwips_ + pictureHeightTwips_;
        if (w != widthTwips_ || h != heightTwips_) SetSize(w, h, true);
    }
    // Edges are inset by 10 twips. For a 375-twip button, 365 twips is 24.3 pixels, which rounds
    // to 24, while the 1-twip start maps to 0. The edges then sit on pixels 0 and 24 of a 25-pixel
    // surface.
    const auto W = static_cast<int32_t>(RoundHalfEven(widthTwips_ - 10.0));
    const auto H = static_cast<int32_t>(RoundHalfEven(heightTwips_ - 10.0));
    lnLeft_.x1 = 1, lnLeft_.y1 = 1, lnLeft_.x2 = 1, lnLeft_.y2 = H;
    lnRight_.x1 = W, lnRight_.y1 = 1, lnRight_.x2 = W, lnRight_.y2 = H;
    lnTop_.x1 = 1, lnTop_.y1 = 1, lnTop_.x2 = W, lnTop_.y2 = 1;
    lnBottom_.x1 = 1, lnBottom_.y1 = H, lnBottom_.x2 = W, lnBottom_.y2 = H;
    if (window_) window_->update();
}

// Estimates the caption's top-left corner from the font size and the caption's ANSI byte count.
// The 9-point fallback applies when there is no font. Example: width and height 375, 9 points and
// "SoftBtn": 375 - 7*0.65*135 = -239.25, which rounds to -239, and halving toward zero gives x =
// -119. For y, 375 - 175.5 = 199.5 rounds to the even 200, giving y = 100.
HRESULT SoftBtn::CaptionPosition(int16_t* x, int32_t* y) const
{
    double points = 9;
    if (font_) font_->get_Size(&points);
    // The font size taken as pixels, in twips.
    const double U = points * kTwipsPerPixel;
    const double V = points * kTwipsPerPixel;
    const int N = AnsiByteCount(caption_);
    const double xr = RoundHalfEven(widthTwips_ - N * 0.65 * U);
    const double yr = RoundHalfEven(heightTwips_ - V * 1.3);
    if (std::fabs(xr) > 2147483647.0 || std::fabs(yr) > 2147483647.0) return CTL_E_OVERFLOW;
    const long long xi = static_cast<long long>(xr) / 2;
    const long long yi = static_cast<long long>(yr) / 2;
    // Only x must fit a 16-bit integer here; Draw3DCaption checks y itself.
    if (!FitsInteger(xi)) return CTL_E_OVERFLOW;
    *x = static_cast<int16_t>(xi);
    *y = static_cast<int32_t>(yi);
    return S_OK;
}

// drawText places the baseline, so the ascent is added to put the text's top at y. The metrics are
// taken for the drawing_ image, the device painted on.
HRESULT SoftBtn::PrintCaption(QPainter& p, const QString& caption, int32_t x, int32_t y, OLE_COLOR color)
{
    QColor c;
    if (!TranslateColor(color, &c)) return CTL_E_INVALIDPROPERTYVALUE;
    const QFont f = QtFontOf(font_.get());
    p.setFont(f);
    p.setPen(c);
    const QFontMetrics fm(f, &drawing_);
    p.drawText(QPoint(TwipsToPixels(x), TwipsToPixels(y) + fm.ascent()), caption);
    return S_OK;
}

// Raised (1) draws white up-left and dark grey down-right; any other value reverses them. The fore
// colour is drawn last at the centre. Offsets of 15 twips are one pixel.
HRESULT SoftBtn::Draw3DCaption(QPainter& p, const QString& caption, int raised)
{
    int16_t x = 0;
    int32_t y = 0;
    HRESULT hr = CaptionPosition(&x, &y);
    if (FAILED(hr)) return hr;
    // The offsets are Integer arithmetic.
    if (!FitsInteger(y) || !FitsInteger(x - 15LL) || !FitsInteger(x + 15LL) || !FitsInteger(y - 15LL) ||
        !FitsInteger(y + 15LL))
        return CTL_E_OVERFLOW;
    hr = PrintCaption(p, caption, x - 15, y - 15, raised == 1 ? kWhite : kDarkGrey);
    if (FAILED(hr)) return hr;
    hr = PrintCaption(p, caption, x + 15, y + 15, raised == 1 ? kDarkGrey : kWhite);
    if (FAILED(hr)) return hr;
    return PrintCaption(p, caption, x, y, foreColor_);
}

// Zero or negative sizes give a null image. The update is requested before drawing, but Qt paints
// later, so the widget still shows the finished image. The picture is placed at half the border:
// 45 twips gives 22.5, then 1.5, then 2 pixels. Caption errors are returned after the picture is
// drawn. Font3D values other than the three cases draw no caption.
HRESULT SoftBtn::Paint()
{
    // While Load sets one property after another, each would draw the button
    // anew; it is drawn once, when first shown.
    if (loading_) {
        drawingStale_ = true;
        return S_OK;
    }
    const int w = std::max(PixelWidth(), 0);
    const int h = std::max(PixelHeight(), 0);
    if (drawing_.size() != QSize(w, h)) drawing_ = QImage(w, h, QImage::Format_RGB32);
    drawingStale_ = false;
    if (window_) window_->update();
    if (drawing_.isNull()) return S_OK;

    QColor back;
    // An invalid back colour paints black instead of failing.
    if (!TranslateColor(backColor_, &back)) back = Qt::black;
    drawing_.fill(back);
    QPainter p(&drawing_);
    if (!pictureImage_.isNull()) {
        const int at = TwipsToPixels(borderTwips_ / 2.0);
        p.drawImage(QPoint(at, at), pictureImage_);
    }
    switch (font3D_) {
    case Font3DNone: {
        int16_t x = 0;
        int32_t y = 0;
        const HRESULT hr = CaptionPosition(&x, &y);
        if (FAILED(hr)) return hr;
        return PrintCaption(p, caption_, x, y, foreColor_);
    }
    case Font3DRaised: return Draw3DCaption(p, caption_, 1);
    case Font3DInset: return Draw3DCaption(p, caption_, 0);
    default: return S_OK;  // no caption
    }
}

void SoftBtn::SurfacePaint(QPainter& p)
{
    if (drawingStale_ || drawing_.size() != QSize(PixelWidth(), PixelHeight())) {
        // window_ is cleared during Paint so that Paint's update() call requests no new paint
        // while one is running. The guarded pointer then restores it.
        QPointer<SoftBtnSurface> w = window_;
        window_ = nullptr;  // no further update request from inside a paint
        Paint();
        window_ = w;
    }
    p.drawImage(0, 0, drawing_);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Edges are drawn straight onto the widget, not into drawing_. A state change then needs only
    // update(), not a new Paint.
    for (const EdgeLine* l : {&lnTop_, &lnLeft_, &lnBottom_, &lnRight_}) {
        if (!l->visible) continue;
        QColor c;
        if (!TranslateColor(l->color, &c)) continue;
        DrawLine(p, *l, c);
    }
}

// A line `width` pixels wide centred on its pixel row or column. The edges
// run along the outermost pixels, so an even width puts its extra pixel on
// the outer side: every edge then shows the same part of its width.
void SoftBtn::DrawLine(QPainter& p, const EdgeLine& l, const QColor& c) const
{
    // Example, width 2: lo is 1 and hi is 0. The top edge at row 0 fills rows -1..0, and the
    // bottom edge at row 24 of a 25-pixel button fills rows 24..25. Each edge shows one pixel, and
    // the other is off the surface. Width 3 fills -1..1 and 23..25.
    const int x1 = TwipsToPixels(l.x1), y1 = TwipsToPixels(l.y1);
    const int x2 = TwipsToPixels(l.x2), y2 = TwipsToPixels(l.y2);
    const int w = std::max(1, l.width);
    const int lo = w / 2, hi = (w - 1) / 2;
    if (y1 == y2) {
        const int top = y1 < PixelHeight() / 2 ? y1 - lo : y1 - hi;
        p.fillRect(QRect(QPoint(std::min(x1, x2) - lo, top), QPoint(std::max(x1, x2) + hi, top + w - 1)), c);
    } else if (x1 == x2) {
        const int left = x1 < PixelWidth() / 2 ? x1 - lo : x1 - hi;
        p.fillRect(QRect(QPoint(left, std::min(y1, y2) - lo), QPoint(left + w - 1, std::max(y1, y2) + hi)), c);
    } else {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPoint(x1, y1), QPoint(x2, y2));
    }
}

// Only flags the image; the next SurfacePaint redraws it.
void SoftBtn::SurfaceExposed() { drawingStale_ = true; }

int SoftBtn::PixelWidth() const { return TwipsToPixels(widthTwips_); }
int SoftBtn::PixelHeight() const { return TwipsToPixels(heightTwips_); }

// ---------------------------------------------------------------- mouse

void SoftBtn::RaiseMouse(DISPID id, int16_t& button, int16_t& shift, float& x, float& y)
{
    // The arguments go in reverse order, so a[3] is Button, the first parameter. They are passed
    // by reference, so a sink may change button, shift, x or y, and the caller reads the changed
    // values.
    VARIANT a[4];
    for (VARIANT& v : a) VariantInit(&v);
    // Arguments in reverse order.
    a[3].vt = VT_I2 | VT_BYREF;
    a[3].piVal = &button;
    a[2].vt = VT_I2 | VT_BYREF;
    a[2].piVal = &shift;
    a[1].vt = VT_R4 | VT_BYREF;
    a[1].pfltVal = &x;
    a[0].vt = VT_R4 | VT_BYREF;
    a[0].pfltVal = &y;
    Raise(id, a, 4);
}

void SoftBtn::Raise(DISPID id, VARIANT* args, uint32_t count)
{
    DISPPARAMS dp{args, nullptr, count, 0};
    // Every sink in the event list is called through IDispatch, since Advise stored dispatch
    // interfaces for events. Sink results are ignored.
    for (const ComPtr<IUnknown>& s : events_.Sinks()) static_cast<IDispatch*>(s.get())->Invoke(id, DISPATCH_METHOD, &dp, nullptr);
}

void SoftBtn::MouseDown(int16_t& button, int16_t& shift, float& x, float& y)
{
    RaiseMouse(DISPID_MouseDown, button, shift, x, y);
    // This tests the button value after the first raise, so a sink that changed it decides whether
    // the press goes Down.
    if (button & 1) {
        leftDown_ = true;
        SetButtonState(Down);
    }
    RaiseMouse(DISPID_MouseDown, button, shift, x, y);
}

void SoftBtn::MouseMove(int16_t& button, int16_t& shift, float& x, float& y)
{
    RaiseMouse(DISPID_MouseMove, button, shift, x, y);
    // Inside includes the edges: 0..width and 0..height twips.
    pointerInside_ = 0 <= x && x <= widthTwips_ && 0 <= y && y <= heightTwips_;
    leftDown_ = (button & 1) != 0;
    // In command style, or while value_ is off: inside gives Down with the left button held and UP
    // without it; outside gives UP when held and Flat otherwise. A toggle button that is on keeps
    // its drawn state.
    const bool push = style_ == CommandButtonStyle;
    if (push || !value_) {
        if (pointerInside_) SetButtonState(leftDown_ ? Down : UP);
        else SetButtonState(leftDown_ ? UP : Flat);
    }
    // captureHeld_ is set whenever the pointer is inside. It clears only outside with the left
    // button up, and SurfaceLeft reacts only while it is set.
    if (pointerInside_) captureHeld_ = true;
    else if (!leftDown_) captureHeld_ = false;
    RaiseMouse(DISPID_MouseMove, button, shift, x, y);
}

void SoftBtn::MouseUp(int16_t& button, int16_t& shift, float& x, float& y)
{
    RaiseMouse(DISPID_MouseUp, button, shift, x, y);
    if (button & 1) {
        leftDown_ = false;
        // Command style just springs back to UP. Toggle styles flip value_ only when the last move
        // left the pointer inside.
        if (style_ == CommandButtonStyle) {
            SetButtonState(UP);
        } else if (pointerInside_) {
            value_ = value_ ? VARIANT_FALSE : VARIANT_TRUE;
            SetButtonState(value_ ? Down : Flat);
            VARIANT a;
            VariantInit(&a);
            a.vt = VT_BOOL | VT_BYREF;
            a.pboolVal = &value_;  // the host may assign the stored value itself
            // The state is set before the event runs, so a sink that writes value_ through the
            // reference changes the value but not the drawn state.
            Raise(DISPID_ValueChanged, &a, 1);
        }
    }
    // Keep following the pointer so that it is seen leaving.
    captureHeld_ = true;
    RaiseMouse(DISPID_MouseUp, button, shift, x, y);
}

void SoftBtn::Click() { Raise(DISPID_Click, nullptr, 0); }

void SoftBtn::SurfaceMouse(QMouseEvent* e)
{
    // Example: a pixel position of 10.5 becomes 157.5 twips. The KeepAlive guard spans the event
    // callbacks.
    const auto keep = KeepAlive();
    int16_t shift = VbShift(e->modifiers());
    float x = static_cast<float>(e->position().x() * kTwipsPerPixel);
    float y = static_cast<float>(e->position().y() * kTwipsPerPixel);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {  // a quick second press is a press like any other
        int16_t b = VbButton(e->button());
        // leftPressed_ marks a left press that began on this surface. Click fires only when the
        // matching release also falls inside the widget's rectangle.
        if (e->button() == Qt::LeftButton) leftPressed_ = true;
        MouseDown(b, shift, x, y);
        break;
    }
    case QEvent::MouseButtonRelease: {
        int16_t b = VbButton(e->button());
        MouseUp(b, shift, x, y);
        if (e->button() == Qt::LeftButton && leftPressed_) {
            leftPressed_ = false;
            if (window_ && window_->rect().contains(e->position().toPoint())) Click();
        }
        break;
    }
    case QEvent::MouseMove: {
        int16_t b = VbButtons(e->buttons());
        MouseMove(b, shift, x, y);
        break;
    }
    default: break;
    }
}

void SoftBtn::SurfaceLeft()
{
    // While the left button is down the press's own moves tell where the
    // pointer is; its release and the next move outside follow.
    if (!captureHeld_ || leftPressed_ || !window_) return;
    const auto keep = KeepAlive();
    // Where the pointer is now; left by other means (covered, hidden) it
    // counts as just past the corner.
    QPoint at = window_->mapFromGlobal(QCursor::pos());
    // The pointer is still within the rectangle only when the widget was left without moving, for
    // example covered. (-1,-1) then makes MouseMove see it as outside.
    if (window_->rect().contains(at)) at = QPoint(-1, -1);
    int16_t button = VbButtons(QGuiApplication::mouseButtons());
    int16_t shift = VbShift(QGuiApplication::keyboardModifiers());
    float x = static_cast<float>(at.x() * kTwipsPerPixel);
    float y = static_cast<float>(at.y() * kTwipsPerPixel);
    MouseMove(button, shift, x, y);
}

namespace {
// The cursor of a picture. Buttons mostly share one mouse icon: the cursor
// made for the last picture serves every button whose picture is the same.
QCursor CursorOf(const QImage& image, int hotX, int hotY)
{
    // Kept for the life of the process (a cursor must not outlive the
    // application object in a static's destructor).
    static QImage* lastImage = nullptr;
    static QPoint lastHot;
    static QCursor* last = nullptr;
    // The statics are heap objects that are never freed at exit; each rebuild deletes the previous
    // pair first.
    if (!last || *lastImage != image || lastHot != QPoint(hotX, hotY)) {
        delete last;
        delete lastImage;
        last = new QCursor(QPixmap::fromImage(image), hotX, hotY);
        lastImage = new QImage(image);
        lastHot = QPoint(hotX, hotY);
    }
    return *last;
}
} // namespace

void SoftBtn::ApplyCursor()
{
    // Without a window nothing is applied. InPlaceActivate applies the cursor again once the
    // window exists.
    if (!window_) return;
    if (mousePointer_ == PointerStandard) {
        window_->unsetCursor();
    } else if (mousePointer_ == PointerCustom) {
        if (mouseIconImage_.isNull()) window_->unsetCursor();
        else window_->setCursor(CursorOf(mouseIconImage_, mouseIconHotX_, mouseIconHotY_));
    } else {
        static const Qt::CursorShape shapes[16] = {
            Qt::ArrowCursor,     Qt::ArrowCursor,    Qt::CrossCursor,    Qt::IBeamCursor,
            Qt::ArrowCursor,     Qt::SizeAllCursor,  Qt::SizeBDiagCursor, Qt::SizeVerCursor,
            Qt::SizeFDiagCursor, Qt::SizeHorCursor,  Qt::UpArrowCursor,  Qt::WaitCursor,
            Qt::ForbiddenCursor, Qt::BusyCursor,     Qt::WhatsThisCursor, Qt::SizeAllCursor};
        // mousePointer_ is 0..15 here, as putMousePointer and Load only let in that range or
        // PointerCustom.
        window_->setCursor(shapes[mousePointer_]);
    }
}

// ---------------------------------------------------------------- container

void SoftBtn::Notify(DISPID id)
{
    // Also marks the button dirty, which Save clears. Sink results are ignored, and the loop walks
    // a snapshot.
    dirty_ = true;
    for (const ComPtr<IUnknown>& s : notify_.Sinks()) static_cast<IPropertyNotifySink*>(s.get())->OnChanged(id);
}

HRESULT SoftBtn::PaintAndNotify(DISPID id)
{
    // When Paint fails, for example with CTL_E_OVERFLOW for a caption too long to place, the
    // property is already stored but no notification is sent. During Load, Paint only marks the
    // image stale and succeeds.
    const HRESULT hr = Paint();
    if (FAILED(hr)) return hr;
    Notify(id);
    return S_OK;
}

// Defaults to true when there is no site, the site has no IDispatch, the call fails or the result
// is not a boolean.
bool SoftBtn::AmbientUserMode() const
{
    if (!site_) return true;
    auto d = site_.query<IDispatch>(IID_IDispatch);
    if (!d) return true;
    Variant r;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (FAILED(d->Invoke(DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET, &none, r.receive()))) return true;
    bool ok = false;
    const bool user = r.toBool(&ok);
    return ok ? user : true;
}

ComPtr<IFont> SoftBtn::AmbientFont() const
{
    if (site_) {
        if (auto d = site_.query<IDispatch>(IID_IDispatch)) {
            Variant r;
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            // A copy of the container's font is returned, so later changes to the ambient font do
            // not reach the button. Any failure gives the default font.
            if (SUCCEEDED(d->Invoke(DISPID_AMBIENT_FONT, DISPATCH_PROPERTYGET, &none, r.receive())) && r.object()) {
                ComPtr<IFont> f;
                if (SUCCEEDED(r.object()->QueryInterface(IID_IFont, f.putVoid())) && f)
                    return ComPtr<IFont>::Adopt(LibraryFont::CopyOf(f.get()));
            }
        }
    }
    return DefaultFont();
}

void SoftBtn::ShowInvalidValue()
{
    // Needs a widgets application. exec runs a nested event loop, which is why the KeepAlive guard
    // is taken. The box is parented to the button's top-level window when one exists.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const auto keep = KeepAlive();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vantrellis"), QStringLiteral("输入值无效!"), QMessageBox::Ok,
                    window_ ? window_->window() : nullptr);
    box.exec();
}

HRESULT SoftBtn::FindConnectionPoint(const IID& iid, IConnectionPoint** out)
{
    if (!out) return E_POINTER;
    // Returns the button's own connection objects, each with a reference added for the caller.
    if (iid == DIID___SoftBtn) *out = &events_;
    else if (iid == IID_IPropertyNotifySink) *out = &notify_;
    else {
        *out = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    (*out)->AddRef();
    return S_OK;
}

HRESULT SoftBtn::GetClassInfo(ITypeInfo** out)
{
    if (!out) return E_POINTER;
    *out = CoclassTypeInfo();
    (*out)->AddRef();
    return S_OK;
}

HRESULT SoftBtn::SetClientSite(IOleClientSite* site)
{
    // A null site clears the stored one.
    site_ = ComPtr<IOleClientSite>::Ref(site);
    return S_OK;
}

HRESULT SoftBtn::GetClientSite(IOleClientSite** site)
{
    if (!site) return E_POINTER;
    *site = site_.get();
    if (*site) (*site)->AddRef();
    return S_OK;
}

HRESULT SoftBtn::Close()
{
    // The window goes first, then the sink lists, then the site. Releasing these may run host
    // code, so the KeepAlive guard covers the whole sequence.
    const auto keep = KeepAlive();
    DestroyWindow();
    events_.Clear();
    notify_.Clear();
    site_.reset();
    return S_OK;
}

// ---------------------------------------------------------------- window

HRESULT SoftBtn::InPlaceActivate(WindowHandle parent)
{
    // The parent handle is taken as a QWidget pointer. An existing surface is reused and
    // reparented when needed. The stale flag makes the first paint draw the button.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return E_UNEXPECTED;
    auto* p = reinterpret_cast<QWidget*>(parent);
    if (!window_) window_ = new SoftBtnSurface(this, p);
    else if (window_->parentWidget() != p) window_->setParent(p);
    drawingStale_ = true;
    SyncWindow();
    ApplyCursor();
    window_->show();
    return S_OK;
}

HRESULT SoftBtn::InPlaceDeactivate()
{
    DestroyWindow();
    return S_OK;
}

// window_ is cleared before the surface is detached or deleted. Inside the surface's own event
// handler, deletion is deferred: the later DeferredDelete event passes through event() without
// touching depth_.
void SoftBtn::DestroyWindow()
{
    if (!window_) return;
    SoftBtnSurface* w = window_;
    window_ = nullptr;
    w->Detach();
    if (w->InEvent()) {  // the window's own handler is still running
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
}

void SoftBtn::SyncWindow()
{
    // Negative sizes are clamped to 0 for the widget geometry.
    if (window_) window_->setGeometry(leftPx_, topPx_, std::max(PixelWidth(), 0), std::max(PixelHeight(), 0));
}

void SoftBtn::SetSize(int32_t widthTwips, int32_t heightTwips, bool askSite)
{
    // Equal sizes return early, which also ends the Resize-SetSize recursion.
    if (widthTwips == widthTwips_ && heightTwips == heightTwips_) return;
    widthTwips_ = widthTwips;
    heightTwips_ = heightTwips;
    drawingStale_ = true;
    SyncWindow();
    Resize();
    // Only size changes the button makes itself report to the container. SetObjectRects passes
    // false because the container chose that rectangle.
    if (askSite && site_) {
        if (auto ip = site_.query<IOleInPlaceSite>(IID_IOleInPlaceSite)) {
            const RECT r{leftPx_, topPx_, leftPx_ + PixelWidth(), topPx_ + PixelHeight()};
            ip->OnPosRectChange(&r);
        }
    }
}

HRESULT SoftBtn::SetObjectRects(const RECT* pos)
{
    if (!pos) return E_POINTER;
    // An inverted rectangle is rejected. A zero-size one is accepted.
    if (pos->right < pos->left || pos->bottom < pos->top) return E_INVALIDARG;
    const auto keep = KeepAlive();
    leftPx_ = pos->left;
    topPx_ = pos->top;
    // Example: a rectangle 25 pixels wide gives 375 twips.
    const int32_t w = (pos->right - pos->left) * kTwipsPerPixel;
    const int32_t h = (pos->bottom - pos->top) * kTwipsPerPixel;
    if (w != widthTwips_ || h != heightTwips_) SetSize(w, h, false);
    else SyncWindow();
    return S_OK;
}

HRESULT SoftBtn::GetObjectRect(RECT* pos)
{
    if (!pos) return E_POINTER;
    *pos = RECT{leftPx_, topPx_, leftPx_ + PixelWidth(), topPx_ + PixelHeight()};
    return S_OK;
}

HRESULT SoftBtn::GetWindow(WindowHandle* window)
{
    if (!window) return E_POINTER;
    *window = reinterpret_cast<WindowHandle>(window_.data());
    return S_OK;
}

// ---------------------------------------------------------------- persistence

HRESULT SoftBtn::GetClassID(CLSID* clsid)
{
    if (!clsid) return E_POINTER;
    *clsid = CLSID_SoftBtn;
    return S_OK;
}

HRESULT SoftBtn::InitNew()
{
    const auto keep = KeepAlive();
    // putBorderWidth(1) already sets borderTwips_ to 15, and the next line recomputes the same
    // value. putValue(false) replays a click only if value_ is currently on.
    SetButtonState(UP);
    SetSize(kNewSizeTwips, kNewSizeTwips, true);
    putBorderWidth(1);
    borderTwips_ = static_cast<int16_t>(RoundHalfEven(borderWidth_ * static_cast<double>(kTwipsPerPixel)));
    picture_.reset();
    pictureImage_ = QImage();
    putStyle(CommandButtonStyle);
    putValue(false);
    font_ = AmbientFont();
    // Caption and Font3D are assigned directly, without Paint or notification. The stale flag
    // below makes the next SurfacePaint draw them.
    caption_ = kDefaultCaption;
    font3D_ = Font3DNone;
    drawingStale_ = true;  // first shown after this
    if (window_) window_->update();
    return S_OK;
}

HRESULT SoftBtn::Load(IPropertyBag* bag)
{
    if (!bag) return E_POINTER;
    const auto keep = KeepAlive();
    // While loading_ is set, each put* call's Paint only marks the image stale. The scope guard
    // clears the flag on every return path.
    loading_ = true;
    const auto loaded = qScopeGuard([this] { loading_ = false; });
    Variant v;
    // On a design surface the edges show; at run time the button rests flat.
    SetButtonState(AmbientUserMode() ? Flat : UP);

    // The picture is read first, so the control is sized to it before the border width changes
    // that size again.
    putPicture(ReadObject<IPicture>(bag, u"Picture", IID_IPicture).get());

    // A missing width gives 1. A stored width outside 1..10 shows the invalid-value message and
    // keeps the current width.
    putBorderWidth(ReadValue(bag, u"BorderWidth", VT_I2, &v) ? v.raw().iVal : int16_t(1));
    borderTwips_ = static_cast<int16_t>(RoundHalfEven(borderWidth_ * static_cast<double>(kTwipsPerPixel)));
    ApplyLineWidths();

    putStyle(ReadValue(bag, u"Style", VT_I4, &v) ? v.raw().lVal : CommandButtonStyle);
    putValue(ReadValue(bag, u"Value", VT_BOOL, &v) ? v.raw().boolVal != 0 : false);
    putCaption(ReadValue(bag, u"Caption", VT_BSTR, &v) ? QString::fromStdU16String(FromBstr(v.raw().bstrVal))
                                                       : kDefaultCaption);

    QColor probe;
    // A colour is kept only if TranslateColor accepts it; missing or invalid colours fall back to
    // the defaults.
    backColor_ = ReadValue(bag, u"BackColor", VT_I4, &v) && TranslateColor(static_cast<OLE_COLOR>(v.raw().lVal), &probe)
                     ? static_cast<OLE_COLOR>(v.raw().lVal)
                     : kDefaultBackColor;
    if (auto f = ReadObject<IFont>(bag, u"Font", IID_IFont)) font_ = ComPtr<IFont>::Adopt(LibraryFont::CopyOf(f.get()));
    else font_ = AmbientFont();
    foreColor_ = ReadValue(bag, u"ForeColor", VT_I4, &v) && TranslateColor(static_cast<OLE_COLOR>(v.raw().lVal), &probe)
                     ? static_cast<OLE_COLOR>(v.raw().lVal)
                     : kDefaultForeColor;

    putMouseIcon(ReadObject<IPicture>(bag, u"MouseIcon", IID_IPicture).get());

    int16_t pointer = ReadValue(bag, u"MousePointer", VT_I2, &v) ? v.raw().iVal : int16_t(0);
    // Out-of-range pointers become PointerStandard rather than failing the load.
    if (!((pointer >= 0 && pointer <= 15) || pointer == PointerCustom)) pointer = PointerStandard;
    mousePointer_ = pointer;
    ApplyCursor();

    caption_ = ReadValue(bag, u"Caption", VT_BSTR, &v) ? QString::fromStdU16String(FromBstr(v.raw().bstrVal))
                                                       : kDefaultCaption;
    // Any stored Font3D number is kept; Paint draws no caption for values outside its three cases.
    font3D_ = ReadValue(bag, u"Font3D", VT_I4, &v) ? v.raw().lVal : Font3DNone;

    drawingStale_ = true;  // first shown after this
    if (window_) window_->update();
    return S_OK;
}

HRESULT SoftBtn::Save(IPropertyBag* bag, bool clearDirty, bool saveAllProperties)
{
    if (!bag) return E_POINTER;
    const auto keep = KeepAlive();
    HRESULT result = S_OK;
    // A failed write records its result, but writing continues, so the bag gets every other
    // property. The last failure is returned.
    auto write = [&](const char16_t* name, const Variant& value) {
        const HRESULT hr = bag->Write(name, &value.raw());
        if (FAILED(hr)) result = hr;
    };
    const bool all = saveAllProperties;
    // Without saveAllProperties, only values that differ from the defaults are written. With it, a
    // missing picture is written as an empty object.
    if (all || picture_) write(u"Picture", Variant::Object(picture_.get()));
    if (all || borderWidth_ != 1) write(u"BorderWidth", Variant::I2(borderWidth_));
    if (all || style_ != CommandButtonStyle) write(u"Style", Variant::I4(style_));
    if (all || value_) write(u"Value", Variant::Bool(value_ != 0));
    // Colours are written as I4, the type Load reads them back with.
    if (all || backColor_ != kDefaultBackColor) write(u"BackColor", Variant::I4(static_cast<int32_t>(backColor_)));
    // The font is written when there is none, or when IsEqual does not report S_OK against the
    // ambient font, which is the one Load falls back to.
    if (all || !font_ || font_->IsEqual(AmbientFont().get()) != S_OK) write(u"Font", Variant::Object(font_.get()));
    if (all || foreColor_ != kDefaultForeColor) write(u"ForeColor", Variant::I4(static_cast<int32_t>(foreColor_)));
    if (all || mouseIcon_) write(u"MouseIcon", Variant::Object(mouseIcon_.get()));
    if (all || mousePointer_ != PointerStandard) write(u"MousePointer", Variant::I2(mousePointer_));
    if (all || caption_ != kDefaultCaption) write(u"Caption", Variant::Text(caption_.toStdU16String()));
    if (all || font3D_ != Font3DNone) write(u"Font3D", Variant::I4(font3D_));
    // The dirty flag clears only when the caller asks and every write succeeded.
    if (clearDirty && SUCCEEDED(result)) dirty_ = false;
    return result;
}

}  // namespace vtl
