/*
 * Embeds one SoftBtn-style control in a Qt widget. CreateControl builds the control by class id
 * and requires its dispatch, OLE object, in-place, property-bag and connection-point interfaces,
 * then gives it a ClientSite, advises an EventSink and the property-change sink, sizes it,
 * activates it in place and loads its properties. Calls from the control come back through
 * ClientSite and EventSink, which hold a plain pointer to this site that the destructor clears
 * before releasing them. The widget's pixel size is pushed to the control by SyncControlRect.
 * Properties are read and written through IDispatch by dispatch id.
 */
#include "softbtn/softbtnsite.h"

#include "platform/accessibility.h"
#include "platform/vb.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>

using namespace vabi;
using namespace vabi::vantrellis;

namespace vhost {

// The container's side as the control sees it: the client site, the ambient
// properties (IDispatch), the in-place site and the property-change sink.
class SoftBtnSite::ClientSite final
    : public ComObject<ClientSite, IOleClientSite, DispatchById<>, IOleInPlaceSite, IPropertyNotifySink> {
public:
    // The pointer is not a reference: the site owns this object's first reference and calls Detach
    // before releasing it, so calls that arrive later find no site.
    explicit ClientSite(SoftBtnSite* site) : site_(site) {}
    void Detach() { site_ = nullptr; }

    HRESULT GetName(BSTR* name) override
    {
        if (!name) return E_POINTER;
        *name = ToBstr(site_ ? site_->name_.toStdU16String() : std::u16string());
        return S_OK;
    }
    // Ambient properties, by dispatch id.
    HRESULT Invoke(DISPID id, uint16_t flags, DISPPARAMS*, VARIANT* result) override
    {
        // Only property gets and method calls are answered; puts, and any call after Detach, get
        // DISP_E_MEMBERNOTFOUND.
        if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) || !site_) return DISP_E_MEMBERNOTFOUND;
        // With no result variant from the caller, the value goes into a scratch variant that is
        // cleared at once, so an ambient object such as the font is released rather than kept.
        VARIANT scratch;
        VariantInit(&scratch);
        const HRESULT hr = site_->Ambient(id, result ? result : &scratch);
        VariantClear(&scratch);
        return hr;
    }
    HRESULT OnPosRectChange(const RECT* pos) override
    {
        if (!pos) return E_POINTER;
        // The control asks for its own size here; the reply is always S_OK, even once detached.
        if (site_) site_->ControlAsksRect(*pos);
        return S_OK;
    }
    HRESULT OnChanged(DISPID id) override
    {
        if (site_) site_->ControlPropertyChanged(id);
        return S_OK;
    }
    // Every edit request is allowed.
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }

private:
    SoftBtnSite* site_;
};

// Receives the control's events.
class SoftBtnSite::EventSink final : public ComObject<EventSink, DispatchById<DispInterface<DIID___SoftBtn>>> {
public:
    explicit EventSink(SoftBtnSite* site) : site_(site) {}
    void Detach() { site_ = nullptr; }

    HRESULT Invoke(DISPID id, uint16_t, DISPPARAMS* params, VARIANT*) override
    {
        // Events are forwarded by dispatch id; the control always gets S_OK.
        if (site_) site_->ControlEvent(id, params);
        return S_OK;
    }

private:
    SoftBtnSite* site_;
};

namespace {
// A by-reference argument as a reference; a by-value one through a local copy.
short& ShortArg(VARIANT& v, short& local)
{
    // A by-reference short hands back the caller's own storage, so a handler that writes to it
    // changes the control's variable; any other type is converted into local, and writes to it are
    // lost.
    if (v.vt == (VT_I2 | VT_BYREF) && v.piVal) return *v.piVal;
    local = Variant(v).toShort();
    return local;
}
float& FloatArg(VARIANT& v, float& local)
{
    if (v.vt == (VT_R4 | VT_BYREF) && v.pfltVal) return *v.pfltVal;
    local = Variant(v).toFloat();
    return local;
}
}  // namespace

