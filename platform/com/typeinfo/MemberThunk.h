// MemberThunk.h - kvcom::thunk<&I::Member>: the MemberThunk that calls one C++ member function of
// an interface with arguments taken from VARIANTs.
//
// The member returns HRESULT. Its parameters are the member's declared parameters in order,
// followed, when the member has a result, by one pointer that receives it:
// - a value parameter of LONG, ULONG, SHORT (also VARIANT_BOOL), USHORT, BYTE, LONGLONG,
//   ULONGLONG, float, double (also DATE), CY, DECIMAL, BSTR, IDispatch* or IUnknown* takes its
//   argument converted to the type code of that C++ type (VARIANT_BOOL true reads as -1, a
//   VT_DATE as its day number);
// - a pointer to one of these takes a by-reference argument of exactly that type (the caller's
//   storage);
// - VARIANT takes the argument as it is; VARIANT* the caller's VARIANT when passed by reference,
//   else the argument; SAFEARRAY* an array argument;
// - the result pointer is one of the value types above or VARIANT*; what the member stores there
//   becomes the result (ownership of a BSTR or a reference passes with it).
// Whether the last pointer is the result follows from the argument count the table declares:
// one parameter more than declared arguments makes the last the result; any other difference
// is E_UNEXPECTED. A BSTR or interface argument remains the caller's: the member must not free it.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "platform/com/automation/safearray.h"
#include "platform/com/automation/varconv.h"
#include "platform/com/typeinfo/TypeTable.h"

namespace kvcom {

namespace thunk_detail {

// The type code and VARIANT field of each C++ value type.
template <class T>
struct ValueField;
template <>
struct ValueField<LONG> {
  static constexpr VARTYPE vt = VT_I4;
  static LONG& of(VARIANT& v) { return v.lVal; }
};
template <>
struct ValueField<ULONG> {
  static constexpr VARTYPE vt = VT_UI4;
  static ULONG& of(VARIANT& v) { return v.ulVal; }
};
template <>
struct ValueField<SHORT> {
  static constexpr VARTYPE vt = VT_I2;
  static SHORT& of(VARIANT& v) { return v.iVal; }
};
template <>
struct ValueField<USHORT> {
  static constexpr VARTYPE vt = VT_UI2;
  static USHORT& of(VARIANT& v) { return v.uiVal; }
};
template <>
struct ValueField<BYTE> {
  static constexpr VARTYPE vt = VT_UI1;
  static BYTE& of(VARIANT& v) { return v.bVal; }
};
template <>
struct ValueField<LONGLONG> {
  static constexpr VARTYPE vt = VT_I8;
  static LONGLONG& of(VARIANT& v) { return v.llVal; }
};
template <>
struct ValueField<ULONGLONG> {
  static constexpr VARTYPE vt = VT_UI8;
  static ULONGLONG& of(VARIANT& v) { return v.ullVal; }
};
template <>
struct ValueField<float> {
  static constexpr VARTYPE vt = VT_R4;
  static float& of(VARIANT& v) { return v.fltVal; }
};
template <>
struct ValueField<double> {
  static constexpr VARTYPE vt = VT_R8;
  static double& of(VARIANT& v) { return v.dblVal; }
};
template <>
struct ValueField<CY> {
  static constexpr VARTYPE vt = VT_CY;
  static CY& of(VARIANT& v) { return v.cyVal; }
};
template <>
struct ValueField<DECIMAL> {
  static constexpr VARTYPE vt = VT_DECIMAL;
  static DECIMAL& of(VARIANT& v) { return v.decVal; }
};
template <>
struct ValueField<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static BSTR& of(VARIANT& v) { return v.bstrVal; }
};
template <>
struct ValueField<IDispatch*> {
  static constexpr VARTYPE vt = VT_DISPATCH;
  static IDispatch*& of(VARIANT& v) { return v.pdispVal; }
};
template <>
struct ValueField<IUnknown*> {
  static constexpr VARTYPE vt = VT_UNKNOWN;
  static IUnknown*& of(VARIANT& v) { return v.punkVal; }
};

template <class T>
concept Value = requires(VARIANT& v) {
  ValueField<T>::of(v);
};

// prepare() converts or checks an argument in place; get() reads it as the parameter.
template <class T>
struct InArg;
template <Value T>
struct InArg<T> {
  static HRESULT prepare(VARIANT& v) {
    return v.vt == ValueField<T>::vt ? S_OK : VariantChangeType(&v, &v, 0, ValueField<T>::vt);
  }
  static T get(VARIANT& v) { return ValueField<T>::of(v); }
};
template <Value T>
struct InArg<T*> {
  static HRESULT prepare(VARIANT& v) { return v.vt == (VT_BYREF | ValueField<T>::vt) ? S_OK : DISP_E_TYPEMISMATCH; }
  static T* get(VARIANT& v) { return static_cast<T*>(v.byref); }
};
template <>
struct InArg<VARIANT> {
  static HRESULT prepare(VARIANT&) { return S_OK; }
  static VARIANT get(VARIANT& v) { return v; }
};
template <>
struct InArg<VARIANT*> {
  static HRESULT prepare(VARIANT&) { return S_OK; }
  static VARIANT* get(VARIANT& v) { return v.vt == (VT_BYREF | VT_VARIANT) ? v.pvarVal : &v; }
};
template <>
struct InArg<SAFEARRAY*> {
  static HRESULT prepare(VARIANT& v) { return (v.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY ? S_OK : DISP_E_TYPEMISMATCH; }
  static SAFEARRAY* get(VARIANT& v) { return v.parray; }
};

// Storage for a result and its move into the result VARIANT.
template <class T>
struct OutArg;
template <Value T>
struct OutArg<T*> {
  using Storage = T;
  static void store(Storage& value, VARIANT& result) {
    ValueField<T>::of(result) = value;  // before the type code: a DECIMAL covers it
    result.vt = ValueField<T>::vt;
  }
};
template <>
struct OutArg<VARIANT*> {
  using Storage = VARIANT;
  static void store(Storage& value, VARIANT& result) { result = value; }
};

template <class T>
concept Result = requires {
  typename OutArg<T>::Storage;
};

template <class... P, size_t... I>
HRESULT prepareAll(VARIANT* args, std::index_sequence<I...>) {
  HRESULT hr = S_OK;
  (void)(SUCCEEDED(hr = InArg<std::tuple_element_t<I, std::tuple<P...>>>::prepare(args[I])) && ...);
  return hr;
}

template <class M>
struct Call;
template <class C, class... P>
struct Call<HRESULT (C::*)(P...)> {
  using Params = std::tuple<P...>;
  static constexpr size_t arity = sizeof...(P);

