// Header-only helpers over the Vantrellis binary interface, used by the
// library and by hosts alike: GUID text, variant copy and conversion, an
// owning variant, a smart interface pointer, the reference counting and
// QueryInterface of an object, and plain implementations of the font and
// picture objects. Nothing here depends on Qt.
#pragma once

#include "softbtn/vantrellis_abi.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vabi {

// ---------------------------------------------------------------- GUID text

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals.
inline std::string GuidToString(const GUID& g)
{
    // The braced text is exactly 38 characters (32 hex digits, four dashes and two braces), so 40
    // bytes hold it with its terminating zero.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Parses the braced form (letter case ignored); false on any other text.
inline bool GuidFromString(const std::string& s, GUID* out)
{
    // Checks length and braces before indexing, so the loop below never reads past the string.
    if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
    // Digit counts of the five dash-separated groups; together they give the 32 hex digits
    // collected into `hex`.
    static const int groups[] = {8, 4, 4, 4, 12};
    size_t pos = 1;
    std::string hex;
    // Copies only the hex digits into `hex`, so the fields below can be sliced by fixed offsets
    // without counting dashes.
    for (int gi = 0; gi < 5; ++gi) {
        for (int i = 0; i < groups[gi]; ++i, ++pos) {
            const char c = s[pos];
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!ok) return false;
            hex += c;
        }
        // Only the first four groups are followed by a dash; after the fifth, pos is 37, the
        // closing brace already checked.
        if (gi < 4) {
            if (s[pos] != '-') return false;
            ++pos;
        }
    }
    // Parses a slice of the collected digits; every slice is 2 to 8 hex digits that were already
    // validated, so it fits.
    auto num = [&](size_t at, size_t len) { return std::stoull(hex.substr(at, len), nullptr, 16); };
    GUID g{};
    g.Data1 = static_cast<uint32_t>(num(0, 8));
    g.Data2 = static_cast<uint16_t>(num(8, 4));
    g.Data3 = static_cast<uint16_t>(num(12, 4));
    // Data4 takes the last 16 digits two at a time: byte i comes from offset 16 + 2i, so byte 0
    // reads offsets 16..17 and byte 7 reads 30..31.
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(num(16 + 2 * static_cast<size_t>(i), 2));
    *out = g;
    return true;
}

// ---------------------------------------------------------------- texts

