/*
 * Keeps a control's properties as an ordered list of name and value pairs, matched by name without
 * regard to case, and saves and loads them, together with a form's controls, as JSON. Every value
 * entering the bag passes through Snapshot, which copies pictures and fonts into the program's
 * HostPicture and HostFont objects and refuses other objects. ToJson and FromJson turn each
 * supported variant type into an object with a name, a type and a value. Pictures become base64
 * PNG with a hotspot, and fonts become their attributes. FormDescription wraps the bags with each
 * control's name, index, class and position, and writes the whole form through
 * platform::WriteFileAtomic.
 */
#include "softbtn/propertybag.h"
#include "softbtn/comhost.h"

#include "platform/textcodec.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

using namespace vabi;

namespace vhost {

namespace {

// A value as the bag keeps it: by-reference values dereferenced, pictures
// and fonts copied into objects of the program.
HRESULT Snapshot(const VARIANT& in, Variant* out)
{
    Variant v(in);
    if (v.vt() != VT_UNKNOWN && v.vt() != VT_DISPATCH) {
        *out = std::move(v);
        return S_OK;
    }
    IUnknown* o = v.object();
    // A null object is kept as an empty object reference, not refused.
    if (!o) {
        *out = Variant::Object(nullptr);
        return S_OK;
    }
    ComPtr<IPicture> pic;
    // Here the picture interface is tried before the font one; ToJson tries them in the other
    // order.
    if (SUCCEEDED(o->QueryInterface(IID_IPicture, pic.putVoid())) && pic) {
        auto copy = ComPtr<IPicture>::Adopt(HostPicture::CopyOf(pic.get()));
        *out = Variant::Object(copy.get());
        return S_OK;
    }
    ComPtr<IFont> font;
    if (SUCCEEDED(o->QueryInterface(IID_IFont, font.putVoid())) && font) {
        auto copy = ComPtr<IFont>::Adopt(HostFont::CopyOf(font.get()));
        *out = Variant::Object(copy.get());
        return S_OK;
    }
    // Any other object is refused: Write returns this error, while SetValue drops the value
    // silently.
    return DISP_E_TYPEMISMATCH;
}

QJsonValue PictureJson(IPicture* pic)
{
    // A picture without pixels is saved as JSON null.
    const QImage img = ImageOf(pic);
    if (img.isNull()) return QJsonValue::Null;
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    // Encoded as PNG, then base64, so it fits in a JSON string.
    img.save(&buf, "PNG");
    const QPoint hot = HotspotOf(pic);
    return QJsonObject{{QStringLiteral("png"), QString::fromLatin1(png.toBase64())},
                       {QStringLiteral("hotX"), hot.x()},
                       {QStringLiteral("hotY"), hot.y()}};
}

QJsonValue FontJson(IFont* f)
{
    // charset is saved too, and FromJson restores it.
    const FontAttributes a = FontAttributes::Of(f);
    return QJsonObject{{QStringLiteral("name"), QString::fromStdU16String(a.name)},
                       {QStringLiteral("size"), a.size},
                       {QStringLiteral("weight"), a.weight},
                       {QStringLiteral("italic"), a.italic != 0},
                       {QStringLiteral("underline"), a.underline != 0},
                       {QStringLiteral("strikethrough"), a.strike != 0},
                       {QStringLiteral("charset"), a.charset}};
}

}  // namespace

HRESULT PropertyBag::Read(const char16_t* name, VARIANT* value)
{
    if (!name || !value) return E_POINTER;
    const QString key = QString::fromStdU16String(FromText(name));
    for (const auto& [n, v] : entries_) {
        // The first match wins; SetValue never adds a second entry differing only in case, so
        // there is at most one.
        if (n.compare(key, Qt::CaseInsensitive) != 0) continue;
        const VARTYPE want = value->vt;
        VARIANT out;
        VariantInit(&out);
        // VT_EMPTY asks for the value as stored; any other type converts it, so a stored I2 of 5
        // read as VT_BSTR gives "5". A failed conversion is returned as is.
        const HRESULT hr = want == VT_EMPTY ? VariantCopy(&out, &v.raw()) : VariantChangeType(&out, &v.raw(), want);
        if (FAILED(hr)) return hr;
        *value = out;  // the incoming value carried only the wanted type
        return S_OK;
    }
    // A missing name gives E_INVALIDARG, which tells the control to keep its default.
    return E_INVALIDARG;
}

HRESULT PropertyBag::Write(const char16_t* name, const VARIANT* value)
{
    if (!name || !value) return E_POINTER;
    // A property without a name could not be read back from the saved form.
    if (!*name) return E_INVALIDARG;
    Variant copy;
    // Unlike SetValue, a value that cannot be kept is reported to the caller.
    const HRESULT hr = Snapshot(*value, &copy);
    if (FAILED(hr)) return hr;
    SetValue(QString::fromStdU16String(FromText(name)), copy);
    return S_OK;
}

QStringList PropertyBag::Names() const
{
    QStringList r;
    // Names come in insertion order, spelled as first written: writing "Caption" and then
    // "CAPTION" replaces the value and keeps "Caption".
    for (const auto& e : entries_) r << e.first;
    return r;
}

bool PropertyBag::Contains(const QString& name) const
{
    for (const auto& e : entries_)
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

Variant PropertyBag::Value(const QString& name) const
{
    for (const auto& e : entries_)
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) return e.second;
    // An absent name gives an empty Variant; Contains tells it apart from a stored EMPTY.
    return Variant();
}

void PropertyBag::SetValue(const QString& name, const Variant& value)
{
    // The empty name is ignored, because FromJson refuses a property without a name.
    if (name.isEmpty()) return;  // the saved form has no place for it
    Variant copy;
    if (FAILED(Snapshot(value.raw(), &copy))) return;
    for (auto& e : entries_)
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) {
            e.second = std::move(copy);
            return;
        }
    // A new name is appended, so the saved order follows the order of first writes.
    entries_.emplace_back(name, std::move(copy));
}

