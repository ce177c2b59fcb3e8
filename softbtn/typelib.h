// The type information of the Vantrellis library: the SoftBtn coclass, its
// dispatch interface _SoftBtn, its event interface __SoftBtn and the four
// enumerations, with names, dispatch ids and help strings. The tables below
// also drive the control's dispatch.
#pragma once

#include "softbtn/vantrellis_abi.h"

#include <cstddef>

namespace vtl {

struct PropertyInfo {
    vabi::DISPID id;
    const char16_t* name;
    vabi::VARTYPE vt;           // type in the type description
    vabi::VARTYPE valueVt;      // type of the value in a VARIANT
    const char16_t* typeName;
    bool byReference;           // assigned with DISPATCH_PROPERTYPUTREF
    const char16_t* help;       // nullptr when none
};

struct EventInfo {
    vabi::DISPID id;
    const char16_t* name;
    const char16_t* help;
    const char16_t* const* params;
    int paramCount;
};

struct EnumConstant {
    const char16_t* name;
    int32_t value;
};

// Properties of _SoftBtn in declaration order.
extern const PropertyInfo kProperties[];
extern const size_t kPropertyCount;
// Events of __SoftBtn in declaration order.
extern const EventInfo kEvents[];
extern const size_t kEventCount;

const PropertyInfo* FindProperty(vabi::DISPID id);

// Type descriptions of the library (static objects; references count for the module).
vabi::ITypeLib* TypeLibrary();
vabi::ITypeInfo* CoclassTypeInfo();
vabi::ITypeInfo* DispatchTypeInfo();
vabi::ITypeInfo* EventTypeInfo();

// Library name, help text and version as registered.
constexpr const char16_t* kLibraryName = u"Vantrellis";
constexpr const char16_t* kLibraryHelp = u"Vantrellis 按钮控件库";
constexpr uint16_t kLibMajor = 1;
constexpr uint16_t kLibMinor = 0;

}  // namespace vtl
