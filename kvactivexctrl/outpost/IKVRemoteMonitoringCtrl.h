// IKVRemoteMonitoringCtrl.h - the dual interface of KVRemoteMonitoringCtrl and its member table.
//
// The 30 members in dispid order (11, 18 and 20 to 22 are not assigned), then five operations
// that the type library does not declare, reachable only through the interface's own table.
// Every operation returns S_OK and gives its outcome in its out argument.
#pragma once

#include "kvactivexctrl/outpost/OutpostIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Each method writes its outcome through its last pointer argument, and the table below presents
// that argument as the member's result. The five operations at the end come after every declared
// member, so they leave the declared vtable slots where the type library puts them.
struct IKVRemoteMonitoringCtrl : IDispatch {
  // By COM convention a BSTR handed out through a pointer belongs to the caller, who frees it with
  // SysFreeString. This holds for each BSTR* argument of the interface.
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  // There is no matching put, so the status is read-only. JKVConnectionCtrl reads a property of
  // this name from its bound control and shows 0, 1 and 2 as "Not Connected", "Connecting" and
  // "Connected".
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  // JKVConnectionCtrl calls Connect by name and, in blocking mode, takes a result of 0 as
  // connected and any other value as a failure.
  virtual HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) = 0;
  // Gives a number and not a pointer, which lets a script hand it on. JKVConnectionCtrl::SetId
  // turns such a number into a stream and unmarshals the control's IDispatch from it, releasing
  // the stream as it does so.
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetModuleInfos(BSTR* bstrModuleInfos) = 0;
  // The plErrorCode argument carries the operation's outcome; the HRESULT does not, so a caller
  // has to look at both.
  virtual HRESULT STDMETHODCALLTYPE AcknowledgeSoftAlarm(BSTR BstrAlarmName, LONG* plErrorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSoftAlarmThresholds(BSTR* pBstrAlarmThresholds) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSoftAlarms(BSTR* pBstrAlarms) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStats(BSTR* pBstrStats) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSystemID(BSTR* pBstrSystemID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTime(BSTR* pBstrTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSoftAlarmEnabled(BSTR BstrAlarmName, LONG lEnabled, LONG* plErrorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoardID(LONG lBoardID, LONG* plErrorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSoftAlarmThresholds(BSTR BstrAlarmName, double dMinVal, double dMaxVal,
                                                           LONG* plErrorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSystemID(BSTR bstrSystemID, LONG* plErrorCode) = 0;
  // The time is set from five separate numbers with no seconds, whereas GetTime returns it as one
  // text.
  virtual HRESULT STDMETHODCALLTYPE SetTime(LONG lYear, LONG lMonth, LONG lDay, LONG lHour, LONG lMinute,
                                            LONG* plErrorCode) = 0;
  // The four Extract members take the same two texts, the parameter wanted and the parameter list,
  // and differ only in the type of the value they give back.
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) = 0;
  // The result is a plain LONG and not a VARIANT_BOOL, and its table row says VT_I4 accordingly.
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR bstrParameter, BSTR bstrParams, double* pdValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reboot(LONG* plErrorCode) = 0;

  // Not in the type library.
  virtual HRESULT STDMETHODCALLTYPE setAlarmThresholds(BSTR name, double min, double max, LONG* result) = 0;
  // Like the other operations in this group it has no row in kMembers, so it cannot be reached by
  // name or dispid, only through the vtable.
  virtual HRESULT STDMETHODCALLTYPE setAlarmSettings(SHORT minorRelay, SHORT majorRelay, SHORT criticalRelay,
                                                     SHORT alarmSound, LONG* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE setAlarmLevels(BSTR name, BSTR level, LONG* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE getAlarmSettings(BSTR* settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE getAlarms(BSTR* alarms) = 0;
};

namespace outpost_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IKVRemoteMonitoringCtrl;

// These arrays list input arguments only. The trailing out pointer is left out and appears as the
// result type of the member's row. The namespace is shared with the event tables of the proxy
// header, so names must differ between the two.
inline constexpr kvcom::ParamEntry kServer[] = {{u"pVal", VT_BSTR}};
// Shared by the put rows of Port, TimeOut and Blocking, so a change here alters all three.
inline constexpr kvcom::ParamEntry kLong[] = {{u"pVal", VT_I4}};
inline constexpr kvcom::ParamEntry kAlarmName[] = {{u"BstrAlarmName", VT_BSTR}};
inline constexpr kvcom::ParamEntry kAlarmEnabled[] = {{u"BstrAlarmName", VT_BSTR}, {u"lEnabled", VT_I4}};
inline constexpr kvcom::ParamEntry kBoardId[] = {{u"lBoardID", VT_I4}};
// The order must be that of the C++ parameters: swapping the two VT_R8 entries would still compile
// but would mislabel minimum and maximum.
inline constexpr kvcom::ParamEntry kThresholds[] = {
    {u"BstrAlarmName", VT_BSTR}, {u"dMinVal", VT_R8}, {u"dMaxVal", VT_R8}};
inline constexpr kvcom::ParamEntry kSystemId[] = {{u"bstrSystemID", VT_BSTR}};
inline constexpr kvcom::ParamEntry kTime[] = {
    {u"lYear", VT_I4}, {u"lMonth", VT_I4}, {u"lDay", VT_I4}, {u"lHour", VT_I4}, {u"lMinute", VT_I4}};
// One array serves all four Extract rows, because only their result types differ.
inline constexpr kvcom::ParamEntry kExtract[] = {{u"bstrParameter", VT_BSTR}, {u"bstrParams", VT_BSTR}};

// A writable property takes two rows with the same dispid and name, told apart by PropertyGet and
// PropertyPut, so 26 dispids make 30 rows. As an example of a method, AcknowledgeSoftAlarm(BSTR,
// LONG*) becomes kAlarmName with the result type VT_I4. Late-bound callers may have stored a
// dispid, so existing numbers must not be shifted to close the gaps.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kServer, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Port>},
    {3, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {3, u"TimeOut", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {4, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {4, u"Blocking", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {5, u"Status", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Status>},
    {6, u"Connect", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Connect>},
    {7, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {8, u"Rehash", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Rehash>},
    {9, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {10, u"GetModuleInfos", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetModuleInfos>},
    {12, u"AcknowledgeSoftAlarm", MemberKind::Method, kAlarmName, VT_I4, nullptr, thunk<&I::AcknowledgeSoftAlarm>},
    {13, u"GetSoftAlarmThresholds", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetSoftAlarmThresholds>},
    {14, u"GetSoftAlarms", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetSoftAlarms>},
    {15, u"GetStats", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetStats>},
    {16, u"GetSystemID", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetSystemID>},
    {17, u"GetTime", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetTime>},
    {19, u"SetSoftAlarmEnabled", MemberKind::Method, kAlarmEnabled, VT_I4, nullptr, thunk<&I::SetSoftAlarmEnabled>},
    {23, u"SetBoardID", MemberKind::Method, kBoardId, VT_I4, nullptr, thunk<&I::SetBoardID>},
    {24, u"SetSoftAlarmThresholds", MemberKind::Method, kThresholds, VT_I4, nullptr, thunk<&I::SetSoftAlarmThresholds>},
    {25, u"SetSystemID", MemberKind::Method, kSystemId, VT_I4, nullptr, thunk<&I::SetSystemID>},
    {26, u"SetTime", MemberKind::Method, kTime, VT_I4, nullptr, thunk<&I::SetTime>},
    {27, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {28, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {29, u"ExtractBoolean", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractBoolean>},
    {30, u"ExtractNumber", MemberKind::Method, kExtract, VT_R8, nullptr, thunk<&I::ExtractNumber>},
    {31, u"Reboot", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Reboot>},
};

}  // namespace outpost_tables

// Ties the IID and name to kMembers for the type information. Since the description is built from
// that table, a method added to the struct alone stays invisible to IDispatch callers.
inline constexpr kvcom::InterfaceEntry kIKVRemoteMonitoringCtrl = {
    IID_IKVRemoteMonitoringCtrl, u"IKVRemoteMonitoringCtrl", u"IKVRemoteMonitoringCtrl Interface",
    kvcom::InterfaceKind::Dual, outpost_tables::kMembers};
