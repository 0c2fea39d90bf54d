// DispatchCallLog.h - the two records that frame every automation call on a control: the call
// with its member and arguments before, the result code and returned value after.
//
// The logging dispatch templates (IKVDispatchImpl.h, KVCStockPropImpl.h) differ only in the
// record texts and line numbers, given here as a DispatchRecordFormat.
//
//   <Template><<type>>: Dispatching <member>( <arguments> )
//   Result hr = 0x<HR>; pvarResult = '<value>' (<type of the result as the call left it>)
//   Result hr = 0x<HR>; pvarResult = 'null'          when the caller passed no result variant
//
// Both records are written for failed calls too, whether or not level 2 is enabled.
//
// Thread safety: any thread; the framework adds no lock around the call.
#pragma once

#include <string>

#include "platform/com/typeinfo/typeinfo.h"

struct DispatchRecordFormat {
  const char* callFormat;  // printf form with the type name, the member text, the argument text
  int callLine;
  int resultLine;
  int nullResultLine;
};

inline constexpr DispatchRecordFormat kIKVDispatchImplRecords = {"IKVDispatchImpl<%s>: Dispatching %s( %s )", 39, 48,
                                                                 51};
inline constexpr DispatchRecordFormat kKVCStockPropImplRecords = {"KVCStockPropImpl<%s>: Dispatching %s( %s )", 79, 89,
                                                                  92};

// Writes the call record. The names come from the class information of `control`
// (IProvideClassInfo::GetClassInfo); without it the member reads "DISPID = <id>".
void logDispatchCall(const DispatchRecordFormat& format, const std::string& typeName, IUnknown* control,
                     DISPID dispIdMember, const DISPPARAMS* pDispParams);
// Writes the result record for `hr` and `pVarResult` (may be null).
void logDispatchResult(const DispatchRecordFormat& format, HRESULT hr, const VARIANT* pVarResult);

// Writes the call record, runs `invoke` (the base Invoke with the caller's arguments), writes the
// result record and returns what `invoke` returned.
template <class Invoke>
HRESULT loggedInvoke(const DispatchRecordFormat& format, const std::string& typeName, IUnknown* control,
                     DISPID dispIdMember, DISPPARAMS* pDispParams, VARIANT* pVarResult, Invoke&& invoke) {
  logDispatchCall(format, typeName, control, dispIdMember, pDispParams);
  const HRESULT hr = invoke();
  logDispatchResult(format, hr, pVarResult);
  return hr;
}