  template <auto Method, size_t... I>
  static HRESULT inOnly(C* object, VARIANT* args, std::index_sequence<I...> indices) {
    const HRESULT hr = prepareAll<P...>(args, indices);
    if (FAILED(hr)) return hr;
    return (object->*Method)(InArg<std::tuple_element_t<I, Params>>::get(args[I])...);
  }

  template <auto Method, size_t... I>
  static HRESULT withResult(C* object, VARIANT* args, VARIANT* result, std::index_sequence<I...> indices) {
    using Out = OutArg<std::tuple_element_t<arity - 1, Params>>;
    const HRESULT hr = prepareAll<std::tuple_element_t<I, Params>...>(args, indices);
    if (FAILED(hr)) return hr;
    typename Out::Storage value{};
    const HRESULT called = (object->*Method)(InArg<std::tuple_element_t<I, Params>>::get(args[I])..., &value);
    Out::store(value, *result);
    return called;
  }

  template <auto Method>
  static HRESULT invoke(void* self, VARIANT* args, UINT count, VARIANT* result) {
    C* const object = static_cast<C*>(self);
    if (count == arity) return inOnly<Method>(object, args, std::make_index_sequence<arity>());
    if constexpr (arity > 0) {
      if constexpr (Result<std::tuple_element_t<arity - 1, Params>>) {
        if (count + 1 == arity) return withResult<Method>(object, args, result, std::make_index_sequence<arity - 1>());
      }
    }
    return E_UNEXPECTED;
  }
};

}  // namespace thunk_detail

template <auto Method>
HRESULT thunk(void* self, VARIANT* args, UINT count, VARIANT* result) {
  return thunk_detail::Call<decltype(Method)>::template invoke<Method>(self, args, count, result);
}

}  // namespace kvcom
