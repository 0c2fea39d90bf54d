// atlpropmap.cpp - property-map walks over streams and property bags, and the value layout of
// the stream.
#include "platform/com/atlpropmap.h"

#include <cstring>

#include "platform/com/automation/varconv.h"
#include "platform/com/runtime/activation.h"

namespace kvcom {
namespace {

// The byte size of a plain value of `vt`, or 0 for a type stored otherwise.
size_t plainSize(VARTYPE vt) {
  // These sizes fix both the stream format and how many bytes are copied to and from control
  // fields, so changing one makes existing streams unreadable.
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    // VARIANT_BOOL is a 16-bit value, so a field mapped as VT_BOOL must be two bytes wide, not a
    // C++ bool.
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    // The 0 also serves as a test: writeValue and readValue reject a type that has neither a size
    // here nor a branch of its own.
    default: return 0;
  }
}

// A stream may report success after taking only part of the bytes; that becomes STG_E_MEDIUMFULL,
// so callers need to check only the HRESULT.
HRESULT writeBytes(IStream* stream, const void* bytes, ULONG size) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_MEDIUMFULL;
}

// The counterpart for reading: a successful but short read, as at the end of a stream, becomes
// STG_E_READFAULT.
HRESULT readBytes(IStream* stream, void* bytes, ULONG size) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(bytes, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : STG_E_READFAULT;
}

// Writes the class identifier, then whatever the object saves. No length is stored, so the
// object's Load must consume exactly what its Save wrote, or the next map entry is read from the
// wrong place.
HRESULT writeObject(IStream* stream, IUnknown* object) {
  IPersistStream* persist = nullptr;
  HRESULT hr = object->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) return E_NOTIMPL;
  CLSID clsid = CLSID_NULL;
  hr = persist->GetClassID(&clsid);
  if (SUCCEEDED(hr)) hr = writeBytes(stream, &clsid, sizeof clsid);
  if (SUCCEEDED(hr)) hr = persist->Save(stream, TRUE);
  persist->Release();
  return hr;
}

// Creates the object from the stored class, lets it load itself and hands over the interface that
// `vt` calls for. On success *value owns one reference.
HRESULT readObject(IStream* stream, VARTYPE vt, VARIANT* value) {
  CLSID clsid = CLSID_NULL;
  HRESULT hr = readBytes(stream, &clsid, sizeof clsid);
  if (FAILED(hr)) return hr;
  IPersistStream* persist = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStream, reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) return hr;
  hr = persist->Load(stream);
  if (SUCCEEDED(hr)) {
    // punkVal and pdispVal share storage in the VARIANT, so one target serves both interfaces. The
    // type is set only after success; until then *value stays VT_EMPTY and the caller's
    // VariantClear has nothing to release.
    hr = persist->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                 reinterpret_cast<void**>(&value->punkVal));
    if (SUCCEEDED(hr)) value->vt = vt;
  }
  persist->Release();
  return hr;
}

HRESULT writeValue(IStream* stream, const VARIANT& value) {
  // A null object has no class to record, so it is stored as a bare VT_EMPTY type code.
  const bool nullObject = (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) && value.punkVal == nullptr;
  const VARTYPE vt = nullObject ? static_cast<VARTYPE>(VT_EMPTY) : value.vt;
  // Checked before the first byte goes out, so a refused value adds nothing to the stream. Arrays
  // and by-reference values, such as VT_BYREF | VT_I4, end here.
  if (vt != VT_EMPTY && vt != VT_NULL && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH && plainSize(vt) == 0)
    return DISP_E_BADVARTYPE;
  HRESULT hr = writeBytes(stream, &vt, sizeof vt);
  if (FAILED(hr)) return hr;
  if (vt == VT_BSTR) {
    // The count is in UTF-16 units and comes from the BSTR itself, so embedded zeros survive and a
    // null BSTR counts as 0. "ab" takes 10 bytes: 2 for the type, 4 for the count, 4 for the
    // units.
    const ULONG length = SysStringLen(value.bstrVal);
    hr = writeBytes(stream, &length, sizeof length);
    if (SUCCEEDED(hr) && length > 0) hr = writeBytes(stream, value.bstrVal, length * sizeof(OLECHAR));
    return hr;
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) return writeObject(stream, value.punkVal);
  return plainSize(vt) == 0 ? S_OK : writeBytes(stream, &value.llVal, static_cast<ULONG>(plainSize(vt)));
}

// *value (VT_EMPTY on entry) gets the next value of the stream.
HRESULT readValue(IStream* stream, VARIANT* value) {
  VARTYPE vt = VT_EMPTY;
  HRESULT hr = readBytes(stream, &vt, sizeof vt);
  if (FAILED(hr)) return hr;
  if (vt == VT_EMPTY || vt == VT_NULL) {
    value->vt = vt;
    return S_OK;
  }
  if (vt == VT_BSTR) {
    ULONG length = 0;
    hr = readBytes(stream, &length, sizeof length);
    if (FAILED(hr)) return hr;
    BSTR text = SysAllocStringLen(nullptr, length);
    if (text == nullptr && length > 0) return E_OUTOFMEMORY;
    hr = length > 0 ? readBytes(stream, text, length * sizeof(OLECHAR)) : S_OK;
    // The text is not in *value yet, so the caller's VariantClear would not free it.
    if (FAILED(hr)) {
      SysFreeString(text);
      return hr;
    }
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) return readObject(stream, vt, value);
  const size_t size = plainSize(vt);
  // Without a known size the value cannot be skipped, so the load cannot go on.
  if (size == 0) return E_FAIL;
  hr = readBytes(stream, &value->llVal, static_cast<ULONG>(size));
  if (SUCCEEDED(hr)) value->vt = vt;
  return hr;
}