namespace {

// A screen reader speaks a SoftBtn as a button named by its caption, else its
// tool tip; a toggle button tells whether it is down; pressing one clicks it.
void registerAccessibleButton()
{
    platform::AccessibleKind kind;
    kind.role = QAccessible::PushButton;
    kind.caption = [](const QWidget* w) { return static_cast<const SoftBtnSite*>(w)->Caption(); };
    kind.checkable = [](const QWidget* w) {
        auto* site = static_cast<const SoftBtnSite*>(w);
        // An uncreated site is never reported as checkable, so Style is only asked of a live
        // control.
        return site->IsCreated() && site->Style() == ToggleButtonStyle;
    };
    kind.checked = [](const QWidget* w) { return static_cast<const SoftBtnSite*>(w)->Value(); };
    kind.press = [](QWidget* w) { static_cast<SoftBtnSite*>(w)->Press(); };
    platform::RegisterAccessibleKind(SoftBtnSite::staticMetaObject.className(), kind);
}

} // namespace

SoftBtnSite::SoftBtnSite(QWidget* parent) : QWidget(parent)
{
    // The static local runs the registration once per process, on the first site built.
    static const bool accessible = (registerAccessibleButton(), true);
    (void)accessible;
    // Each helper starts with one reference, released in the destructor after Detach.
    client_ = new ClientSite(this);
    sink_ = new EventSink(this);
}

SoftBtnSite::~SoftBtnSite()
{
    // Destroy runs first so the control unadvises and closes while both helpers still point at
    // this site.
    Destroy();
    client_->Detach();
    sink_->Detach();
    client_->Release();
    sink_->Release();
}

// Always returns false so callers can end with return Fail(...).
bool SoftBtnSite::Fail(HRESULT hr, const QString& what)
{
    lastResult_ = hr;
    lastError_ = what + QStringLiteral(": ") + ResultText(hr);
    return false;
}

bool SoftBtnSite::Create(const ControlDescription& description)
{
    name_ = description.name;
    index_ = description.index;
    // The description's bag is copied here; CreateControl later loads the control from bag_.
    bag_ = description.properties;
    return CreateControl(description.classId, &description);
}

bool SoftBtnSite::CreateNew(const QString& classId, const QString& controlName)
{
    name_ = controlName;
    // A new control has index -1 and an empty bag, and is set up by InitNew instead of Load.
    index_ = -1;
    bag_.Clear();
    return CreateControl(classId, nullptr);
}

bool SoftBtnSite::CreateControl(const QString& classId, const ControlDescription* d)
{
    Destroy();
    lastResult_ = S_OK;
    lastError_.clear();
    ComPtr<IUnknown> unk;
    HRESULT hr = CreateInstance(classId, IID_IUnknown, unk.putVoid());
    if (FAILED(hr)) return Fail(hr, QStringLiteral("cannot create %1").arg(classId));
    dispatch_ = unk.query<IDispatch>(IID_IDispatch);
    oleObject_ = unk.query<IOleObject>(IID_IOleObject);
    inPlace_ = unk.query<IOleInPlaceObject>(IID_IOleInPlaceObject);
    persist_ = unk.query<IPersistPropertyBag>(IID_IPersistPropertyBag);
    auto points = unk.query<IConnectionPointContainer>(IID_IConnectionPointContainer);
    // control_ is not yet set, so Destroy would do nothing; the interfaces already obtained are
    // dropped by hand.
    if (!dispatch_ || !oleObject_ || !inPlace_ || !persist_ || !points) {
        dispatch_.reset();
        oleObject_.reset();
        inPlace_.reset();
        persist_.reset();
        return Fail(E_NOINTERFACE, QStringLiteral("%1 is not a control").arg(classId));
    }
    control_ = unk;
    // The client site is set before activation and loading, so ambient queries during those steps
    // reach this site.
    oleObject_->SetClientSite(client_);
    // A failed lookup leaves the point null, and Destroy skips it; a failed Advise is not
    // reported.
    if (SUCCEEDED(points->FindConnectionPoint(DIID___SoftBtn, eventPoint_.put())))
        eventPoint_->Advise(static_cast<IDispatch*>(sink_), &eventCookie_);
    if (SUCCEEDED(points->FindConnectionPoint(IID_IPropertyNotifySink, notifyPoint_.put())))
        notifyPoint_->Advise(static_cast<IPropertyNotifySink*>(client_), &notifyCookie_);

    if (d) {
        // A width or height of zero or less in the description keeps the widget's current pixel
        // size.
        const int w = d->width > 0 ? vb::TwipsToPixels(d->width) : width();
        const int h = d->height > 0 ? vb::TwipsToPixels(d->height) : height();
        setGeometry(vb::TwipsToPixels(d->left), vb::TwipsToPixels(d->top), w, h);
    }
    // Only when both sizes are given is the site's size pushed to the control; otherwise the site
    // takes the control's own rect.
    if (d && d->width > 0 && d->height > 0) {
        SyncControlRect();
    } else {
        RECT r{};
        inPlace_->GetObjectRect(&r);
        resize(r.right - r.left, r.bottom - r.top);
    }
    // The site widget itself is the parent window; Press relies on the control's surface being its
    // direct child.
    hr = inPlace_->InPlaceActivate(reinterpret_cast<WindowHandle>(static_cast<QWidget*>(this)));
    if (FAILED(hr)) {
        Destroy();
        return Fail(hr, QStringLiteral("cannot show %1").arg(classId));
    }
    // Properties are read after activation: from bag_ for a description, else defaults through
    // InitNew.
    hr = d ? persist_->Load(&bag_) : persist_->InitNew();
    if (FAILED(hr)) {
        Destroy();
        return Fail(hr, QStringLiteral("cannot load the properties of %1").arg(name_));
    }
    // A new control counts as unchanged, even if change notices during Load set dirty_.
    dirty_ = false;
    return true;
}