bool PropertyBag::Remove(const QString& name)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            // At most one entry can match, so stopping at the first is enough.
            entries_.erase(it);
            return true;
        }
    return false;
}

QJsonArray PropertyBag::ToJson() const
{
    QJsonArray a;
    for (const auto& [name, v] : entries_) {
        QJsonObject o{{QStringLiteral("name"), name}};
        const VARIANT& r = v.raw();
        // Types without a case here are left out of the saved form entirely.
        switch (r.vt) {
        case VT_EMPTY: o[QStringLiteral("type")] = QStringLiteral("EMPTY"); break;
        case VT_I2: o[QStringLiteral("type")] = QStringLiteral("I2"); o[QStringLiteral("value")] = r.iVal; break;
        case VT_I4: o[QStringLiteral("type")] = QStringLiteral("I4"); o[QStringLiteral("value")] = r.lVal; break;
        // Written as a double so that values above the 32-bit signed range survive as JSON
        // numbers.
        case VT_UI4: o[QStringLiteral("type")] = QStringLiteral("UI4"); o[QStringLiteral("value")] = double(r.ulVal); break;
        case VT_R4: o[QStringLiteral("type")] = QStringLiteral("R4"); o[QStringLiteral("value")] = double(r.fltVal); break;
        case VT_R8: o[QStringLiteral("type")] = QStringLiteral("R8"); o[QStringLiteral("value")] = r.dblVal; break;
        case VT_BOOL: o[QStringLiteral("type")] = QStringLiteral("BOOL"); o[QStringLiteral("value")] = r.boolVal != 0; break;
        case VT_BSTR:
            o[QStringLiteral("type")] = QStringLiteral("BSTR");
            o[QStringLiteral("value")] = QString::fromStdU16String(FromBstr(r.bstrVal));
            break;
        // Font is tried first. An object that is neither a font nor a picture is saved as a null
        // PICTURE and loads back as an empty object.
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            ComPtr<IPicture> pic;
            ComPtr<IFont> font;
            if (r.punkVal && SUCCEEDED(r.punkVal->QueryInterface(IID_IFont, font.putVoid())) && font) {
                o[QStringLiteral("type")] = QStringLiteral("FONT");
                o[QStringLiteral("value")] = FontJson(font.get());
            } else if (r.punkVal && SUCCEEDED(r.punkVal->QueryInterface(IID_IPicture, pic.putVoid())) && pic) {
                o[QStringLiteral("type")] = QStringLiteral("PICTURE");
                o[QStringLiteral("value")] = PictureJson(pic.get());
            } else {
                o[QStringLiteral("type")] = QStringLiteral("PICTURE");
                o[QStringLiteral("value")] = QJsonValue::Null;
            }
            break;
        }
        default: continue;
        }
        a.append(o);
    }
    return a;
}

