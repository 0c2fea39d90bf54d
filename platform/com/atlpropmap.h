// atlpropmap.h - the property map of a control: the properties it persists, in order, and how
// they are written to streams and property bags.
//
// An entry is either a dispatch property (read with a property get and written back with a
// property put through the control's IDispatch, so that loading runs each setter in map order)
// or a data field of the control of a fixed type (the extent "_cx"/"_cy", VT_UI4, atlctl.h). A
// data field's type is a number or VT_BOOL. A class
// declares its map as a static function:
//
//   static std::span<const kvcom::PropertyMapEntry> GetPropertyMap() {
//     static constexpr kvcom::PropertyMapEntry map[] = {
//         kvcom::extentWidthProperty<CLink>(), kvcom::extentHeightProperty<CLink>(),
//         kvcom::dispatchProperty(u"Server", 1), kvcom::dispatchProperty(u"Port", 2)};
//     return map;
//   }
//
// Stream layout (little-endian): a 32-bit version word (kPropertyStreamVersion), then per entry
// in map order: a data field as its raw value (1, 2, 4 or 8 bytes by type); a dispatch property
// as a 16-bit type code followed by its value: numbers raw, VT_BSTR a 32-bit count of UTF-16
// units and the units, VT_EMPTY and VT_NULL nothing, an object (VT_UNKNOWN, VT_DISPATCH) its
// 16-byte class identifier and what its IPersistStream saves (a null object is VT_EMPTY).
// Loading rejects (E_FAIL) another version word and type codes outside this list; a stream that
// ends early gives STG_E_READFAULT.
//
// Thread safety: as the control.
#pragma once

#include <span>

#include "platform/com/ocidl.h"

namespace kvcom {

inline constexpr DWORD kPropertyStreamVersion = 0x00010000;

struct PropertyMapEntry {
  const OLECHAR* name;
  DISPID dispid;                // a dispatch property (data is null)
  const CLSID* page;            // the property's page, or null
  VARTYPE vt;                   // a data field's type
  void* (*data)(void* object);  // a data field's storage in the object, or null
};

constexpr PropertyMapEntry dispatchProperty(const OLECHAR* name, DISPID dispid, const CLSID* page = nullptr) {
  return {name, dispid, page, VT_EMPTY, nullptr};
}

// The walks behind the persistence bases. `object` is the control (for data fields) and
// `dispatch` its IDispatch (for dispatch properties). A failing get, put or stream call stops
// the walk and is returned, but for the property bag's load, which skips a property the bag
// does not hold or a put that fails.
HRESULT savePropertiesToStream(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                               IStream* stream);
HRESULT loadPropertiesFromStream(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                                 IStream* stream);
HRESULT savePropertiesToBag(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                            IPropertyBag* bag);
HRESULT loadPropertiesFromBag(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                              IPropertyBag* bag, IErrorLog* log);

// Property get and put of `dispid` through `dispatch`.
HRESULT getDispatchProperty(IDispatch* dispatch, DISPID dispid, VARIANT* value);
HRESULT putDispatchProperty(IDispatch* dispatch, DISPID dispid, VARIANT* value);

}  // namespace kvcom