inline std::u16string FromBstr(const char16_t* b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
// The length is passed explicitly, so embedded zero characters in `s` survive in the BSTR.
inline BSTR ToBstr(const std::u16string& s) { return SysAllocStringLen(s.data(), static_cast<uint32_t>(s.size())); }
inline std::u16string FromText(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// ---------------------------------------------------------------- variants

// Deep copy: texts duplicated, interfaces referenced once more. A by-reference
// source is copied by its target value.
inline HRESULT VariantCopy(VARIANT* dst, const VARIANT* src)
{
    // Clears the destination first, so a text or interface it held is released before being
    // overwritten.
    VariantClear(dst);
    if (src->vt & VT_BYREF) {
        // `tmp` borrows the pointed-at value without owning it; the recursive call below makes the
        // owned copy, so `tmp` is never cleared.
        VARIANT tmp;
        VariantInit(&tmp);
        tmp.vt = src->vt & ~VT_BYREF;
        switch (tmp.vt) {
        case VT_I2: tmp.iVal = *src->piVal; break;
        case VT_I4: tmp.lVal = *src->plVal; break;
        case VT_UI4: tmp.ulVal = *src->pulVal; break;
        case VT_R4: tmp.fltVal = *src->pfltVal; break;
        case VT_R8: tmp.dblVal = *src->pdblVal; break;
        case VT_BOOL: tmp.boolVal = *src->pboolVal; break;
        case VT_BSTR: tmp.bstrVal = *src->pbstrVal; break;
        case VT_UNKNOWN:
        case VT_DISPATCH: tmp.punkVal = *src->ppunkVal; break;
        // A by-reference VARIANT is copied through to the variant it points at, which may itself
        // be by reference.
        case VT_VARIANT: return VariantCopy(dst, src->pvarVal);
        // Types this copy does not know by reference fail with DISP_E_BADVARTYPE and leave dst
        // empty.
        default: return DISP_E_BADVARTYPE;
        }
        return VariantCopy(dst, &tmp);
    }
    *dst = *src;
    if (src->vt == VT_BSTR) {
        // Copies by stored length, so a null source text yields an empty but allocated BSTR.
        dst->bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
        src->punkVal->AddRef();
    }
    return S_OK;
}

namespace detail {
// Reads any numeric-like variant as a double; false means it is not a number, and callers report
// that as DISP_E_TYPEMISMATCH.
inline bool NumberOf(const VARIANT& v, double* out)
{
    switch (v.vt) {
    case VT_EMPTY: *out = 0; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_UI4: *out = v.ulVal; return true;
    case VT_R4: *out = v.fltVal; return true;
    case VT_R8: *out = v.dblVal; return true;
    // Booleans count as -1 for True, so True converted to Integer gives -1.
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return true;
    case VT_BSTR: {
        const std::u16string s = FromBstr(v.bstrVal);
        std::string a;
        for (char16_t c : s) {
            // Any non-ASCII character makes the text not a number; the rest is narrowed one
            // character at a time for strtod.
            if (c > 0x7F) return false;
            a += static_cast<char>(c);
        }
        // Whole text must be a number (blanks around it allowed).
        size_t b = a.find_first_not_of(" \t");
        size_t e = a.find_last_not_of(" \t");
        // A text that is empty or only blanks is not a number, so "" cannot become 0.
        if (b == std::string::npos) return false;
        a = a.substr(b, e - b + 1);
        char* end = nullptr;
        const double d = std::strtod(a.c_str(), &end);
        // Anything left after the number means the text is not wholly numeric; only the words True
        // and False are then accepted, giving -1 and 0.
        if (!end || *end) {
            if (a == "True" || a == "true") { *out = -1; return true; }
            if (a == "False" || a == "false") { *out = 0; return true; }
            return false;
        }
        *out = d;
        return true;
    }
    default: return false;
    }
}
inline double RoundHalfEven(double v)
{
    // With the default to-nearest mode, 2.5 rounds to 2, 3.5 to 4 and -0.5 to -0.
    const double r = std::nearbyint(v);  // default rounding mode: halves to even
    return r;
}
inline std::u16string NumberText(double d)
{
    char buf[64];
    // Whole numbers below 1e15 print without a decimal point (3.0 gives "3"); others print with
    // seven significant digits (2.5 gives "2.5", 1e20 gives "1e+20").
    if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
    else std::snprintf(buf, sizeof buf, "%.7g", d);
    std::u16string s;
    // The printf output is ASCII only, so widening each byte to char16_t is exact.
    for (const char* p = buf; *p; ++p) s += static_cast<char16_t>(*p);
    return s;
}
}  // namespace detail

// Converts to `vt` with the usual rules: numbers round halves to even and
// must fit (DISP_E_OVERFLOW), any non-zero number is True (-1), texts parse
// as numbers, numbers and Booleans become texts ("True"/"False").
// Interfaces convert only to VT_UNKNOWN/VT_DISPATCH.
inline HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, VARTYPE vt)
{
    // Working on a private deep copy lets dst and src be the same variant and dereferences a
    // by-reference source once, up front.
    VARIANT in;
    VariantInit(&in);
    HRESULT hr = VariantCopy(&in, src);
    if (FAILED(hr)) return hr;
    VARIANT out;
    VariantInit(&out);
    hr = S_OK;
    // Same type: the copy is moved into `out` and `in` is reset, so the final clear of `in` does
    // not free what `out` now holds.
    if (in.vt == vt) {
        out = in;
        VariantInit(&in);
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (in.vt == VT_UNKNOWN || in.vt == VT_DISPATCH) {
            out = in;
            out.vt = vt;
            VariantInit(&in);
        } else if (in.vt == VT_EMPTY || in.vt == VT_NULL) {
            out.vt = vt;
            out.punkVal = nullptr;
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
    } else if (vt == VT_BSTR) {
        double d = 0;
        if (in.vt == VT_BOOL) {
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocString(in.boolVal ? u"True" : u"False");
        } else if (in.vt != VT_UNKNOWN && in.vt != VT_DISPATCH && detail::NumberOf(in, &d)) {
            out.vt = VT_BSTR;
            out.bstrVal = in.vt == VT_EMPTY ? SysAllocString(u"") : ToBstr(detail::NumberText(d));
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
    } else {
        double d = 0;
        // Interfaces never convert to numbers, so an object assigned to a numeric property fails
        // with a type mismatch.
        if (in.vt == VT_UNKNOWN || in.vt == VT_DISPATCH || !detail::NumberOf(in, &d)) {
            hr = DISP_E_TYPEMISMATCH;
        } else {
            out.vt = vt;
            switch (vt) {
            case VT_I2: {
                const double r = detail::RoundHalfEven(d);
                if (r < -32768 || r > 32767) hr = DISP_E_OVERFLOW;
                else out.iVal = static_cast<int16_t>(r);
                break;
            }
            case VT_I4: {
                const double r = detail::RoundHalfEven(d);
                // The bounds are checked on the rounded value, so 2147483647.4 still fits while
                // 2147483647.6 overflows.
                if (r < -2147483648.0 || r > 2147483647.0) hr = DISP_E_OVERFLOW;
                else out.lVal = static_cast<int32_t>(r);
                break;
            }
            case VT_UI4: {
                const double r = detail::RoundHalfEven(d);
                // Colours arrive as signed 32-bit numbers too.
                if (r < -2147483648.0 || r > 4294967295.0) hr = DISP_E_OVERFLOW;
                else out.ulVal = r < 0 ? static_cast<uint32_t>(static_cast<int32_t>(r)) : static_cast<uint32_t>(r);
                break;
            }
            case VT_R4:
                if (std::fabs(d) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
                else out.fltVal = static_cast<float>(d);
                break;
            case VT_R8: out.dblVal = d; break;
            // No rounding happens here: 0.4 is non-zero and so becomes True.
            case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
            default: hr = DISP_E_BADVARTYPE; break;
            }
            // A failed conversion resets `out`; nothing in it is owned at this point, so no
            // release is needed.
            if (FAILED(hr)) VariantInit(&out);
        }
    }
    VariantClear(&in);
    // On failure dst is left as it was; on success its old contents are released only now, after
    // the new value is ready.
    if (FAILED(hr)) return hr;
    VariantClear(dst);
    *dst = out;
    return S_OK;
}

// An owning VARIANT.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    // A copy duplicates texts and takes an extra reference on interfaces, so both Variants can be
    // cleared independently.
    Variant(const Variant& o) { VariantInit(&v_); VariantCopy(&v_, &o.v_); }
    // The source is left empty, so its destructor releases nothing that the new Variant now owns.
    Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
    explicit Variant(const VARIANT& raw) { VariantInit(&v_); VariantCopy(&v_, &raw); }
    Variant& operator=(const Variant& o)
    {
        // VariantCopy clears the old value itself before copying.
        if (this != &o) VariantCopy(&v_, &o.v_);
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept
    {
        if (this != &o) {
            VariantClear(&v_);
            v_ = o.v_;
            VariantInit(&o.v_);
        }
        return *this;
    }
    ~Variant() { VariantClear(&v_); }

    static Variant I2(int16_t x) { Variant r; r.v_.vt = VT_I2; r.v_.iVal = x; return r; }
    static Variant I4(int32_t x) { Variant r; r.v_.vt = VT_I4; r.v_.lVal = x; return r; }
    static Variant UI4(uint32_t x) { Variant r; r.v_.vt = VT_UI4; r.v_.ulVal = x; return r; }
    static Variant R4(float x) { Variant r; r.v_.vt = VT_R4; r.v_.fltVal = x; return r; }
    static Variant R8(double x) { Variant r; r.v_.vt = VT_R8; r.v_.dblVal = x; return r; }
    static Variant Bool(bool x) { Variant r; r.v_.vt = VT_BOOL; r.v_.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return r; }
    // The text is copied into a new BSTR owned by this Variant.
    static Variant Text(const std::u16string& s) { Variant r; r.v_.vt = VT_BSTR; r.v_.bstrVal = ToBstr(s); return r; }
    // Takes a new reference to `p` (which may be null: "Nothing").
    static Variant Object(IUnknown* p)
    {
        Variant r;
        r.v_.vt = VT_UNKNOWN;
        r.v_.punkVal = p;
        if (p) p->AddRef();
        return r;
    }

    VARTYPE vt() const { return v_.vt; }
    bool empty() const { return v_.vt == VT_EMPTY; }
    const VARIANT& raw() const { return v_; }
    // Clears first so that a callee writing a fresh value into the slot does not leak the old one.
    VARIANT* receive() { VariantClear(&v_); return &v_; }  // for [out] parameters
    VARIANT* get() { return &v_; }

    // Converted values; `ok` (optional) tells whether the conversion worked.
    int32_t toInt(bool* ok = nullptr) const { return conv(VT_I4, ok).v_.lVal; }
    int16_t toShort(bool* ok = nullptr) const { return conv(VT_I2, ok).v_.iVal; }
    uint32_t toUInt(bool* ok = nullptr) const { return conv(VT_UI4, ok).v_.ulVal; }
    float toFloat(bool* ok = nullptr) const { return conv(VT_R4, ok).v_.fltVal; }
    double toDouble(bool* ok = nullptr) const { return conv(VT_R8, ok).v_.dblVal; }
    bool toBool(bool* ok = nullptr) const { return conv(VT_BOOL, ok).v_.boolVal != 0; }
    // A failed conversion gives an empty text, as conv leaves a null BSTR.
    std::u16string toText(bool* ok = nullptr) const { return FromBstr(conv(VT_BSTR, ok).v_.bstrVal); }
    // The interface held (no new reference); null when none.
    IUnknown* object() const { return (v_.vt == VT_UNKNOWN || v_.vt == VT_DISPATCH) ? v_.punkVal : nullptr; }

private:
    // Converts into a fresh Variant; on failure it reports through `ok` and returns a zeroed value
    // of type t, so the numeric accessors read 0.
    Variant conv(VARTYPE t, bool* ok) const
    {
        Variant r;
        const HRESULT hr = VariantChangeType(&r.v_, &v_, t);
        if (ok) *ok = SUCCEEDED(hr);
        // dblVal covers the numeric union members and bstrVal is written last, so a failed text
        // read sees null, which FromBstr turns into an empty text.
        if (FAILED(hr)) { r.v_.vt = t; r.v_.dblVal = 0; r.v_.bstrVal = nullptr; }
        return r;
    }
    VARIANT v_;
};

// ---------------------------------------------------------------- interface pointer

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adopts a reference the caller already owns.
    static ComPtr Adopt(T* p) { ComPtr r; r.p_ = p; return r; }
    // Takes a new reference.
    static ComPtr Ref(T* p) { ComPtr r; r.p_ = p; if (p) p->AddRef(); return r; }
    ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ComPtr& operator=(const ComPtr& o)
    {
        // The new reference is taken before the old one is dropped, so assigning a pointer that
        // holds the same object never lets it reach zero references in between.
        if (o.p_) o.p_->AddRef();
        reset();
        p_ = o.p_;
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~ComPtr() { reset(); }
    void reset()
    {
        // p_ is cleared before Release, so code run by the object's destruction sees this pointer
        // as already empty.
        T* p = p_;
        p_ = nullptr;
        if (p) p->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For [out] parameters: drops what is held and gives the slot.
    T** put() { reset(); return &p_; }
    // Reinterprets the slot for QueryInterface-style out parameters that take void**.
    void** putVoid() { reset(); return reinterpret_cast<void**>(&p_); }
    // Hands the reference to the caller without releasing it, the usual way to fill an [out]
    // interface parameter.
    T* detach() { T* p = p_; p_ = nullptr; return p; }

    template <class U>
    ComPtr<U> query(const IID& iid) const
    {
        ComPtr<U> r;
        // The result stays empty when this pointer is null or the object does not offer the
        // interface.
        if (p_) p_->QueryInterface(iid, r.putVoid());
        return r;
    }

private:
    T* p_ = nullptr;
};

// ---------------------------------------------------------------- objects

// Counts nothing: for objects made by a host.
struct NoModule {
    // Lock and Unlock do nothing, so objects built on NoModule keep no module count.
    static void Lock() {}
    static void Unlock() {}
};

// A dispatch interface of a type library (the control's _SoftBtn, its events
// __SoftBtn): IDispatch, asked for by its own id as well.
template <IID Id>
struct DispInterface : IDispatch {
protected:
    // The Id template parameter only selects the detail::Asks overload, which answers both Id and
    // IID_IDispatch.
    ~DispInterface() = default;
};

// IDispatch of an object reached by dispatch id only (an event sink, a
// container's ambient properties): it has no type description and no names.
template <class Dispatch = IDispatch>
struct DispatchById : Dispatch {
    HRESULT GetTypeInfo(ITypeInfo** out) override
    {
        // Out is nulled before the failure code, so a caller that releases it unconditionally
        // releases nothing.
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDOfName(const char16_t*, DISPID* id) override
    {
        if (id) *id = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

protected:
    ~DispatchById() = default;
};

// Which ids ask for an interface.
namespace detail {
// One overload per interface; Offer selects it by passing a null pointer of the interface's static
// type, so only the type matters, not the value.
inline bool Asks(const IID& iid, const IClassFactory*) { return iid == IID_IClassFactory; }
inline bool Asks(const IID& iid, const IDispatch*) { return iid == IID_IDispatch; }
template <IID Id>
bool Asks(const IID& iid, const DispInterface<Id>*) { return iid == Id || iid == IID_IDispatch; }
inline bool Asks(const IID& iid, const ITypeInfo*) { return iid == IID_ITypeInfo; }
inline bool Asks(const IID& iid, const ITypeLib*) { return iid == IID_ITypeLib; }
inline bool Asks(const IID& iid, const IProvideClassInfo*) { return iid == IID_IProvideClassInfo; }
inline bool Asks(const IID& iid, const IConnectionPoint*) { return iid == IID_IConnectionPoint; }
inline bool Asks(const IID& iid, const IConnectionPointContainer*) { return iid == IID_IConnectionPointContainer; }
inline bool Asks(const IID& iid, const IPropertyNotifySink*) { return iid == IID_IPropertyNotifySink; }
inline bool Asks(const IID& iid, const IPropertyBag*) { return iid == IID_IPropertyBag; }
inline bool Asks(const IID& iid, const IPersistPropertyBag*) { return iid == IID_IPersistPropertyBag; }
inline bool Asks(const IID& iid, const IOleClientSite*) { return iid == IID_IOleClientSite; }
inline bool Asks(const IID& iid, const IOleInPlaceSite*) { return iid == IID_IOleInPlaceSite; }
inline bool Asks(const IID& iid, const IOleObject*) { return iid == IID_IOleObject; }
inline bool Asks(const IID& iid, const IOleInPlaceObject*) { return iid == IID_IOleInPlaceObject; }
inline bool Asks(const IID& iid, const IFont*) { return iid == IID_IFont; }
inline bool Asks(const IID& iid, const IPicture*) { return iid == IID_IPicture; }
}  // namespace detail

// QueryInterface of an object implementing the interfaces listed; IUnknown
// is the first of them. How the object counts its references is said by one
// of the two classes below, or by the object itself.
template <class First, class... Rest>
class ComInterfaces : public First, public Rest... {
public:
    // Every interface pointer handed out, IUnknown included, carries one new reference added
    // through First.
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown is always answered with the First base, so every query for it on one object
        // yields the same pointer.
        if (iid == IID_IUnknown) *out = static_cast<First*>(this);
        Offer<First>(iid, out);
        (Offer<Rest>(iid, out), ...);
        if (!*out) return E_NOINTERFACE;
        // AddRef goes through First because all bases share one reference count in the deriving
        // class.
        static_cast<First*>(this)->AddRef();
        return S_OK;
    }

protected:
    ~ComInterfaces() = default;

private:
    template <class I>
    void Offer(const IID& iid, void** out)
    {
        // The static_cast picks the base subobject for interface I, giving the pointer with the
        // correct vtable for that interface.
        if (!*out && detail::Asks(iid, static_cast<const I*>(nullptr))) *out = static_cast<I*>(this);
    }
};

// An object made with new: it starts with one reference, its maker's, and
// deletes itself at the last Release.
template <class Derived, class... Interfaces>
class ComObject : public ComInterfaces<Interfaces...> {
public:
    // Atomic, so references may be taken and dropped from different threads.
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        const uint32_t n = --refs_;
        // Deletes through Derived because the bases' destructors are protected and not virtual;
        // deleting as an interface would skip Derived's destructor.
        if (n == 0) delete static_cast<Derived*>(this);
        return n;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    // Starts at one: the creator owns that reference and hands it on or releases it.
    std::atomic<uint32_t> refs_{1};
};

// An object whose holder decides how long it lives (a static object, a
// member): a reference keeps only the module in use.
template <class Module, class... Interfaces>
class HeldComObject : public ComInterfaces<Interfaces...> {
public:
    // The returned counts are fixed and mean nothing; each AddRef and Release only moves the
    // module's lock, keeping the library loaded while references are outstanding.
    uint32_t AddRef() override
    {
        Module::Lock();
        return 2;
    }
    uint32_t Release() override
    {
        Module::Unlock();
        return 1;
    }

protected:
    ~HeldComObject() = default;
};

// ---------------------------------------------------------------- plain objects

inline int32_t PixelsToHimetric(int32_t px) { return static_cast<int32_t>(std::lround(px * 2540.0 / 96.0)); }
// The reverse of PixelsToHimetric: 2540 gives 96 px; rounding means a round trip of small values
// may shift by one.
inline int32_t HimetricToPixels(int32_t him) { return static_cast<int32_t>(std::lround(him * 96.0 / 2540.0)); }

// A font's attributes as read through IFont; one that cannot be read keeps
// its plain default.
struct FontAttributes {
    std::u16string name;
    double size = 9;
    int16_t weight = 400;
    VARIANT_BOOL italic = VARIANT_FALSE;
    VARIANT_BOOL underline = VARIANT_FALSE;
    VARIANT_BOOL strike = VARIANT_FALSE;
    int16_t charset = 0;

    static FontAttributes Of(IFont* f)
    {
        FontAttributes a;
        // Starts null so that freeing is harmless when get_Name fails without writing.
        BSTR n = nullptr;
        if (SUCCEEDED(f->get_Name(&n))) a.name = FromBstr(n);
        SysFreeString(n);
        // Each getter writes straight into the field; one that fails is expected to leave the
        // default in place.
        f->get_Size(&a.size);
        f->get_Weight(&a.weight);
        f->get_Italic(&a.italic);
        f->get_Underline(&a.underline);
        f->get_Strikethrough(&a.strike);
        f->get_Charset(&a.charset);
        return a;
    }
    // Any true flag is as true as another.
    bool operator==(const FontAttributes& o) const
    {
        // Sizes compare exactly as doubles, so 9 and 9.0001 differ.
        return name == o.name && size == o.size && weight == o.weight && charset == o.charset &&
               (italic != 0) == (o.italic != 0) && (underline != 0) == (o.underline != 0) &&
               (strike != 0) == (o.strike != 0);
    }
};

// A font object: attributes only; the user of the font renders it.
template <class Module = NoModule>
class FontObject final : public ComObject<FontObject<Module>, IFont> {
public:
    // The module lock is held for the whole life of the font and released in the destructor.
    FontObject() { Module::Lock(); }
    FontObject(const std::u16string& name, double points) : a_{name, points} { Module::Lock(); }
    ~FontObject() { Module::Unlock(); }

    // A font with the attributes of `src`, or null when src is null.
    static FontObject* CopyOf(IFont* src)
    {
        if (!src) return nullptr;
        // The new font starts with its single reference, which the caller receives.
        auto* f = new FontObject();
        f->a_ = FontAttributes::Of(src);
        return f;
    }

    HRESULT get_Name(BSTR* n) override { if (!n) return E_POINTER; *n = ToBstr(a_.name); return S_OK; }
    HRESULT put_Name(const char16_t* n) override { a_.name = FromText(n); return S_OK; }
    HRESULT get_Size(double* p) override { if (!p) return E_POINTER; *p = a_.size; return S_OK; }
    HRESULT put_Size(double p) override
    {
        // Written as !(p > 0) so that NaN is rejected along with zero and negatives; the accepted
        // range is above 0 up to 2048 points.
        if (!(p > 0) || p > 2048) return CTL_E_INVALIDPROPERTYVALUE;
        a_.size = p;
        return S_OK;
    }
    // Bold is derived from the weight, matching the 600 threshold stated for IFont.
    HRESULT get_Bold(VARIANT_BOOL* b) override { if (!b) return E_POINTER; *b = a_.weight >= 600 ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
    // Setting Bold replaces any other weight: True gives 700, False 400, so a weight of 500 is
    // lost.
    HRESULT put_Bold(VARIANT_BOOL b) override { a_.weight = b ? 700 : 400; return S_OK; }
    HRESULT get_Italic(VARIANT_BOOL* b) override { if (!b) return E_POINTER; *b = a_.italic; return S_OK; }
    HRESULT put_Italic(VARIANT_BOOL b) override { a_.italic = b ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
    HRESULT get_Underline(VARIANT_BOOL* b) override { if (!b) return E_POINTER; *b = a_.underline; return S_OK; }
    HRESULT put_Underline(VARIANT_BOOL b) override { a_.underline = b ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
    HRESULT get_Strikethrough(VARIANT_BOOL* b) override { if (!b) return E_POINTER; *b = a_.strike; return S_OK; }
    HRESULT put_Strikethrough(VARIANT_BOOL b) override { a_.strike = b ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
    HRESULT get_Weight(int16_t* w) override { if (!w) return E_POINTER; *w = a_.weight; return S_OK; }
    HRESULT put_Weight(int16_t w) override
    {
        // Accepts 1..1000, wider than the 100..900 documented for IFont.
        if (w < 1 || w > 1000) return CTL_E_INVALIDPROPERTYVALUE;
        a_.weight = w;
        return S_OK;
    }
    HRESULT get_Charset(int16_t* c) override { if (!c) return E_POINTER; *c = a_.charset; return S_OK; }
    HRESULT put_Charset(int16_t c) override { a_.charset = c; return S_OK; }
    HRESULT Clone(IFont** out) override
    {
        if (!out) return E_POINTER;
        *out = CopyOf(this);
        return S_OK;
    }
    HRESULT IsEqual(IFont* o) override
    {
        if (!o) return S_FALSE;
        // Compares through the other font's getters, so any IFont implementation can be compared,
        // not only FontObject.
        const bool same = FontAttributes::Of(o) == a_;
        return same ? S_OK : S_FALSE;
    }

private:
    FontAttributes a_;
};

// A picture over a copy of 0xAARRGGBB pixels. An empty pixel set (0 x 0) is
// a picture object with handle 0, which users take as "no picture".
template <class Module = NoModule>
class PictureObject final : public ComObject<PictureObject<Module>, IPicture> {
public:
    PictureObject(std::vector<uint32_t> pixels, int32_t width, int32_t height, int16_t type = PICTYPE_BITMAP,
                  int32_t hotX = -1, int32_t hotY = -1)
        : pixels_(std::move(pixels)), width_(width), height_(height), type_(type)
    {
        Module::Lock();
        // A non-positive size, or fewer pixels than width times height, turns the object into the
        // empty picture: no pixels, 0 x 0, type PICTYPE_NONE.
        if (width_ <= 0 || height_ <= 0 || pixels_.size() < static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
            pixels_.clear();
            width_ = height_ = 0;
            type_ = PICTYPE_NONE;
        }
        // A negative hotspot coordinate means the centre: a 32 x 32 picture gets (16, 16); an
        // empty picture gets (0, 0).
        hotX_ = hotX < 0 ? width_ / 2 : hotX;
        hotY_ = hotY < 0 ? height_ / 2 : hotY;
        // Shared by every PictureObject of this Module type, so each real picture receives a
        // distinct handle until the counter wraps.
        static std::atomic<uint32_t> serial{0};
        handle_ = pixels_.empty() ? 0 : ++serial;
        // When the counter wraps to 0, it is advanced once more, so a picture with pixels never
        // has the "no picture" handle.
        if (handle_ == 0 && !pixels_.empty()) handle_ = ++serial;  // never 0 for a real picture
    }
    ~PictureObject() { Module::Unlock(); }

    // A picture with the pixels of `src` (null when src is null).
    static PictureObject* CopyOf(IPicture* src)
    {
        if (!src) return nullptr;
        const uint32_t* px = nullptr;
        int32_t w = 0, h = 0, stride = 0;
        int16_t type = PICTYPE_NONE;
        int32_t hx = 0, hy = 0;
        uint32_t handle = 0;
        // Each getter's result is ignored; a failing source leaves the zero defaults set above.
        src->get_Handle(&handle);
        src->get_Type(&type);
        src->GetHotspot(&hx, &hy);
        std::vector<uint32_t> copy;
        // Only a source with a non-zero handle, working GetPixels, a non-null buffer and a
        // positive size is copied; anything else becomes the empty picture.
        if (handle != 0 && SUCCEEDED(src->GetPixels(&px, &w, &h, &stride)) && px && w > 0 && h > 0) {
            copy.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            // Copies row by row because the source stride may exceed width times four bytes: with
            // w = 3 and stride 16, each row's last 4 bytes are skipped.
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(&copy[static_cast<size_t>(y) * static_cast<size_t>(w)],
                            reinterpret_cast<const char*>(px) + static_cast<ptrdiff_t>(y) * stride,
                            static_cast<size_t>(w) * sizeof(uint32_t));
        } else {
            w = h = 0;
        }
        // The copy keeps the source's type and hotspot; the constructor resets the type to
        // PICTYPE_NONE when no pixels came across.
        return new PictureObject(std::move(copy), w, h, type, hx, hy);
    }

    HRESULT get_Handle(uint32_t* h) override { if (!h) return E_POINTER; *h = handle_; return S_OK; }
    HRESULT get_Type(int16_t* t) override { if (!t) return E_POINTER; *t = type_; return S_OK; }
    HRESULT get_Width(int32_t* w) override { if (!w) return E_POINTER; *w = PixelsToHimetric(width_); return S_OK; }
    HRESULT get_Height(int32_t* h) override { if (!h) return E_POINTER; *h = PixelsToHimetric(height_); return S_OK; }
    HRESULT GetPixels(const uint32_t** p, int32_t* w, int32_t* h, int32_t* stride) override
    {
        if (!p || !w || !h || !stride) return E_POINTER;
        *p = pixels_.empty() ? nullptr : pixels_.data();
        *w = width_;
        *h = height_;
        *stride = width_ * static_cast<int32_t>(sizeof(uint32_t));
        return S_OK;
    }
    HRESULT GetHotspot(int32_t* x, int32_t* y) override
    {
        if (!x || !y) return E_POINTER;
        *x = hotX_;
        *y = hotY_;
        return S_OK;
    }

private:
    std::vector<uint32_t> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int16_t type_ = PICTYPE_BITMAP;
    int32_t hotX_ = 0;
    int32_t hotY_ = 0;
    uint32_t handle_ = 0;
};

}  // namespace vabi