// Builds into a local bag; *out is left untouched unless every item is read.
bool PropertyBag::FromJson(const QJsonArray& json, PropertyBag* out, QString* error)
{
    PropertyBag bag;
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    for (const QJsonValue& item : json) {
        const QJsonObject o = item.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        const QString type = o.value(QStringLiteral("type")).toString();
        const QJsonValue value = o.value(QStringLiteral("value"));
        if (name.isEmpty()) return fail(QStringLiteral("a property without a name"));
        Variant v;
        if (type == QLatin1String("EMPTY")) {
        } else if (type == QLatin1String("I2")) {
            // 40000 is outside the 16-bit range, so a missing or non-numeric value also fails the
            // check below.
            const int n = value.toInt(40000);
            if (n < -32768 || n > 32767) return fail(QStringLiteral("%1: not a 16-bit number").arg(name));
            v = Variant::I2(static_cast<int16_t>(n));
        } else if (type == QLatin1String("I4")) {
            if (!value.isDouble()) return fail(QStringLiteral("%1: not a number").arg(name));
            v = Variant::I4(static_cast<int32_t>(value.toInteger()));
        } else if (type == QLatin1String("UI4")) {
            if (!value.isDouble()) return fail(QStringLiteral("%1: not a number").arg(name));
            v = Variant::UI4(static_cast<uint32_t>(value.toInteger()));
        } else if (type == QLatin1String("R4")) {
            // A non-numeric value reads as 0.0 here, as for R8, and is not an error.
            v = Variant::R4(static_cast<float>(value.toDouble()));
        } else if (type == QLatin1String("R8")) {
            v = Variant::R8(value.toDouble());
        } else if (type == QLatin1String("BOOL")) {
            if (!value.isBool()) return fail(QStringLiteral("%1: not true or false").arg(name));
            v = Variant::Bool(value.toBool());
        } else if (type == QLatin1String("BSTR")) {
            if (!value.isString()) return fail(QStringLiteral("%1: not a text").arg(name));
            v = Variant::Text(value.toString().toStdU16String());
        } else if (type == QLatin1String("PICTURE")) {
            if (value.isNull()) {
                v = Variant::Object(nullptr);
            } else {
                const QJsonObject p = value.toObject();
                QImage img;
                if (!img.loadFromData(QByteArray::fromBase64(p.value(QStringLiteral("png")).toString().toLatin1()), "PNG"))
                    return fail(QStringLiteral("%1: unreadable picture").arg(name));
                // A missing hotspot reads as (-1, -1), the picture's centre.
                auto pic = MakePicture(img, QPoint(p.value(QStringLiteral("hotX")).toInt(-1), p.value(QStringLiteral("hotY")).toInt(-1)));
                v = Variant::Object(pic.get());
            }
        } else if (type == QLatin1String("FONT")) {
            // A font with fields missing takes defaults: size 9, weight 400, charset 0, and no
            // italic, underline or strikethrough.
            const QJsonObject f = value.toObject();
            auto font = ComPtr<IFont>::Adopt(new HostFont(f.value(QStringLiteral("name")).toString().toStdU16String(),
                                                          f.value(QStringLiteral("size")).toDouble(9)));
            font->put_Weight(static_cast<int16_t>(f.value(QStringLiteral("weight")).toInt(400)));
            font->put_Italic(f.value(QStringLiteral("italic")).toBool() ? VARIANT_TRUE : VARIANT_FALSE);
            font->put_Underline(f.value(QStringLiteral("underline")).toBool() ? VARIANT_TRUE : VARIANT_FALSE);
            font->put_Strikethrough(f.value(QStringLiteral("strikethrough")).toBool() ? VARIANT_TRUE : VARIANT_FALSE);
            font->put_Charset(static_cast<int16_t>(f.value(QStringLiteral("charset")).toInt(0)));
            v = Variant::Object(font.get());
        } else {
            return fail(QStringLiteral("%1: unknown type \"%2\"").arg(name, type));
        }
        // Through SetValue, a name repeated with different case replaces the earlier value and
        // keeps the first spelling.
        bag.SetValue(name, v);
    }
    *out = bag;
    return true;
}

