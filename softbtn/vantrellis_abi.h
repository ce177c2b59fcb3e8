// The binary interface between the control library Vantrellis and its hosts.
//
// A small COM-like object model: GUIDs, HRESULTs, reference-counted
// interfaces with QueryInterface, a class factory, dispatch by id, variants,
// connection points for events and property-change notification, property
// bags, the container's ambient properties, in-place activation inside a host
// window, and type information. Library and host are compiled separately and
// meet only through this header and the four extern "C" entry points of the
// library; no Qt type crosses the boundary.
//
// Memory rules:
// - Interfaces are reference counted: a pointer handed out through an out
//   parameter carries one reference that the receiver releases.
// - BSTR texts (UTF-16, length-prefixed) are allocated with SysAllocString*
//   and freed with SysFreeString by whoever owns them. An [out] BSTR belongs
//   to the caller; an [in] text is only borrowed.
// - VARIANT values are released with VariantClear. By-reference variants
//   (VT_BYREF) point into the caller's storage and own nothing.
// Both sides share the C library of the process, so allocation on one side
// and release on the other is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vabi {

// ---------------------------------------------------------------- basic types

using HRESULT = int32_t;
using DISPID = int32_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using OLE_COLOR = uint32_t;
using LCID = uint32_t;
using BSTR = char16_t*;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT MakeHr(uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHr(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHr(0x80004002u);
constexpr HRESULT E_POINTER = MakeHr(0x80004003u);
constexpr HRESULT E_FAIL = MakeHr(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHr(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHr(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHr(0x80070057u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHr(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHr(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHr(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHr(0x80020006u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHr(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = MakeHr(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = MakeHr(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHr(0x8002000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHr(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHr(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHr(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = MakeHr(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHr(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MakeHr(0x800401F9u);
constexpr HRESULT SELFREG_E_TYPELIB = MakeHr(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = MakeHr(0x80040201u);
constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHr(0x80040200u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHr(0x80040202u);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHr(0x8002802Bu);
// Run-time error 380, "Invalid property value".
constexpr HRESULT CTL_E_INVALIDPROPERTYVALUE = MakeHr(0x800A017Cu);
// Run-time error 6, "Overflow".
constexpr HRESULT CTL_E_OVERFLOW = MakeHr(0x800A0006u);

// ---------------------------------------------------------------- BSTR

// A BSTR points at UTF-16 text preceded by its length in bytes (uint32) and
// followed by a terminating zero; a null BSTR is the empty text.
inline BSTR SysAllocStringLen(const char16_t* s, uint32_t len)
{
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (static_cast<size_t>(len) + 1) * sizeof(char16_t)));
    if (!block) return nullptr;
    const uint32_t bytes = len * static_cast<uint32_t>(sizeof(char16_t));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    if (s && len) std::memcpy(text, s, len * sizeof(char16_t));
    else if (len) std::memset(text, 0, len * sizeof(char16_t));
    text[len] = 0;
    return text;
}
inline BSTR SysAllocString(const char16_t* s)
{
    uint32_t n = 0;
    if (s)
        while (s[n]) ++n;
    return SysAllocStringLen(s, n);
}
inline uint32_t SysStringLen(const char16_t* b)
{
    if (!b) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(b) - sizeof(uint32_t), sizeof bytes);
    return bytes / static_cast<uint32_t>(sizeof(char16_t));
}
inline void SysFreeString(BSTR b)
{
    if (b) std::free(reinterpret_cast<char*>(b) - sizeof(uint32_t));
}

// ---------------------------------------------------------------- interfaces

// Interfaces are abstract classes of virtual functions with the usual C++
// ABI of the platform (Itanium); both sides are built with the same compiler
// family. Methods never throw.

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    // outer must be null (no aggregation).
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
protected:
    ~IClassFactory() = default;
};

// ---------------------------------------------------------------- variants

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_USERDEFINED = 29,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    uint16_t reserved1;
    uint16_t reserved2;
    uint16_t reserved3;
    union {
        int16_t iVal;
        int32_t lVal;
        uint32_t ulVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        int16_t* piVal;
        int32_t* plVal;
        uint32_t* pulVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        VARIANT* pvarVal;
        void* byref;
    };
};

inline void VariantInit(VARIANT* v)
{
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}
// Releases what the variant owns and leaves it empty.
inline void VariantClear(VARIANT* v)
{
    if (!v) return;
    if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (v->punkVal) v->punkVal->Release();
            break;
        default: break;
        }
    }
    VariantInit(v);
}

// ---------------------------------------------------------------- dispatch

constexpr uint16_t DISPATCH_METHOD = 0x1;
constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_FONT = -512;
// Ambient properties of a container, read through the client site's IDispatch.
constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
constexpr DISPID DISPID_AMBIENT_FONT = -703;
constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
constexpr DISPID DISPID_AMBIENT_LOCALEID = -705;
constexpr DISPID DISPID_AMBIENT_USERMODE = -709;

// Arguments in reverse order: rgvarg[cArgs - 1] is the first argument.
// A property put carries one argument, named DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
};

struct ITypeInfo;
struct ITypeLib;

struct IDispatch : IUnknown {
    // Type description of this dispatch interface (E_NOTIMPL when none).
    virtual HRESULT GetTypeInfo(ITypeInfo** out) = 0;
    virtual HRESULT GetIDOfName(const char16_t* name, DISPID* id) = 0;
    // result may be null; flags is one of the DISPATCH_ values (a get may be
    // combined with DISPATCH_METHOD).
    virtual HRESULT Invoke(DISPID id, uint16_t flags, DISPPARAMS* params, VARIANT* result) = 0;
protected:
    ~IDispatch() = default;
};

// ---------------------------------------------------------------- type information

enum TYPEKIND : int32_t {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
};

constexpr DISPID MEMBERID_NIL = -1;

// Type flags.
constexpr uint16_t TYPEFLAG_FCANCREATE = 0x2;
constexpr uint16_t TYPEFLAG_FHIDDEN = 0x10;
constexpr uint16_t TYPEFLAG_FCONTROL = 0x20;
constexpr uint16_t TYPEFLAG_FDUAL = 0x40;
constexpr uint16_t TYPEFLAG_FNONEXTENSIBLE = 0x80;
// Implemented-interface flags of a coclass.
constexpr int32_t IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int32_t IMPLTYPEFLAG_FSOURCE = 0x2;
// Library flags.
constexpr uint16_t LIBFLAG_FCONTROL = 0x2;

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    uint16_t cMembers;    // properties, events, enum constants or implemented interfaces
    uint16_t wTypeFlags;
    uint16_t wMajorVerNum;
    uint16_t wMinorVerNum;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    uint16_t wMajorVerNum;
    uint16_t wMinorVerNum;
    uint16_t wLibFlags;
};

// One member of a type: a property (invkind = the DISPATCH_ kinds it
// accepts), an event or method (DISPATCH_METHOD), or an enum constant
// (invkind 0, constValue set). The BSTRs belong to the caller: free them with
// ClearMemberDesc.
struct MEMBERDESC {
    DISPID memid;
    uint16_t invkind;
    VARTYPE vt;          // property or constant type (VT_USERDEFINED for enum types)
    BSTR typeName;       // e.g. "Integer", "ButtonStyle", "OLE_COLOR", "Picture"
    BSTR name;
    BSTR helpString;     // null when the member has none
    int32_t constValue;
    uint16_t cParams;
};
inline void ClearMemberDesc(MEMBERDESC* m)
{
    SysFreeString(m->typeName);
    SysFreeString(m->name);
    SysFreeString(m->helpString);
    m->typeName = m->name = m->helpString = nullptr;
}

struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR* attr) = 0;
    // memid MEMBERID_NIL describes the type itself.
    virtual HRESULT GetDocumentation(DISPID memid, BSTR* name, BSTR* helpString) = 0;
    // Members in declaration order, index from 0.
    virtual HRESULT GetMemberDesc(uint16_t index, MEMBERDESC* desc) = 0;
    // Parameter names of member `index`; *count receives how many were stored.
    virtual HRESULT GetParamNames(uint16_t index, BSTR* names, uint16_t maxNames, uint16_t* count) = 0;
    // Implemented interfaces of a coclass.
    virtual HRESULT GetImplType(uint16_t index, int32_t* implFlags, ITypeInfo** out) = 0;
    virtual HRESULT GetIDOfName(const char16_t* name, DISPID* memid) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib, uint32_t* index) = 0;
protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
    virtual HRESULT GetLibAttr(TLIBATTR* attr) = 0;
    virtual uint32_t GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, ITypeInfo** out) = 0;
    virtual HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** out) = 0;
    // index -1 describes the library itself.
    virtual HRESULT GetDocumentation(int32_t index, BSTR* name, BSTR* helpString) = 0;
protected:
    ~ITypeLib() = default;
};

struct IProvideClassInfo : IUnknown {
    // The coclass description of the object.
    virtual HRESULT GetClassInfo(ITypeInfo** out) = 0;
protected:
    ~IProvideClassInfo() = default;
};

// ---------------------------------------------------------------- events

// A connection point sends the calls of one outgoing interface to the sinks
// advised on it. Event interfaces are dispatch interfaces: the sink's Invoke
// receives the event's dispatch id with DISPATCH_METHOD; parameters declared
// by reference arrive as VT_BYREF variants pointing at the source's storage,
// so a sink that assigns through them changes what the source sees next.
struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // The sink is queried for the outgoing interface (or IDispatch for event
    // interfaces); *cookie identifies the connection for Unadvise.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;
protected:
    ~IConnectionPointContainer() = default;
};

// Outgoing interface of property-change notification: the object tells its
// container that a property changed so that the container saves it.
struct IPropertyNotifySink : IUnknown {
    virtual HRESULT OnChanged(DISPID id) = 0;
    // S_OK allows the change; S_FALSE refuses it.
    virtual HRESULT OnRequestEdit(DISPID id) = 0;
protected:
    ~IPropertyNotifySink() = default;
};

// ---------------------------------------------------------------- persistence

// Named values of one object. Read: when *value arrives with a type other
// than VT_EMPTY the bag converts to it; a missing name gives E_INVALIDARG and
// leaves *value alone.
struct IPropertyBag : IUnknown {
    virtual HRESULT Read(const char16_t* name, VARIANT* value) = 0;
    virtual HRESULT Write(const char16_t* name, const VARIANT* value) = 0;
protected:
    ~IPropertyBag() = default;
};

struct IPersistPropertyBag : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    // A new instance: initial property values.
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag) = 0;
    virtual HRESULT Save(IPropertyBag* bag, bool clearDirty, bool saveAllProperties) = 0;
protected:
    ~IPersistPropertyBag() = default;
};

// ---------------------------------------------------------------- embedding

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The container's side of one embedded object. The object finds the ambient
// properties by querying the site for IDispatch (DISPID_AMBIENT_*) and the
// in-place site by querying for IOleInPlaceSite.
struct IOleClientSite : IUnknown {
    // The object's name in the container (may be empty).
    virtual HRESULT GetName(BSTR* name) = 0;
protected:
    ~IOleClientSite() = default;
};

struct IOleInPlaceSite : IUnknown {
    // The object asks to be given another position and size (pixels, in the
    // parent window's coordinates); the container answers with SetObjectRects.
    virtual HRESULT OnPosRectChange(const RECT* pos) = 0;
protected:
    ~IOleInPlaceSite() = default;
};

struct IOleObject : IUnknown {
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    // Drops the site, the window and all connections; the object stays
    // usable for properties until released.
    virtual HRESULT Close() = 0;
protected:
    ~IOleObject() = default;
};

// A window handle is the address of a QWidget: host and library run on the
// same system Qt in the same process, as both sides' widgets must.
using WindowHandle = uintptr_t;

struct IOleInPlaceObject : IUnknown {
    // Creates (or re-parents) the object's window as a child of `parent`.
    virtual HRESULT InPlaceActivate(WindowHandle parent) = 0;
    virtual HRESULT InPlaceDeactivate() = 0;
    // Position and size of the object in pixels; may be called before
    // activation. The object may answer through IOleInPlaceSite with a size
    // of its own.
    virtual HRESULT SetObjectRects(const RECT* pos) = 0;
    virtual HRESULT GetObjectRect(RECT* pos) = 0;
    // The object's window (0 while not active).
    virtual HRESULT GetWindow(WindowHandle* window) = 0;
protected:
    ~IOleInPlaceObject() = default;
};

// ---------------------------------------------------------------- fonts and pictures

struct IFont : IUnknown {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(const char16_t* name) = 0;
    // Size in points.
    virtual HRESULT get_Size(double* points) = 0;
    virtual HRESULT put_Size(double points) = 0;
    virtual HRESULT get_Bold(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_Bold(VARIANT_BOOL on) = 0;
    virtual HRESULT get_Italic(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_Italic(VARIANT_BOOL on) = 0;
    virtual HRESULT get_Underline(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_Underline(VARIANT_BOOL on) = 0;
    virtual HRESULT get_Strikethrough(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_Strikethrough(VARIANT_BOOL on) = 0;
    // 100..900; Bold is Weight >= 600.
    virtual HRESULT get_Weight(int16_t* weight) = 0;
    virtual HRESULT put_Weight(int16_t weight) = 0;
    virtual HRESULT get_Charset(int16_t* charset) = 0;
    virtual HRESULT put_Charset(int16_t charset) = 0;
    virtual HRESULT Clone(IFont** out) = 0;
    // S_OK when the other font has the same attributes, else S_FALSE.
    virtual HRESULT IsEqual(IFont* other) = 0;
protected:
    ~IFont() = default;
};

constexpr int16_t PICTYPE_NONE = 0;
constexpr int16_t PICTYPE_BITMAP = 1;
constexpr int16_t PICTYPE_ICON = 3;

// A picture: pixels as 32-bit 0xAARRGGBB words (not premultiplied), rows
// `stride` bytes apart. Width and Height are in HIMETRIC (0.01 mm); a
// picture's pixels are taken at 96 per inch. Handle 0 means "no picture".
struct IPicture : IUnknown {
    virtual HRESULT get_Handle(uint32_t* handle) = 0;
    virtual HRESULT get_Type(int16_t* type) = 0;
    virtual HRESULT get_Width(int32_t* himetric) = 0;
    virtual HRESULT get_Height(int32_t* himetric) = 0;
    // The pixels stay valid as long as the picture lives.
    virtual HRESULT GetPixels(const uint32_t** pixels, int32_t* width, int32_t* height, int32_t* stride) = 0;
    // Where the pointer's tip is when the picture serves as a mouse pointer.
    virtual HRESULT GetHotspot(int32_t* x, int32_t* y) = 0;
protected:
    ~IPicture() = default;
};

// ---------------------------------------------------------------- interface identifiers

constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IDispatch = {0xEEC9A895, 0x7A30, 0x42C8, {0x9F, 0xA3, 0x75, 0x5B, 0x99, 0x3C, 0xB4, 0xEC}};
constexpr IID IID_ITypeInfo = {0x1DBDE0AC, 0xEED2, 0x4932, {0xBA, 0x1F, 0xE9, 0x2A, 0x51, 0xA3, 0xD9, 0xB4}};
constexpr IID IID_ITypeLib = {0x6593F6D9, 0x076B, 0x45C1, {0xBF, 0xE8, 0xD0, 0x17, 0xD5, 0x79, 0xCA, 0xE0}};
constexpr IID IID_IProvideClassInfo = {0xF9D7D42F, 0xDF36, 0x4D10, {0x82, 0xF2, 0x8E, 0x2E, 0x25, 0xBE, 0x94, 0xD1}};
constexpr IID IID_IConnectionPoint = {0xD53892C1, 0x6832, 0x43DE, {0x80, 0x2E, 0xCA, 0x71, 0xFC, 0x36, 0x42, 0x49}};
constexpr IID IID_IConnectionPointContainer = {0xE2005729, 0x1303, 0x4912, {0xB8, 0xB6, 0x7C, 0x48, 0x72, 0x13, 0x46, 0xC0}};
constexpr IID IID_IPropertyNotifySink = {0x65087D91, 0x7858, 0x497E, {0x81, 0xEF, 0x94, 0xE8, 0xA4, 0xB1, 0xFB, 0x09}};
constexpr IID IID_IPropertyBag = {0x25348824, 0x7347, 0x4A4C, {0x95, 0xE5, 0x76, 0xFA, 0x77, 0xAC, 0xB4, 0xE5}};
constexpr IID IID_IPersistPropertyBag = {0xB006E1D9, 0xAAA4, 0x4EA5, {0x81, 0x89, 0x4E, 0x05, 0x9A, 0x3A, 0x0B, 0x93}};
constexpr IID IID_IOleClientSite = {0xA957712B, 0x8B73, 0x499A, {0xAA, 0xBA, 0x21, 0xC8, 0xB2, 0xFB, 0x0A, 0x2A}};
constexpr IID IID_IOleInPlaceSite = {0x4855C373, 0xA996, 0x409E, {0x86, 0xDB, 0x9A, 0x9A, 0xDC, 0xB9, 0x4D, 0x3B}};
constexpr IID IID_IOleObject = {0x8FE22A44, 0x98BD, 0x4404, {0xB0, 0x3C, 0x55, 0xA1, 0x64, 0x7B, 0x26, 0xEB}};
constexpr IID IID_IOleInPlaceObject = {0x421C813B, 0xBEB1, 0x4491, {0x81, 0x3B, 0x86, 0xAC, 0x07, 0xC9, 0x6F, 0x4B}};
constexpr IID IID_IFont = {0x1B1C55F1, 0xFA9C, 0x47D5, {0x87, 0x25, 0xA6, 0x79, 0xF8, 0xAB, 0x4E, 0x6E}};
constexpr IID IID_IPicture = {0x7FF4106E, 0xC1A0, 0x4E2D, {0xB7, 0x52, 0x80, 0x34, 0x6B, 0x25, 0x4A, 0xD8}};

// ---------------------------------------------------------------- entry points of a library

// The four functions an in-process server exports (extern "C", default visibility).
extern "C" {
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();
using PFN_DllGetClassObject = HRESULT (*)(const CLSID* clsid, const IID* iid, void** out);
// S_OK when no object or lock of the library is left, else S_FALSE.
using PFN_DllCanUnloadNow = HRESULT (*)();
}

// ---------------------------------------------------------------- the Vantrellis library

namespace vantrellis {

constexpr GUID LIBID_Vantrellis = {0x54E68D3C, 0xAFB3, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr CLSID CLSID_SoftBtn = {0x54E68D3E, 0xAFB3, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr IID IID__SoftBtn = {0x1E7FC4DB, 0xAFBC, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr IID DIID___SoftBtn = {0x1E7FC4E0, 0xAFBC, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr GUID GUID_ButtonState = {0x1E7FC4DC, 0xAFBC, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr GUID GUID_ButtonStyle = {0x1E7FC4DD, 0xAFBC, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr GUID GUID_e_MousePointer = {0x1E7FC4DE, 0xAFBC, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr GUID GUID_e_Font3D = {0x1E7FC4DF, 0xAFBC, 0x11D5, {0x9C, 0xB3, 0xFD, 0x6F, 0xFC, 0x6E, 0xD4, 0x00}};
constexpr const char16_t* ProgID_SoftBtn = u"Vantrellis.SoftBtn";
constexpr LCID LibraryLocale = 0x409;

// Dispatch ids of _SoftBtn.
constexpr DISPID DISPID_Picture = 0x68030009;
constexpr DISPID DISPID_BorderWidth = 0x68030008;
constexpr DISPID DISPID_Style = 0x68030007;
constexpr DISPID DISPID_Value = 0x68030006;
constexpr DISPID DISPID_BackColor = 0x68030005;
constexpr DISPID DISPID_Font = DISPID_FONT;
constexpr DISPID DISPID_ForeColor = 0x68030004;
constexpr DISPID DISPID_MouseIcon = 0x68030003;
constexpr DISPID DISPID_MousePointer = 0x68030002;
constexpr DISPID DISPID_Caption = 0x68030001;
constexpr DISPID DISPID_Font3D = 0x68030000;

// Dispatch ids of the events (__SoftBtn).
constexpr DISPID DISPID_MouseExit = 1;
constexpr DISPID DISPID_MouseUp = 2;
constexpr DISPID DISPID_MouseMove = 3;
constexpr DISPID DISPID_MouseDown = 4;
constexpr DISPID DISPID_Click = 5;
constexpr DISPID DISPID_ValueChanged = 6;

// ButtonStyle
constexpr int32_t CommandButtonStyle = 1;  // 命令按钮: push button
constexpr int32_t ToggleButtonStyle = 2;   // 切换按钮: toggle button
// e_MousePointer
constexpr int16_t PointerStandard = 0;     // 标准
constexpr int16_t PointerCustom = 99;      // 自定义
// e_Font3D
constexpr int32_t Font3DNone = 0;          // 无
constexpr int32_t Font3DRaised = 1;        // 凸起
constexpr int32_t Font3DInset = 2;         // 嵌入

}  // namespace vantrellis

}  // namespace vabi
