// IKVVideoEquipmentManagerCtrl.h - the dual interface of KVVideoEquipmentManagerCtrl and its member table.
//
// Members in dispid order (32 to 47 are not assigned); every member returns S_OK and gives its
// outcome in its out argument.
#pragma once

#include "kvactivexctrl/quartermaster/QuartermasterIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Defines the control's COM interface twice over: as a vtable for early-bound callers and as
// constant tables that describe the same members to the type information. Each table row joins a
// dispid, a name, the in arguments and the result type to a thunk on the matching virtual method.
// The out pointer that ends a method's C++ signature is not among the row's parameters; it appears
// there as the result type. A change to a signature therefore needs the same change in its row and
// parameter list. The declaration order fixes the vtable slots after those of IDispatch, so moving
// or inserting a method breaks compiled clients.
struct IKVVideoEquipmentManagerCtrl : IDispatch {
  // Each property's get and put are two separate vtable slots, although both share one dispid in
  // the table.
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) = 0;
  // By COM convention the caller owns the returned BSTR and frees it with SysFreeString. This
  // holds for every text member here.
  virtual HRESULT STDMETHODCALLTYPE GetVideoPortsStats(BSTR* pBstrVideoPortsStats) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAudioPortsStats(BSTR* pBstrAudioPortsStats) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDiskInfos(BSTR* pBstrDiskInfos) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSmartStatus(LONG lIndex, BSTR* pBstrSmartStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNetworkAdapterInfos(BSTR* pBstrNetworkAdapterInfos) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNetworkAdapterStats(LONG lIndex, BSTR* pBstrNetworkAdapterStats) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSystemHealthStats(BSTR* pBstrSystemHealthStats) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSystemInfos(BSTR* pBstrSystemInfos) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVideoCircuits(BSTR* pBstrVideoCircuits) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAlarms(BSTR* pBstrAlarms) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAlarmThresholds(BSTR* pBstrAlarmThresholds) = 0;
  // The error code is an ordinary result, not the HRESULT, so a caller has to look at plErrorCode
  // to learn whether the thresholds were accepted.
  virtual HRESULT STDMETHODCALLTYPE SetAlarmThresholds(BSTR BstrAlarmName, double dMinVal, double dMaxVal,
                                                       LONG* plErrorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE AcknowledgeAlarm(BSTR BstrAlarmName, LONG* plErrorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) = 0;
  // Any nonzero lEnabled enables the alarm; 0 disables it.
  virtual HRESULT STDMETHODCALLTYPE SetAlarmEnabled(BSTR BstrAlarmName, LONG lEnabled, LONG* plErrorCode) = 0;
  // The four Extract members take the same two texts and differ in the type of the result: LONG,
  // BSTR, LONG again for the boolean, and double.
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR bstrParameter, BSTR bstrParams, double* pdValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUptime(BSTR* pBstrUptime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SoftReboot(LONG* pbSuccess) = 0;
  virtual HRESULT STDMETHODCALLTYPE ListPlugins(BSTR* pBstrPlugins) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPluginInfos(BSTR bstrPluginId, BSTR* pBstrPluginInfos) = 0;
  // Despite its name, lEnabled reaches the controller as a number and is not reduced to true or
  // false as in SetAlarmEnabled.
  virtual HRESULT STDMETHODCALLTYPE SelectMonitoredChannel(LONG lEnabled, LONG* pbSuccess) = 0;
  // Its slot directly follows the one before, since gaps in the dispids leave no gaps in the
  // vtable.
  virtual HRESULT STDMETHODCALLTYPE GetRaidStatus(LONG lIndex, BSTR* pBstrRaidStatus) = 0;
};

namespace quartermaster_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IKVVideoEquipmentManagerCtrl;

inline constexpr kvcom::ParamEntry kServer[] = {{u"pVal", VT_BSTR}};
// Shared by the puts of Port, TimeOut and Blocking, so an edit here changes the description of all
// three.
inline constexpr kvcom::ParamEntry kLong[] = {{u"pVal", VT_I4}};
// Shared by the three members that read one item by its index: GetSmartStatus,
// GetNetworkAdapterStats and GetRaidStatus.
inline constexpr kvcom::ParamEntry kIndex[] = {{u"lIndex", VT_I4}};
// The order has to be that of the C++ parameters: name, minimum, maximum. The two VT_R8 entries
// have the same type, so swapping them would give no type error.
inline constexpr kvcom::ParamEntry kThresholds[] = {
    {u"BstrAlarmName", VT_BSTR}, {u"dMinVal", VT_R8}, {u"dMaxVal", VT_R8}};
inline constexpr kvcom::ParamEntry kAlarmName[] = {{u"BstrAlarmName", VT_BSTR}};
inline constexpr kvcom::ParamEntry kAlarmEnabled[] = {{u"BstrAlarmName", VT_BSTR}, {u"lEnabled", VT_I4}};
// One list serves all four Extract members; only the result type in their rows differs.
inline constexpr kvcom::ParamEntry kExtract[] = {{u"bstrParameter", VT_BSTR}, {u"bstrParams", VT_BSTR}};
inline constexpr kvcom::ParamEntry kPluginId[] = {{u"bstrPluginId", VT_BSTR}};
inline constexpr kvcom::ParamEntry kChannel[] = {{u"lEnabled", VT_I4}};

// A dispid alone does not identify a row: 1 stands for both the get and the put of Server, and the
// member kind tells them apart. Empty braces mean no in arguments, and VT_VOID means no result.
// For example, row 11 takes one VT_I4 and results in VT_BSTR, which matches GetSmartStatus(LONG,
// BSTR*). Dispids are what late-bound clients may have stored, so existing numbers must stay as
// they are and a new member needs an unused one.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kServer, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Port>},
    {3, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {3, u"TimeOut", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {4, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {4, u"Blocking", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {5, u"Connect", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Connect>},
    {6, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {7, u"Rehash", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Rehash>},
    {8, u"GetVideoPortsStats", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetVideoPortsStats>},
    {9, u"GetAudioPortsStats", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetAudioPortsStats>},
    {10, u"GetDiskInfos", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetDiskInfos>},
    {11, u"GetSmartStatus", MemberKind::Method, kIndex, VT_BSTR, nullptr, thunk<&I::GetSmartStatus>},
    {12, u"GetNetworkAdapterInfos", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetNetworkAdapterInfos>},
    {13, u"GetNetworkAdapterStats", MemberKind::Method, kIndex, VT_BSTR, nullptr, thunk<&I::GetNetworkAdapterStats>},
    {14, u"GetSystemHealthStats", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetSystemHealthStats>},
    {15, u"GetSystemInfos", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetSystemInfos>},
    {16, u"GetVideoCircuits", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetVideoCircuits>},
    {17, u"GetAlarms", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetAlarms>},
    {18, u"GetAlarmThresholds", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetAlarmThresholds>},
    {19, u"SetAlarmThresholds", MemberKind::Method, kThresholds, VT_I4, nullptr, thunk<&I::SetAlarmThresholds>},
    {20, u"AcknowledgeAlarm", MemberKind::Method, kAlarmName, VT_I4, nullptr, thunk<&I::AcknowledgeAlarm>},
    {21, u"Status", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Status>},
    {22, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {23, u"SetAlarmEnabled", MemberKind::Method, kAlarmEnabled, VT_I4, nullptr, thunk<&I::SetAlarmEnabled>},
    {24, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {25, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {26, u"ExtractBoolean", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractBoolean>},
    {27, u"ExtractNumber", MemberKind::Method, kExtract, VT_R8, nullptr, thunk<&I::ExtractNumber>},
    {28, u"GetUptime", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetUptime>},
    {29, u"SoftReboot", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::SoftReboot>},
    {30, u"ListPlugins", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::ListPlugins>},
    {31, u"GetPluginInfos", MemberKind::Method, kPluginId, VT_BSTR, nullptr, thunk<&I::GetPluginInfos>},
    {48, u"SelectMonitoredChannel", MemberKind::Method, kChannel, VT_I4, nullptr, thunk<&I::SelectMonitoredChannel>},
    {49, u"GetRaidStatus", MemberKind::Method, kIndex, VT_BSTR, nullptr, thunk<&I::GetRaidStatus>},
};

}  // namespace quartermaster_tables

// Dual means that the members can be called through the vtable as well as through IDispatch,
// unlike the event interface, which is of kind Dispatch. The type library refers to this entry by
// address.
inline constexpr kvcom::InterfaceEntry kIKVVideoEquipmentManagerCtrl = {
    IID_IKVVideoEquipmentManagerCtrl, u"IKVVideoEquipmentManagerCtrl", u"IKVVideoEquipmentManagerCtrl Interface",
    kvcom::InterfaceKind::Dual, quartermaster_tables::kMembers};
