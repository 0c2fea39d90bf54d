// dispatch.h - IDispatch: calling an object's members by identifier, with arguments in VARIANTs.
//
// Layouts on x86-64: DISPPARAMS 24 bytes (16 on the 32-bit design), EXCEPINFO 64 (32).
#pragma once

#include "platform/com/automation/variant.h"

struct ITypeInfo;

inline constexpr IID IID_IDispatch = kvcom::guidOf("{00020400-0000-0000-C000-000000000046}");

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// The arguments of one call. rgvarg holds them in reverse order: the last declared argument
// first. The first cNamedArgs of them are named by rgdispidNamedArgs (a property put names its
// value DISPID_PROPERTYPUT).
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// What a member reports with DISP_E_EXCEPTION. The receiver frees the three strings.
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct IDispatch : IUnknown {
  // 1 when the object offers type information through GetTypeInfo, else 0.
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // Maps a member name and then its parameter names to identifiers. `iid` must be IID_NULL.
  // DISP_E_UNKNOWNNAME when a name is not known (its identifier DISPID_UNKNOWN).
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  // Calls member `member` as `flags` says (DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT,
  // _PROPERTYPUTREF). `result`, `excepInfo` and `argErr` may be null.
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};
using LPDISPATCH = IDispatch*;
