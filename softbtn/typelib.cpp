/*
 * Serves a fixed type library for the SoftBtn control, built entirely from static tables. The
 * property and event tables feed seven StaticTypeInfo objects: a dual dispatch interface, an event
 * interface, a coclass and four enums. These are kept in kAll in library order, and StaticTypeLib
 * answers lookups over that array by index or by GUID. Each type description works out its member
 * count, member ids, names and help from its Kind, so one class serves every type. The coclass
 * links its two implemented types to the dispatch and event descriptions.
 */
#include "softbtn/typelib.h"
#include "softbtn/module.h"

#include <iterator>

namespace vtl {

using namespace vabi;
using namespace vabi::vantrellis;

namespace {
// Invoke kind for value properties; kGetPutRef is used instead for properties whose byReference
// flag is set, so they are assigned by reference.
constexpr uint16_t kGetPut = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;
constexpr uint16_t kGetPutRef = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUTREF;

// Parameter names shared by the four mouse events; each event's paramCount in kEvents must not
// exceed the length of the array it points to.
const char16_t* const kMouseParams[] = {u"Button", u"Shift", u"X", u"Y"};
const char16_t* const kValueChangedParams[] = {u"CurrentValue"};

// A member's id comes from its position in the array, not from its value, so the listed values are
// reported only as constValue.
const EnumConstant kButtonState[] = {{u"UP", 0}, {u"Down", 1}, {u"Flat", 2}};
const EnumConstant kButtonStyle[] = {{u"命令按钮", 1}, {u"切换按钮", 2}};
const EnumConstant kMousePointer[] = {{u"标准", 0}, {u"自定义", 99}};
const EnumConstant kFont3D[] = {{u"无", 0}, {u"凸起", 1}, {u"嵌入", 2}};

// Member ids of enum constants.
constexpr DISPID kConstantBase = 0x40000000;

// Compares case-insensitively by folding ASCII A–Z only; all other characters must match exactly.
// A null on either side gives false, so members without a name (the coclass) never match. For
// example, "caption" against "Caption": C folds to c, the rest is equal up to both terminators, so
// the result is true.
bool SameName(const char16_t* a, const char16_t* b)
{
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
        // x equals y here, so a zero means both strings ended at the same point; a shorter string
        // fails on its terminator instead.
        if (!x) return true;
    }
}

// A null input stays null, so a missing help text comes back as a null BSTR rather than an empty
// one; the caller owns any string allocated.
BSTR Dup(const char16_t* s) { return s ? SysAllocString(s) : nullptr; }
}  // namespace

// The position in this table is the member index of the dispatch description: GetMemberDesc(i)
// reads kProperties[i]. Picture, Font and MouseIcon are marked byReference and so are reported as
// get/putref.
const PropertyInfo kProperties[] = {
    {vantrellis::DISPID_Picture, u"Picture", VT_UNKNOWN, VT_UNKNOWN, u"Picture", true, u"返回/设置控件中显示的图形。"},
    {vantrellis::DISPID_BorderWidth, u"BorderWidth", VT_I2, VT_I2, u"Integer", false, u"返回/设置控件的边框宽度。"},
    {vantrellis::DISPID_Style, u"Style", VT_USERDEFINED, VT_I4, u"ButtonStyle", false, nullptr},
    {vantrellis::DISPID_Value, u"Value", VT_BOOL, VT_BOOL, u"Boolean", false, nullptr},
    {vantrellis::DISPID_BackColor, u"BackColor", VT_UI4, VT_UI4, u"OLE_COLOR", false, u"返回/设置对象中文本和图形的背景色。"},
    {vantrellis::DISPID_Font, u"Font", VT_UNKNOWN, VT_UNKNOWN, u"Font", true, u"返回一个 Font 对象。"},
    {vantrellis::DISPID_ForeColor, u"ForeColor", VT_UI4, VT_UI4, u"OLE_COLOR", false, u"返回/设置对象中文本和图形的前景色。"},
    {vantrellis::DISPID_MouseIcon, u"MouseIcon", VT_UNKNOWN, VT_UNKNOWN, u"Picture", true, u"设置一个自定义鼠标图标。"},
    {vantrellis::DISPID_MousePointer, u"MousePointer", VT_USERDEFINED, VT_I4, u"e_MousePointer", false,
     u"返回/设置当鼠标经过对象某一部分时鼠标的指针类型。"},
    {vantrellis::DISPID_Caption, u"Caption", VT_BSTR, VT_BSTR, u"String", false, nullptr},
    {vantrellis::DISPID_Font3D, u"Font3D", VT_USERDEFINED, VT_I4, u"e_Font3D", false, nullptr},
};
const size_t kPropertyCount = std::size(kProperties);

