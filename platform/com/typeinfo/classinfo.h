// classinfo.h - IProvideClassInfo(2): an object's class type information and its default event
// interface.
#pragma once

#include "platform/com/typeinfo/typeinfo.h"

inline constexpr IID IID_IProvideClassInfo = kvcom::guidOf("{B196B283-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IProvideClassInfo2 = kvcom::guidOf("{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}");

inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct IProvideClassInfo : IUnknown {
  // The type information of the object's class (TKIND_COCLASS), with a reference for the caller.
  virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) = 0;
};

struct IProvideClassInfo2 : IProvideClassInfo {
  // GUIDKIND_DEFAULT_SOURCE_DISP_IID: the IID of the class's default event dispinterface.
  virtual HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) = 0;
};
