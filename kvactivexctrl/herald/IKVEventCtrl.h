// IKVEventCtrl.h - the dual interface of KVEventCtrl and its member table.
//
// The connection members, the subscription members and the Extract members of the event
// control, in dispid order; an out argument is the member's result.
#pragma once

#include "kvactivexctrl/herald/HeraldIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Defines the two ways a host can call the event control: through the virtual methods or by dispid
// through IDispatch. The abstract methods fix the vtable layout, the parameter arrays describe the
// inputs, and the member table ties each dispid to its method through a thunk. The closing entry
// joins that table to the interface identifier for the type library. Method order, signatures,
// rows and dispids must change together, because clients may be bound to any of them.
struct IKVEventCtrl : IDispatch {
  // The BSTR written here passes to the caller, who frees it with SysFreeString under the usual
  // COM rule.
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Subscribe(BSTR bstrEvent, LONG* plEventId) = 0;
  // Takes the identifier that Subscribe or SubscribeEx wrote to plEventId; a 0 there means no
  // subscription was made.
  virtual HRESULT STDMETHODCALLTYPE Unsubscribe(LONG lEventId) = 0;
  virtual HRESULT STDMETHODCALLTYPE Signal(BSTR bstrEvent) = 0;
  virtual HRESULT STDMETHODCALLTYPE SubscribeEx(BSTR bstrEvent, BSTR bstrHost, LONG* plEventId) = 0;
  virtual HRESULT STDMETHODCALLTYPE SignalEx(BSTR bstrEvent, BSTR bstrData) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR Parameter, BSTR Parameters, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR Parameter, BSTR Parameters, BSTR* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR Parameter, BSTR Parameters, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR Parameter, BSTR Parameters, double* Result) = 0;
};

namespace herald_tables {

using I = IKVEventCtrl;
using kvcom::MemberKind;
using kvcom::thunk;

inline constexpr kvcom::ParamEntry kTextValue[] = {{u"newVal", VT_BSTR}};
// Shared by the put rows of Port, TimeOut and Blocking, so a new type here changes all three.
inline constexpr kvcom::ParamEntry kLongValue[] = {{u"newVal", VT_I4}};
inline constexpr kvcom::ParamEntry kEvent[] = {{u"bstrEvent", VT_BSTR}};
inline constexpr kvcom::ParamEntry kEventId[] = {{u"lEventId", VT_I4}};
inline constexpr kvcom::ParamEntry kEventHost[] = {{u"bstrEvent", VT_BSTR}, {u"bstrHost", VT_BSTR}};
inline constexpr kvcom::ParamEntry kEventData[] = {{u"bstrEvent", VT_BSTR}, {u"bstrData", VT_BSTR}};
// All four Extract members take these two inputs and only the result column varies; ExtractBoolean
// writes a LONG, hence VT_I4 rather than VT_BOOL.
inline constexpr kvcom::ParamEntry kExtract[] = {{u"Parameter", VT_BSTR}, {u"Parameters", VT_BSTR}};

// A get and put pair shares one dispid and is told apart by its MemberKind, as with Port at 2. The
// out argument is left out of the parameters and becomes the result type: SubscribeEx lists the
// two inputs of kEventHost, and its LONG* plEventId appears as VT_I4. CKVEventCtrl's property map
// names Server, Port and TimeOut by dispids 1 to 3, so renumbering them here means changing that
// map too.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kTextValue, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_Port>},
    {3, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {3, u"TimeOut", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {4, u"Rehash", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Rehash>},
    {5, u"Subscribe", MemberKind::Method, kEvent, VT_I4, nullptr, thunk<&I::Subscribe>},
    {6, u"Unsubscribe", MemberKind::Method, kEventId, VT_VOID, nullptr, thunk<&I::Unsubscribe>},
    {7, u"Signal", MemberKind::Method, kEvent, VT_VOID, nullptr, thunk<&I::Signal>},
    {8, u"SubscribeEx", MemberKind::Method, kEventHost, VT_I4, nullptr, thunk<&I::SubscribeEx>},
    {9, u"SignalEx", MemberKind::Method, kEventData, VT_VOID, nullptr, thunk<&I::SignalEx>},
    {10, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {10, u"Blocking", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {11, u"Status", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Status>},
    {12, u"Connect", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Connect>},
    {13, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {14, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {15, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {16, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {17, u"ExtractBoolean", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractBoolean>},
    {18, u"ExtractNumber", MemberKind::Method, kExtract, VT_R8, nullptr, thunk<&I::ExtractNumber>},
};

}  // namespace herald_tables

// HeraldTypeLib.h lists this entry as the coclass's default interface. The Dual kind fits a struct
// that adds vtable methods to IDispatch, unlike the Dispatch kind of the event interface.
inline constexpr kvcom::InterfaceEntry kIKVEventCtrl = {IID_IKVEventCtrl, u"IKVEventCtrl", nullptr,
                                                        kvcom::InterfaceKind::Dual, herald_tables::kMembers};
