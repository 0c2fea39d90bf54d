// IKVConnectionCtrl.h - the dual interface of KVConnectionCtrl and its member table.
//
// Seven methods in dispid order; every one returns S_OK.
#pragma once

#include "kvactivexctrl/liaison/LiaisonIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// The declaration order fixes the vtable slots after those of IDispatch. Callers bound to the
// vtable depend on it, so moving a method breaks them even when its dispid stays the same.
struct IKVConnectionCtrl : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE SetId(LONG Id) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateStatus() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetServer(BSTR Server) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPort(LONG Port) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimeout(LONG TimeOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetConnectionMode(LONG Blocking) = 0;
  virtual HRESULT STDMETHODCALLTYPE ForbidBlocking() = 0;
};

namespace liaison_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IKVConnectionCtrl;

// Each type code has to agree with the C++ parameter of the method that uses the array: VT_I4 for
// LONG, VT_BSTR for BSTR.
inline constexpr kvcom::ParamEntry kId[] = {{u"Id", VT_I4}};
inline constexpr kvcom::ParamEntry kServer[] = {{u"Server", VT_BSTR}};
inline constexpr kvcom::ParamEntry kPort[] = {{u"Port", VT_I4}};
inline constexpr kvcom::ParamEntry kTimeOut[] = {{u"TimeOut", VT_I4}};
inline constexpr kvcom::ParamEntry kBlocking[] = {{u"Blocking", VT_I4}};

// A row joins the dispid and name that late-bound callers use to the method its thunk calls. The
// result type is VT_VOID throughout because no method has an out argument.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"SetId", MemberKind::Method, kId, VT_VOID, nullptr, thunk<&I::SetId>},
    {2, u"UpdateStatus", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::UpdateStatus>},
    {3, u"SetServer", MemberKind::Method, kServer, VT_VOID, nullptr, thunk<&I::SetServer>},
    {4, u"SetPort", MemberKind::Method, kPort, VT_VOID, nullptr, thunk<&I::SetPort>},
    {5, u"SetTimeout", MemberKind::Method, kTimeOut, VT_VOID, nullptr, thunk<&I::SetTimeout>},
    {6, u"SetConnectionMode", MemberKind::Method, kBlocking, VT_VOID, nullptr, thunk<&I::SetConnectionMode>},
    {7, u"ForbidBlocking", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::ForbidBlocking>},
};

}  // namespace liaison_tables

// Dual means the same seven methods are reached through the vtable and through IDispatch, so
// kMembers and the struct must change together.
inline constexpr kvcom::InterfaceEntry kIKVConnectionCtrl = {IID_IKVConnectionCtrl, u"IKVConnectionCtrl",
                                                             u"IKVConnectionCtrl Interface", kvcom::InterfaceKind::Dual,
                                                             liaison_tables::kMembers};