void SoftBtnSite::Destroy()
{
    if (!control_) return;
    // keep holds the control alive through Close and the resets below.
    ComPtr<IUnknown> keep = control_;
    if (eventPoint_ && eventCookie_) eventPoint_->Unadvise(eventCookie_);
    if (notifyPoint_ && notifyCookie_) notifyPoint_->Unadvise(notifyCookie_);
    // Zeroed so a later Destroy or creation never unadvises old cookies.
    eventCookie_ = notifyCookie_ = 0;
    eventPoint_.reset();
    notifyPoint_.reset();
    if (oleObject_) {
        oleObject_->Close();
        // Cleared after Close so the control drops its reference to ClientSite.
        oleObject_->SetClientSite(nullptr);
    }
    persist_.reset();
    inPlace_.reset();
    oleObject_.reset();
    dispatch_.reset();
    control_.reset();
}

void SoftBtnSite::Move(int left, int top, int width, int height)
{
    // Takes twips; only a negative width or height keeps the current size, so zero here gives a
    // zero size, unlike in CreateControl.
    const int w = width >= 0 ? vb::TwipsToPixels(width) : this->width();
    const int h = height >= 0 ? vb::TwipsToPixels(height) : this->height();
    setGeometry(vb::TwipsToPixels(left), vb::TwipsToPixels(top), w, h);
    SyncControlRect();
}

void SoftBtnSite::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Every resize, including those from setGeometry and resize, is passed on to the control.
    SyncControlRect();
}

void SoftBtnSite::SyncControlRect()
{
    // SetObjectRects may make the control call OnPosRectChange, which resizes and calls back here;
    // syncing_ ends that loop after one pass.
    if (!inPlace_ || syncing_) return;
    syncing_ = true;
    const RECT r{0, 0, width(), height()};
    inPlace_->SetObjectRects(&r);
    syncing_ = false;
}

void SoftBtnSite::ControlAsksRect(const RECT& r)
{
    // The control sizes itself (a picture decides its size); it sits at the
    // site's top-left corner.
    resize(std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    SyncControlRect();
}

void SoftBtnSite::Press()
{
    // The first direct child is taken as the control's surface; with none, or a hidden one,
    // nothing is pressed.
    QWidget* surface = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!surface || !surface->isVisible()) return;
    const QPointF in = QRectF(surface->rect()).center();
    const QPointF out(-1, -1);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // Moves carry no changing button; buttons is the set held after the event, so the release
        // passes NoButton.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, surface->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &e);
    };
    // Each event may run host code through the control's events; sending stops once the surface is
    // deleted.
    QPointer<QWidget> alive(surface);
    send(QEvent::MouseMove, in, Qt::NoButton);
    if (alive) send(QEvent::MouseButtonPress, in, Qt::LeftButton);
    if (alive) send(QEvent::MouseButtonRelease, in, Qt::NoButton);
    // A final move to (-1, -1), outside the surface, lets the control see the pointer leave with
    // the button up.
    if (alive) send(QEvent::MouseMove, out, Qt::NoButton);
}