// The data field of `entry` as a VARIANT of its type.
VARIANT fieldValue(const PropertyMapEntry& entry, void* object) {
  VARIANT value;
  VariantInit(&value);
  // Clears all eight bytes, since the copy below fills only the field's own size: a VT_I2 field
  // sets two and leaves the other six zero.
  value.llVal = 0;
  std::memcpy(&value.llVal, entry.data(object), plainSize(entry.vt));
  value.vt = entry.vt;
  return value;
}

}  // namespace

// Overwrites *value without freeing it, so it must hold nothing on entry. Afterwards the caller
// clears it; the initialisation makes that valid even when Invoke fails.
HRESULT getDispatchProperty(IDispatch* dispatch, DISPID dispid, VARIANT* value) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(value);
  return dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
}

// The value stays the caller's to clear.
HRESULT putDispatchProperty(IDispatch* dispatch, DISPID dispid, VARIANT* value) {
  // Automation requires the new value of a put to be a named argument with this identifier, hence
  // one argument and one name.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {value, &named, 1, 1};
  const WORD flags =
      value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  return dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, nullptr, nullptr, nullptr);
}

// For two VT_UI4 fields, a text property "ab" and a VT_I4 property this writes 4 + 4 + 4 + 10 + 6
// = 28 bytes. There are no names or entry count, so the map's order and types are part of the
// format.
HRESULT savePropertiesToStream(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                               IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  HRESULT hr = writeBytes(stream, &kPropertyStreamVersion, sizeof kPropertyStreamVersion);
  for (const PropertyMapEntry& entry : map) {
    if (FAILED(hr)) break;
    if (entry.data != nullptr) {
      hr = writeBytes(stream, entry.data(object), static_cast<ULONG>(plainSize(entry.vt)));
      continue;
    }
    // IDispatch is needed only once a dispatch property comes up; a map of data fields alone works
    // without it.
    if (dispatch == nullptr) return E_NOINTERFACE;
    VARIANT value;
    hr = getDispatchProperty(dispatch, entry.dispid, &value);
    if (SUCCEEDED(hr)) hr = writeValue(stream, value);
    VariantClear(&value);
  }
  return hr;
}

// Values take effect as they are read: when a later entry fails, the earlier ones have already
// been set.
HRESULT loadPropertiesFromStream(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                                 IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  DWORD version = 0;
  HRESULT hr = readBytes(stream, &version, sizeof version);
  if (FAILED(hr)) return hr;
  if (version != kPropertyStreamVersion) return E_FAIL;
  for (const PropertyMapEntry& entry : map) {
    if (entry.data != nullptr) {
      hr = readBytes(stream, entry.data(object), static_cast<ULONG>(plainSize(entry.vt)));
      if (FAILED(hr)) return hr;
      continue;
    }
    if (dispatch == nullptr) return E_NOINTERFACE;
    VARIANT value;
    VariantInit(&value);
    hr = readValue(stream, &value);
    if (SUCCEEDED(hr)) hr = putDispatchProperty(dispatch, entry.dispid, &value);
    VariantClear(&value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT savePropertiesToBag(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                            IPropertyBag* bag) {
  if (bag == nullptr) return E_POINTER;
  for (const PropertyMapEntry& entry : map) {
    // Left uninitialised because both branches that go on fill it, and the E_NOINTERFACE return
    // does not touch it.
    VARIANT value;
    HRESULT hr = S_OK;
    if (entry.data != nullptr) {
      value = fieldValue(entry, object);
    } else if (dispatch == nullptr) {
      return E_NOINTERFACE;
    } else {
      hr = getDispatchProperty(dispatch, entry.dispid, &value);
    }
    if (SUCCEEDED(hr)) hr = bag->Write(entry.name, &value);
    VariantClear(&value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT loadPropertiesFromBag(std::span<const PropertyMapEntry> map, void* object, IDispatch* dispatch,
                              IPropertyBag* bag, IErrorLog* log) {
  if (bag == nullptr) return E_POINTER;
  for (const PropertyMapEntry& entry : map) {
    VARIANT value;
    VariantInit(&value);
    value.llVal = 0;
    if (entry.data != nullptr) {
      value.vt = entry.vt;
      // The bag may answer in another type, for example the text "120" for a VT_UI4 field. It is
      // converted in place first, so the copy takes four bytes of the number and not of a string
      // pointer. If either step fails, the field keeps its value.
      if (SUCCEEDED(bag->Read(entry.name, &value, log)) && SUCCEEDED(VariantChangeType(&value, &value, 0, entry.vt)))
        std::memcpy(entry.data(object), &value.llVal, plainSize(entry.vt));
      VariantClear(&value);
      continue;
    }
    if (dispatch == nullptr) return E_NOINTERFACE;
    // The bag is asked for the property's current type.
    if (FAILED(getDispatchProperty(dispatch, entry.dispid, &value))) continue;
    const VARTYPE vt = value.vt;
    // Frees the current value; its type was noted first because clearing resets it to VT_EMPTY.
    VariantClear(&value);
    value.llVal = 0;  // the type alone: an empty text, a null object
    value.vt = vt;
    // The put's result is ignored, so a value that the setter refuses does not stop the properties
    // after it.
    if (SUCCEEDED(bag->Read(entry.name, &value, log))) putDispatchProperty(dispatch, entry.dispid, &value);
    VariantClear(&value);
  }
  return S_OK;
}

}  // namespace kvcom
