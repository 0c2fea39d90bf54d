// IKVStorageAccessCtrl.h - the dual interface of KVStorageAccessCtrl and its member table.
//
// Members in dispid order (1 to 28); every member returns S_OK and gives its outcome in its out
// argument. ExtractBoolean and ExtractNumber close the vtable without a place in the member
// table: the shared dispatch of the RPC-backed controls implements them for every control, and
// this interface does not offer them to hosts.
#pragma once

#include "kvactivexctrl/archivist/ArchivistIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

struct IKVStorageAccessCtrl : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) = 0;
  virtual HRESULT STDMETHODCALLTYPE DatabaseQuery(BSTR Criteria, LONG* QueryId) = 0;
  virtual HRESULT STDMETHODCALLTYPE AlarmNamesQuery(LONG* QueryId) = 0;
  virtual HRESULT STDMETHODCALLTYPE SourcesQuery(LONG* QueryId) = 0;
  virtual HRESULT STDMETHODCALLTYPE AlarmLogQuery(BSTR SourceName, LONG Fps, LONG* QueryId) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProtectedLogQuery(BSTR SourceName, LONG Fps, LONG* QueryId) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNext(LONG QueryId, BSTR* Item) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseQuery(LONG QueryId) = 0;
  virtual HRESULT STDMETHODCALLTYPE Protect(BSTR SourceName, LONG Fps, BSTR ProtectedIntervalStart,
                                            BSTR ProtectedIntervalEnd, BSTR ValidityIntervalStart,
                                            BSTR ValidityIntervalEnd, BSTR Details, LONG* Res) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unprotect(BSTR SourceName, LONG Fps, BSTR ProtectedIntervalStart,
                                              BSTR ProtectedIntervalEnd, LONG* Res) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE LocalCopy(BSTR SourceName, LONG Fps, BSTR BackupPath, BSTR BackupStartDate,
                                              BSTR BackupEndDate, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoteCopy(BSTR SourceName, LONG Fps, BSTR BackupPath, BSTR BackupStartDate,
                                               BSTR BackupEndDate, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLastError(BSTR* LastError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Alarm(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIncidentDate,
                                          BSTR AlarmIntervalStart, BSTR AlarmIntervalEnd, LONG* Res) = 0;
  virtual HRESULT STDMETHODCALLTYPE Erase(BSTR SourceName, LONG Fps, BSTR EraseIntervalStart, BSTR EraseIntervalEnd,
                                          LONG* Res) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFile(BSTR FileName, BSTR DiskSpaceName, BSTR SourceName, BSTR AlarmName,
                                            BSTR StartDate, LONG* ErrorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAlarmByInterval(BSTR SourceName, LONG Fps, BSTR AlarmName,
                                                          BSTR AlarmIntervalStart, BSTR AlarmIntervalEnd,
                                                          LONG* Res) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAlarmByDate(BSTR SourceName, LONG Fps, BSTR AlarmName, BSTR AlarmIncidentDate,
                                                      LONG* Res) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR bstrParameter, BSTR bstrParams, double* pdValue) = 0;
};

namespace archivist_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IKVStorageAccessCtrl;

inline constexpr kvcom::ParamEntry kHostname[] = {{u"Hostname", VT_BSTR}};
inline constexpr kvcom::ParamEntry kPort[] = {{u"Port", VT_I4}};
inline constexpr kvcom::ParamEntry kTimeOut[] = {{u"TimeOut", VT_I4}};
inline constexpr kvcom::ParamEntry kBlocking[] = {{u"Blocking", VT_I4}};
inline constexpr kvcom::ParamEntry kCriteria[] = {{u"Criteria", VT_BSTR}};
inline constexpr kvcom::ParamEntry kSource[] = {{u"SourceName", VT_BSTR}, {u"Fps", VT_I4}};
inline constexpr kvcom::ParamEntry kQueryId[] = {{u"QueryId", VT_I4}};
inline constexpr kvcom::ParamEntry kProtect[] = {{u"SourceName", VT_BSTR},
                                                 {u"Fps", VT_I4},
                                                 {u"ProtectedIntervalStart", VT_BSTR},
                                                 {u"ProtectedIntervalEnd", VT_BSTR},
                                                 {u"ValidityIntervalStart", VT_BSTR},
                                                 {u"ValidityIntervalEnd", VT_BSTR},
                                                 {u"Details", VT_BSTR}};
inline constexpr kvcom::ParamEntry kUnprotect[] = {{u"SourceName", VT_BSTR},
                                                   {u"Fps", VT_I4},
                                                   {u"ProtectedIntervalStart", VT_BSTR},
                                                   {u"ProtectedIntervalEnd", VT_BSTR}};
inline constexpr kvcom::ParamEntry kExtract[] = {{u"Parameter", VT_BSTR}, {u"Params", VT_BSTR}};
inline constexpr kvcom::ParamEntry kCopy[] = {{u"SourceName", VT_BSTR},
                                              {u"Fps", VT_I4},
                                              {u"BackupPath", VT_BSTR},
                                              {u"BackupStartDate", VT_BSTR},
                                              {u"BackupEndDate", VT_BSTR}};
inline constexpr kvcom::ParamEntry kAlarm[] = {{u"SourceName", VT_BSTR},         {u"Fps", VT_I4},
                                               {u"AlarmName", VT_BSTR},          {u"AlarmIncidentDate", VT_BSTR},
                                               {u"AlarmIntervalStart", VT_BSTR}, {u"AlarmIntervalEnd", VT_BSTR}};
inline constexpr kvcom::ParamEntry kErase[] = {
    {u"SourceName", VT_BSTR}, {u"Fps", VT_I4}, {u"EraseIntervalStart", VT_BSTR}, {u"EraseIntervalEnd", VT_BSTR}};
inline constexpr kvcom::ParamEntry kAddFile[] = {{u"FileName", VT_BSTR},
                                                 {u"DiskSpaceName", VT_BSTR},
                                                 {u"SourceName", VT_BSTR},
                                                 {u"AlarmName", VT_BSTR},
                                                 {u"StartDate", VT_BSTR}};
inline constexpr kvcom::ParamEntry kRemoveByInterval[] = {{u"SourceName", VT_BSTR},
                                                          {u"Fps", VT_I4},
                                                          {u"AlarmName", VT_BSTR},
                                                          {u"AlarmIntervalStart", VT_BSTR},
                                                          {u"AlarmIntervalEnd", VT_BSTR}};
inline constexpr kvcom::ParamEntry kRemoveByDate[] = {
    {u"SourceName", VT_BSTR}, {u"Fps", VT_I4}, {u"AlarmName", VT_BSTR}, {u"AlarmIncidentDate", VT_BSTR}};

inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kHostname, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kPort, VT_VOID, nullptr, thunk<&I::put_Port>},
    {3, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {3, u"TimeOut", MemberKind::PropertyPut, kTimeOut, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {4, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {4, u"Blocking", MemberKind::PropertyPut, kBlocking, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {5, u"Status", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Status>},
    {6, u"Connect", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Connect>},
    {7, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {8, u"Rehash", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Rehash>},
    {9, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {10, u"DatabaseQuery", MemberKind::Method, kCriteria, VT_I4, nullptr, thunk<&I::DatabaseQuery>},
    {11, u"AlarmNamesQuery", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::AlarmNamesQuery>},
    {12, u"SourcesQuery", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::SourcesQuery>},
    {13, u"AlarmLogQuery", MemberKind::Method, kSource, VT_I4, nullptr, thunk<&I::AlarmLogQuery>},
    {14, u"ProtectedLogQuery", MemberKind::Method, kSource, VT_I4, nullptr, thunk<&I::ProtectedLogQuery>},
    {15, u"GetNext", MemberKind::Method, kQueryId, VT_BSTR, nullptr, thunk<&I::GetNext>},
    {16, u"ReleaseQuery", MemberKind::Method, kQueryId, VT_VOID, nullptr, thunk<&I::ReleaseQuery>},
    {17, u"Protect", MemberKind::Method, kProtect, VT_I4, nullptr, thunk<&I::Protect>},
    {18, u"Unprotect", MemberKind::Method, kUnprotect, VT_I4, nullptr, thunk<&I::Unprotect>},
    {19, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {20, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {21, u"LocalCopy", MemberKind::Method, kCopy, VT_I4, nullptr, thunk<&I::LocalCopy>},
    {22, u"RemoteCopy", MemberKind::Method, kCopy, VT_I4, nullptr, thunk<&I::RemoteCopy>},
    {23, u"GetLastError", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetLastError>},
    {24, u"Alarm", MemberKind::Method, kAlarm, VT_I4, nullptr, thunk<&I::Alarm>},
    {25, u"Erase", MemberKind::Method, kErase, VT_I4, nullptr, thunk<&I::Erase>},
    {26, u"AddFile", MemberKind::Method, kAddFile, VT_I4, nullptr, thunk<&I::AddFile>},
    {27, u"RemoveAlarmByInterval", MemberKind::Method, kRemoveByInterval, VT_I4, nullptr,
     thunk<&I::RemoveAlarmByInterval>},
    {28, u"RemoveAlarmByDate", MemberKind::Method, kRemoveByDate, VT_I4, nullptr, thunk<&I::RemoveAlarmByDate>},
};

}  // namespace archivist_tables

inline constexpr kvcom::InterfaceEntry kIKVStorageAccessCtrl = {IID_IKVStorageAccessCtrl, u"IKVStorageAccessCtrl",
                                                                u"IKVStorageAccessCtrl Interface",
                                                                kvcom::InterfaceKind::Dual, archivist_tables::kMembers};