// The position in this table is the member index of the event description; Click has no
// parameters, and ValueChanged has one.
const EventInfo kEvents[] = {
    {vantrellis::DISPID_MouseExit, u"MouseExit", nullptr, kMouseParams, 4},
    {vantrellis::DISPID_MouseUp, u"MouseUp", u"当用户在拥有焦点的对象上释放鼠标发生。", kMouseParams, 4},
    {vantrellis::DISPID_MouseMove, u"MouseMove", u"当用户移动鼠标时发生。", kMouseParams, 4},
    {vantrellis::DISPID_MouseDown, u"MouseDown", u"当用户在拥有焦点的对象上按下鼠标按钮时发生。", kMouseParams, 4},
    {vantrellis::DISPID_Click, u"Click", nullptr, nullptr, 0},
    {vantrellis::DISPID_ValueChanged, u"ValueChanged", nullptr, kValueChangedParams, 1},
};
const size_t kEventCount = std::size(kEvents);

// Linear search by dispatch id; gives null for an id that is not in the table.
const PropertyInfo* FindProperty(DISPID id)
{
    for (const PropertyInfo& p : kProperties)
        if (p.id == id) return &p;
    return nullptr;
}

namespace {

// Picks which table a StaticTypeInfo reads and what it reports for each query.
enum class Kind { Enum, Dispatch, Events, Coclass };

// The type descriptions are static objects: a reference only keeps the library in use.
class StaticTypeInfo final : public HeldComObject<LibraryModule, ITypeInfo> {
public:
    // constants and constantCount are only read for Enum; index is the position reported by
    // GetContainingTypeLib and must match the object's place in kAll.
    StaticTypeInfo(Kind kind, const GUID& guid, const char16_t* name, const char16_t* help, uint16_t flags,
                   const EnumConstant* constants, size_t constantCount, uint32_t index)
        : kind_(kind), guid_(guid), name_(name), help_(help), flags_(flags), constants_(constants),
          constantCount_(constantCount), index_(index)
    {
    }

    HRESULT GetTypeAttr(TYPEATTR* a) override
    {
        if (!a) return E_POINTER;
        a->guid = guid_;
        a->lcid = LibraryLocale;
        // Both Dispatch and Events report TKIND_DISPATCH; only Enum and Coclass differ.
        a->typekind = kind_ == Kind::Enum ? TKIND_ENUM : kind_ == Kind::Coclass ? TKIND_COCLASS : TKIND_DISPATCH;
        a->cMembers = static_cast<uint16_t>(memberCount());
        a->wTypeFlags = flags_;
        a->wMajorVerNum = kLibMajor;
        a->wMinorVerNum = kLibMinor;
        return S_OK;
    }

    HRESULT GetDocumentation(DISPID memid, BSTR* name, BSTR* help) override
    {
        const char16_t* n = nullptr;
        const char16_t* h = nullptr;
        // MEMBERID_NIL asks for the type itself; any other id must resolve through indexOf, which
        // never matches for the coclass.
        if (memid == MEMBERID_NIL) {
            n = name_;
            h = help_;
        } else {
            int idx = indexOf(memid);
            if (idx < 0) return TYPE_E_ELEMENTNOTFOUND;
            describe(static_cast<size_t>(idx), &n, &h);
        }
        // Each output is written only when its pointer is given, so a caller can ask for the name
        // alone.
        if (name) *name = Dup(n);
        if (help) *help = Dup(h);
        return S_OK;
    }

    HRESULT GetMemberDesc(uint16_t index, MEMBERDESC* d) override
    {
        if (!d) return E_POINTER;
        // The coclass reports two members in its attributes but has no member descriptions; its
        // two entries are reached through GetImplType.
        if (index >= memberCount() || kind_ == Kind::Coclass) return TYPE_E_ELEMENTNOTFOUND;
        *d = MEMBERDESC{};
        switch (kind_) {
        case Kind::Enum:
            // The id comes from the position: in ButtonStyle, index 1 gives id 0x40000001 while
            // its constValue is 2, so ids and values differ.
            d->memid = kConstantBase + index;
            d->invkind = 0;
            d->vt = VT_I4;
            d->typeName = Dup(u"Long");
            d->name = Dup(constants_[index].name);
            d->constValue = constants_[index].value;
            break;
        case Kind::Dispatch: {
            const PropertyInfo& p = kProperties[index];
            d->memid = p.id;
            d->invkind = p.byReference ? kGetPutRef : kGetPut;
            d->vt = p.vt;
            d->typeName = Dup(p.typeName);
            d->name = Dup(p.name);
            d->helpString = Dup(p.help);
            break;
        }
        case Kind::Events: {
            const EventInfo& e = kEvents[index];
            d->memid = e.id;
            d->invkind = DISPATCH_METHOD;
            d->vt = VT_EMPTY;
            d->typeName = Dup(u"");
            d->name = Dup(e.name);
            d->helpString = Dup(e.help);
            // Only the count is set here; the parameter names come from GetParamNames.
            d->cParams = static_cast<uint16_t>(e.paramCount);
            break;
        }
        case Kind::Coclass: break;
        }
        return S_OK;
    }

