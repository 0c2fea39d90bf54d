// TypeTable.h - the declarative description of automation interfaces, classes and type libraries,
// from which the layer builds ITypeLib, ITypeInfo and table-driven dispatch (TableDispatch.h).
//
// Each interface is one constexpr table, written next to the code that implements it:
//
//   inline constexpr kvcom::ParamEntry kConnectParams[] = {{u"bstrServer", VT_BSTR}, {u"lPort", VT_I4}};
//   inline constexpr kvcom::ParamEntry kPortParams[] = {{u"newVal", VT_I4}};
//   inline constexpr kvcom::MemberEntry kLinkMembers[] = {
//       {1, u"Connect", kvcom::MemberKind::Method, kConnectParams, VT_I4, u"Connects to a server",
//        kvcom::thunk<&ILink::Connect>},                                  // HRESULT Connect(BSTR, LONG, LONG*)
//       {2, u"Port", kvcom::MemberKind::PropertyGet, {}, VT_I4, u"The port", kvcom::thunk<&ILink::get_Port>},
//       {2, u"Port", kvcom::MemberKind::PropertyPut, kPortParams, VT_VOID, u"The port",
//        kvcom::thunk<&ILink::put_Port>}};
//   inline constexpr kvcom::InterfaceEntry kLink = {IID_ILink, u"ILink", u"Link control", kvcom::InterfaceKind::Dual,
//                                                   kLinkMembers};
//
// Rules a table keeps:
// - A member's parameters are listed in declaration order, without the result; a property put
//   lists its new value last. `result` is the type of the value the member returns (VT_VOID for
//   none, VT_VARIANT for a value of any type).
// - Parameter and result types are the VARIANT type codes: value types, VT_VARIANT (any value),
//   VT_BYREF | t (the caller's storage), VT_ARRAY | t.
// - Members sharing a DISPID are the accessors of one property; the first of them in the table
//   gives the names that GetNames reports.
// - Names compare without regard to case (ASCII and Latin-1 letters).
// - An event interface (InterfaceKind::Dispatch implemented by the host's sinks) has no thunks.
#pragma once

#include <cstdint>
#include <span>

#include "platform/com/typeinfo/typeinfo.h"

namespace kvcom {

enum class MemberKind : uint8_t {
  Method = INVOKE_FUNC,
  PropertyGet = INVOKE_PROPERTYGET,
  PropertyPut = INVOKE_PROPERTYPUT,
  PropertyPutRef = INVOKE_PROPERTYPUTREF,
};

// Calls one member on `self` (a pointer to the interface the table describes) with `count`
// arguments in declaration order, each already of its declared type (MemberThunk.h makes one
// from a C++ member function). A member with a result stores it in `result` (VT_EMPTY on entry).
using MemberThunk = HRESULT (*)(void* self, VARIANT* args, UINT count, VARIANT* result);

struct ParamEntry {
  const OLECHAR* name;
  VARTYPE type;
};

struct MemberEntry {
  DISPID dispid;
  const OLECHAR* name;
  MemberKind kind;
  std::span<const ParamEntry> params;
  VARTYPE result;
  const OLECHAR* help;  // may be null
  MemberThunk thunk;    // null in an event interface
};

enum class InterfaceKind : uint8_t {
  Dual,      // a dual interface that the object implements
  Dispatch,  // a dispinterface, such as an event interface
};

struct InterfaceEntry {
  IID iid;
  const OLECHAR* name;
  const OLECHAR* help;
  InterfaceKind kind;
  std::span<const MemberEntry> members;
};

// One interface a class implements, with its IMPLTYPEFLAG_ flags (the default interface
// IMPLTYPEFLAG_FDEFAULT, the default event interface IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE).
struct ImplementedEntry {
  const InterfaceEntry* type;  // one of the library's interfaces
  INT flags;
};

struct CoclassEntry {
  CLSID clsid;
  const OLECHAR* name;
  const OLECHAR* help;
  WORD typeFlags;  // TYPEFLAG_FCANCREATE, TYPEFLAG_FCONTROL, ...
  std::span<const ImplementedEntry> interfaces;
};

// A type library: its types in index order are its interfaces, then its classes.
struct TypeLibEntry {
  GUID libid;
  WORD major;
  WORD minor;
  LCID lcid;
  const OLECHAR* name;
  const OLECHAR* help;
  std::span<const InterfaceEntry* const> interfaces;
  std::span<const CoclassEntry* const> coclasses;
};

}  // namespace kvcom