void SoftBtnSite::ControlEvent(DISPID id, DISPPARAMS* params)
{
    switch (id) {
    case DISPID_Click: emit Click(); break;
    case DISPID_ValueChanged: {
        // A screen reader hears the toggle button go down or up.
        QAccessible::State changed;
        // Only the checked flag is marked as changed.
        changed.checked = true;
        QAccessibleStateChangeEvent e(this, changed);
        QAccessible::updateAccessibility(&e);
        break;
    }
    case DISPID_MouseMove:
        if (params && params->cArgs == 4 && params->rgvarg) {
            // The two shorts and two floats are taken from the last argument to the first: a[3] is
            // the button, a[0] is y.
            VARIANT* a = params->rgvarg;  // reverse order
            short b = 0, s = 0;
            float x = 0, y = 0;
            emit MouseMove(ShortArg(a[3], b), ShortArg(a[2], s), FloatArg(a[1], x), FloatArg(a[0], y));
        }
        break;
    default: break;  // the program handles Click and MouseMove
    }
}

void SoftBtnSite::ControlPropertyChanged(DISPID id)
{
    // Every change notice from the control marks the site as unsaved.
    dirty_ = true;
    emit PropertyChanged(id);
}

HRESULT SoftBtnSite::Ambient(DISPID id, VARIANT* r)
{
    // The result is initialised first, so an unknown id leaves it empty.
    VariantInit(r);
    switch (id) {
    case DISPID_AMBIENT_USERMODE:
        r->vt = VT_BOOL;
        r->boolVal = userMode_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case DISPID_AMBIENT_FONT: {
        // A new font object is built from the widget's font on each call; detach hands its
        // reference to the caller.
        auto f = MakeFont(font());
        r->vt = VT_UNKNOWN;
        r->punkVal = f.detach();
        return S_OK;
    }
    case DISPID_AMBIENT_DISPLAYNAME:
        r->vt = VT_BSTR;
        r->bstrVal = ToBstr(name_.toStdU16String());
        return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

// ---------------------------------------------------------------- properties

HRESULT SoftBtnSite::GetProperty(DISPID id, Variant* out) const
{
    if (!out) return E_POINTER;
    if (!dispatch_) return E_UNEXPECTED;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return dispatch_->Invoke(id, DISPATCH_PROPERTYGET, &none, out->receive());
}

HRESULT SoftBtnSite::SetProperty(DISPID id, const Variant& value)
{
    if (!dispatch_) return E_UNEXPECTED;
    // keep holds the dispatch through Invoke, since host code run by the put could Destroy the
    // control and reset dispatch_.
    ComPtr<IDispatch> keep = dispatch_;
    VARIANT arg = value.raw();  // lent for the call
    // A property put carries its one argument as the named argument DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&arg, &named, 1, 1};
    return keep->Invoke(id, DISPATCH_PROPERTYPUT, &dp, nullptr);
}

HRESULT SoftBtnSite::SetPropertyRef(DISPID id, IUnknown* object)
{
    if (!dispatch_) return E_UNEXPECTED;
    ComPtr<IDispatch> keep = dispatch_;
    // v owns the object reference for the call; arg only borrows it.
    Variant v = Variant::Object(object);
    VARIANT arg = v.raw();
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&arg, &named, 1, 1};
    return keep->Invoke(id, DISPATCH_PROPERTYPUTREF, &dp, nullptr);
}

namespace {
// Failures are ignored: without a control GetProperty returns before touching v, so callers get a
// default Variant.
Variant Get(const SoftBtnSite* s, DISPID id)
{
    Variant v;
    s->GetProperty(id, &v);
    return v;
}
}  // namespace

bool SoftBtnSite::Value() const { return Get(this, DISPID_Value).toBool(); }
HRESULT SoftBtnSite::setValue(bool on) { return SetProperty(DISPID_Value, Variant::Bool(on)); }
QString SoftBtnSite::Caption() const { return QString::fromStdU16String(Get(this, DISPID_Caption).toText()); }
HRESULT SoftBtnSite::setCaption(const QString& c) { return SetProperty(DISPID_Caption, Variant::Text(c.toStdU16String())); }
int SoftBtnSite::Style() const { return Get(this, DISPID_Style).toInt(); }
HRESULT SoftBtnSite::setStyle(int s) { return SetProperty(DISPID_Style, Variant::I4(s)); }
short SoftBtnSite::BorderWidth() const { return Get(this, DISPID_BorderWidth).toShort(); }
HRESULT SoftBtnSite::setBorderWidth(short px) { return SetProperty(DISPID_BorderWidth, Variant::I2(px)); }
uint32_t SoftBtnSite::BackColor() const { return Get(this, DISPID_BackColor).toUInt(); }
HRESULT SoftBtnSite::setBackColor(uint32_t c) { return SetProperty(DISPID_BackColor, Variant::UI4(c)); }
uint32_t SoftBtnSite::ForeColor() const { return Get(this, DISPID_ForeColor).toUInt(); }
HRESULT SoftBtnSite::setForeColor(uint32_t c) { return SetProperty(DISPID_ForeColor, Variant::UI4(c)); }
int SoftBtnSite::MousePointer() const { return Get(this, DISPID_MousePointer).toInt(); }
HRESULT SoftBtnSite::setMousePointer(int p) { return SetProperty(DISPID_MousePointer, Variant::I4(p)); }
int SoftBtnSite::Font3D() const { return Get(this, DISPID_Font3D).toInt(); }
HRESULT SoftBtnSite::setFont3D(int f) { return SetProperty(DISPID_Font3D, Variant::I4(f)); }

QImage SoftBtnSite::Picture() const
{
    const Variant v = Get(this, DISPID_Picture);
    ComPtr<IPicture> pic;
    // Only an object that answers IPicture yields an image; otherwise ImageOf gets null.
    if (v.object()) v.object()->QueryInterface(IID_IPicture, pic.putVoid());
    return ImageOf(pic.get());
}

HRESULT SoftBtnSite::setPicture(const QImage& picture)
{
    // A null image clears the picture by putting a null reference.
    if (picture.isNull()) return SetPropertyRef(DISPID_Picture, nullptr);
    auto pic = MakePicture(picture);
    return SetPropertyRef(DISPID_Picture, pic.get());
}

QImage SoftBtnSite::MouseIcon() const
{
    const Variant v = Get(this, DISPID_MouseIcon);
    ComPtr<IPicture> pic;
    if (v.object()) v.object()->QueryInterface(IID_IPicture, pic.putVoid());
    return ImageOf(pic.get());
}

HRESULT SoftBtnSite::setMouseIcon(const QImage& icon, QPoint hotspot)
{
    if (icon.isNull()) return SetPropertyRef(DISPID_MouseIcon, nullptr);
    // The hotspot is carried inside the picture object.
    auto pic = MakePicture(icon, hotspot);
    return SetPropertyRef(DISPID_MouseIcon, pic.get());
}

QFont SoftBtnSite::ControlFont() const
{
    const Variant v = Get(this, DISPID_Font);
    ComPtr<IFont> f;
    if (v.object()) v.object()->QueryInterface(IID_IFont, f.putVoid());
    return f ? FontOf(f.get()) : QFont();
}

HRESULT SoftBtnSite::setControlFont(const QFont& font)
{
    auto f = MakeFont(font);
    return SetPropertyRef(DISPID_Font, f.get());
}

HRESULT SoftBtnSite::SaveProperties(bool saveAll)
{
    if (!persist_) return E_UNEXPECTED;
    ComPtr<IPersistPropertyBag> keep = persist_;
    // The bag is emptied first, so afterwards it holds only what this Save wrote; dirty_ is
    // cleared only on success.
    bag_.Clear();
    const HRESULT hr = keep->Save(&bag_, true, saveAll);
    if (SUCCEEDED(hr)) dirty_ = false;
    return hr;
}

}  // namespace vhost