    HRESULT GetParamNames(uint16_t index, BSTR* names, uint16_t maxNames, uint16_t* count) override
    {
        // The count is cleared first, so a failure or a non-event member reports zero names.
        if (!count) return E_POINTER;
        *count = 0;
        if (index >= memberCount() || kind_ == Kind::Coclass) return TYPE_E_ELEMENTNOTFOUND;
        if (kind_ != Kind::Events) return S_OK;
        const EventInfo& e = kEvents[index];
        // Copies at most maxNames names into the caller's array: MouseUp with maxNames 2 yields
        // Button and Shift and a count of 2.
        for (int i = 0; i < e.paramCount && i < maxNames; ++i) {
            names[i] = Dup(e.params[i]);
            ++*count;
        }
        return S_OK;
    }

    HRESULT GetImplType(uint16_t index, int32_t* implFlags, ITypeInfo** out) override;

    // Scans the members in order and returns the first name that matches without regard to case;
    // on a miss it writes DISPID_UNKNOWN and returns DISP_E_UNKNOWNNAME.
    HRESULT GetIDOfName(const char16_t* name, DISPID* memid) override
    {
        if (!name || !memid) return E_POINTER;
        for (size_t i = 0; i < memberCount(); ++i) {
            const char16_t* n = nullptr;
            const char16_t* h = nullptr;
            describe(i, &n, &h);
            if (SameName(n, name)) {
                *memid = memidOf(i);
                return S_OK;
            }
        }
        *memid = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT GetContainingTypeLib(ITypeLib** lib, uint32_t* index) override
    {
        // Hands out the shared library with one reference added for the caller.
        if (lib) {
            *lib = TypeLibrary();
            (*lib)->AddRef();
        }
        if (index) *index = index_;
        return S_OK;
    }

    const GUID& guid() const { return guid_; }
    const char16_t* name() const { return name_; }
    const char16_t* help() const { return help_; }

private:
    size_t memberCount() const
    {
        switch (kind_) {
        case Kind::Enum: return constantCount_;
        case Kind::Dispatch: return kPropertyCount;
        case Kind::Events: return kEventCount;
        // The two members are the default interface and the event source, matching the indices
        // that GetImplType accepts.
        case Kind::Coclass: return 2;
        }
        return 0;
    }
    DISPID memidOf(size_t i) const
    {
        switch (kind_) {
        case Kind::Enum: return kConstantBase + static_cast<DISPID>(i);
        case Kind::Dispatch: return kProperties[i].id;
        case Kind::Events: return kEvents[i].id;
        case Kind::Coclass: break;
        }
        return DISPID_UNKNOWN;
    }
    // The inverse of memidOf by linear scan; -1 when no member carries the id.
    int indexOf(DISPID memid) const
    {
        for (size_t i = 0; i < memberCount(); ++i)
            if (kind_ != Kind::Coclass && memidOf(i) == memid) return static_cast<int>(i);
        return -1;
    }
    void describe(size_t i, const char16_t** n, const char16_t** h) const
    {
        switch (kind_) {
        case Kind::Enum: *n = constants_[i].name; *h = nullptr; break;
        case Kind::Dispatch: *n = kProperties[i].name; *h = kProperties[i].help; break;
        case Kind::Events: *n = kEvents[i].name; *h = kEvents[i].help; break;
        case Kind::Coclass: *n = nullptr; *h = nullptr; break;
        }
    }

    Kind kind_;
    GUID guid_;
    const char16_t* name_;
    const char16_t* help_;
    uint16_t flags_;
    const EnumConstant* constants_;
    size_t constantCount_;
    uint32_t index_;
};

// Library order of the seven type descriptions.
StaticTypeInfo gDispatch(Kind::Dispatch, IID__SoftBtn, u"_SoftBtn", nullptr,
                         TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE, nullptr, 0, 0);
StaticTypeInfo gEvents(Kind::Events, DIID___SoftBtn, u"__SoftBtn", nullptr, TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE,
                       nullptr, 0, 1);
StaticTypeInfo gCoclass(Kind::Coclass, CLSID_SoftBtn, u"SoftBtn", nullptr, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                        nullptr, 0, 2);
StaticTypeInfo gButtonState(Kind::Enum, GUID_ButtonState, u"ButtonState", nullptr, 0, kButtonState,
                            std::size(kButtonState), 3);
StaticTypeInfo gButtonStyle(Kind::Enum, GUID_ButtonStyle, u"ButtonStyle", nullptr, 0, kButtonStyle,
                            std::size(kButtonStyle), 4);
StaticTypeInfo gMousePointer(Kind::Enum, GUID_e_MousePointer, u"e_MousePointer", nullptr, 0, kMousePointer,
                             std::size(kMousePointer), 5);
StaticTypeInfo gFont3D(Kind::Enum, GUID_e_Font3D, u"e_Font3D", nullptr, 0, kFont3D, std::size(kFont3D), 6);

// The array order must match the index passed to each constructor (0 to 6), since GetTypeInfo uses
// the position and GetContainingTypeLib reports index_.
StaticTypeInfo* const kAll[] = {&gDispatch, &gEvents, &gCoclass, &gButtonState, &gButtonStyle, &gMousePointer, &gFont3D};

// Only the coclass has implemented types: index 0 is the dispatch interface with the default flag,
// and index 1 is the event interface flagged as the default source.
HRESULT StaticTypeInfo::GetImplType(uint16_t index, int32_t* implFlags, ITypeInfo** out)
{
    if (kind_ != Kind::Coclass || index > 1) return TYPE_E_ELEMENTNOTFOUND;
    if (implFlags) *implFlags = index == 0 ? IMPLTYPEFLAG_FDEFAULT : (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    if (out) {
        *out = index == 0 ? static_cast<ITypeInfo*>(&gDispatch) : static_cast<ITypeInfo*>(&gEvents);
        (*out)->AddRef();
    }
    return S_OK;
}

class StaticTypeLib final : public HeldComObject<LibraryModule, ITypeLib> {
public:
    HRESULT GetLibAttr(TLIBATTR* a) override
    {
        if (!a) return E_POINTER;
        a->guid = LIBID_Vantrellis;
        a->lcid = LibraryLocale;
        a->wMajorVerNum = kLibMajor;
        a->wMinorVerNum = kLibMinor;
        a->wLibFlags = LIBFLAG_FCONTROL;
        return S_OK;
    }
    uint32_t GetTypeInfoCount() override { return static_cast<uint32_t>(std::size(kAll)); }
    HRESULT GetTypeInfo(uint32_t index, ITypeInfo** out) override
    {
        if (!out) return E_POINTER;
        // The index is the position in kAll, so 0 is the dispatch interface and 6 is e_Font3D.
        if (index >= std::size(kAll)) return TYPE_E_ELEMENTNOTFOUND;
        *out = kAll[index];
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** out) override
    {
        if (!out) return E_POINTER;
        // Linear search of the seven GUIDs; on a miss the output is set to null.
        for (StaticTypeInfo* t : kAll)
            if (t->guid() == guid) {
                *out = t;
                t->AddRef();
                return S_OK;
            }
        *out = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetDocumentation(int32_t index, BSTR* name, BSTR* help) override
    {
        // Index -1 describes the library itself; the indices 0 to 6 describe the kAll entries,
        // whose help texts were all built as nullptr and so come back null.
        if (index == -1) {
            if (name) *name = Dup(kLibraryName);
            if (help) *help = Dup(kLibraryHelp);
            return S_OK;
        }
        if (index < 0 || static_cast<size_t>(index) >= std::size(kAll)) return TYPE_E_ELEMENTNOTFOUND;
        if (name) *name = Dup(kAll[index]->name());
        if (help) *help = Dup(kAll[index]->help());
        return S_OK;
    }
};

StaticTypeLib gLibrary;

}  // namespace

// Returns the static objects themselves without adding a reference.
ITypeLib* TypeLibrary() { return &gLibrary; }
ITypeInfo* CoclassTypeInfo() { return &gCoclass; }
ITypeInfo* DispatchTypeInfo() { return &gDispatch; }
ITypeInfo* EventTypeInfo() { return &gEvents; }

}  // namespace vtl