ControlDescription* FormDescription::Find(const QString& controlName, int index)
{
    for (ControlDescription& c : controls)
        if (c.name.compare(controlName, Qt::CaseInsensitive) == 0 && c.index == index) return &c;
    return nullptr;
}

const ControlDescription* FormDescription::Find(const QString& controlName, int index) const
{
    // The non-const lookup does not modify the form, so sharing it here is sound.
    return const_cast<FormDescription*>(this)->Find(controlName, index);
}

QByteArray FormDescription::ToJson() const
{
    QJsonArray list;
    for (const ControlDescription& c : controls) {
        list.append(QJsonObject{{QStringLiteral("name"), c.name},
                                {QStringLiteral("index"), c.index},
                                {QStringLiteral("class"), c.classId},
                                {QStringLiteral("left"), c.left},
                                {QStringLiteral("top"), c.top},
                                {QStringLiteral("width"), c.width},
                                {QStringLiteral("height"), c.height},
                                {QStringLiteral("properties"), c.properties.ToJson()}});
    }
    const QJsonObject root{{QStringLiteral("form"), name}, {QStringLiteral("controls"), list}};
    // Indented, so a saved form can be read and compared by eye.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool FormDescription::FromJson(const QByteArray& json, FormDescription* out, QString* error)
{
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (doc.isNull() || !doc.isObject()) {
        // A parse error gives its own text; valid JSON that is not an object gives a fixed
        // message.
        if (error) *error = pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not a form description");
        return false;
    }
    FormDescription form;
    const QJsonObject root = doc.object();
    // A missing "form" entry leaves the name empty, which is accepted.
    form.name = root.value(QStringLiteral("form")).toString();
    for (const QJsonValue& item : root.value(QStringLiteral("controls")).toArray()) {
        const QJsonObject o = item.toObject();
        ControlDescription c;
        c.name = o.value(QStringLiteral("name")).toString();
        c.index = o.value(QStringLiteral("index")).toInt(-1);
        c.classId = o.value(QStringLiteral("class")).toString();
        c.left = o.value(QStringLiteral("left")).toInt();
        c.top = o.value(QStringLiteral("top")).toInt();
        c.width = o.value(QStringLiteral("width")).toInt();
        c.height = o.value(QStringLiteral("height")).toInt();
        // Only name and class are required; missing coordinates read as 0.
        if (c.name.isEmpty() || c.classId.isEmpty()) {
            if (error) *error = QStringLiteral("a control without a name or class");
            return false;
        }
        QString why;
        if (!PropertyBag::FromJson(o.value(QStringLiteral("properties")).toArray(), &c.properties, &why)) {
            // The control's name is put in front, so the message says which control failed.
            if (error) *error = c.name + QStringLiteral(": ") + why;
            return false;
        }
        form.controls.push_back(std::move(c));
    }
    *out = std::move(form);
    return true;
}

bool FormDescription::Load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // The file's error text is passed on when it cannot be opened; otherwise any JSON error comes
    // from FromJson.
    return FromJson(f.readAll(), this, error);
}

bool FormDescription::Save(const QString& path, QString* error) const
{
    return platform::WriteFileAtomic(path, ToJson(), error);
}

}  // namespace vhost
