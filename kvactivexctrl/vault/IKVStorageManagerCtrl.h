// IKVStorageManagerCtrl.h - the dual interface of KVStorageManagerCtrl and its member table.
//
// The connection members, the storage description members, the Extract members and GetStat of
// the storage manager control, in dispid order; an out argument is the member's result.
#pragma once

#include "kvactivexctrl/vault/VaultIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Pairs the control's dual interface with a constexpr table that describes the same members to the
// type information. Each table row joins a dispid and name to a parameter list, a result type and
// a thunk built from the interface's own member pointer, so late-bound access is tied to the same
// virtual methods as a direct call. The declaration order here fixes the vtable, so inserting or
// moving a method breaks clients already compiled against it. A changed signature must be changed
// in its parameter list and its row as well, because the types are spelled out separately there.
struct IKVStorageManagerCtrl : IDispatch {
  // By COM convention the caller frees a BSTR received through an out pointer, while a BSTR passed
  // in stays the caller's and is only borrowed for the call.
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConfig(BSTR* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginNetworkStorages(BSTR Protocol, BSTR Hostname, LONG Port, LONG TimeOut,
                                                         LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginHardStorages(BSTR Source, LONG Channel, BSTR Parameters, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddStorage(BSTR Parameters, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndStorages(LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE StartStorages(BSTR* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE StopStorages(BSTR Ids, BSTR* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR Parameter, BSTR Parameters, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR Parameter, BSTR Parameters, BSTR* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR Parameter, BSTR Parameters, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR Parameter, BSTR Parameters, double* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStat(BSTR* Stat) = 0;
};

namespace vault_tables {

using I = IKVStorageManagerCtrl;
using kvcom::MemberKind;
using kvcom::thunk;

// A parameter list holds the in arguments only, in C++ order, with BSTR as VT_BSTR and LONG as
// VT_I4. A trailing out pointer is left out, since the row's result type stands for it. This list
// and the next are shared by the property puts of their type.
inline constexpr kvcom::ParamEntry kTextValue[] = {{u"newVal", VT_BSTR}};
inline constexpr kvcom::ParamEntry kLongValue[] = {{u"newVal", VT_I4}};
// Four entries for five C++ parameters: the fifth, LONG* Result, appears only as the VT_I4 result
// of row 11.
inline constexpr kvcom::ParamEntry kNetwork[] = {
    {u"Protocol", VT_BSTR}, {u"Hostname", VT_BSTR}, {u"Port", VT_I4}, {u"TimeOut", VT_I4}};
inline constexpr kvcom::ParamEntry kBoard[] = {{u"Source", VT_BSTR}, {u"Channel", VT_I4}, {u"Parameters", VT_BSTR}};
inline constexpr kvcom::ParamEntry kStorage[] = {{u"Parameters", VT_BSTR}};
inline constexpr kvcom::ParamEntry kIds[] = {{u"Ids", VT_BSTR}};
// Shared by the four Extract rows, which differ in result type only: VT_I4, VT_BSTR, VT_I4 and
// VT_R8. ExtractBoolean is VT_I4 rather than VT_BOOL because its out argument is a LONG.
inline constexpr kvcom::ParamEntry kExtract[] = {{u"Parameter", VT_BSTR}, {u"Parameters", VT_BSTR}};

// A property that can be read and written takes two rows with one dispid, told apart by the member
// kind, so 21 dispids fill 25 rows; Status has a get row alone and is read-only. Dispids 1 to 4
// are repeated in the control's property map, which persists these properties by number, so
// renumbering them means changing both places. As an example, row 12 reads kBoard as BSTR, LONG,
// BSTR and returns VT_I4, which matches BeginHardStorages(Source, Channel, Parameters, Result).
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kTextValue, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_Port>},
    {3, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {3, u"TimeOut", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {4, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {4, u"Blocking", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {5, u"Status", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Status>},
    {6, u"Connect", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Connect>},
    {7, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {8, u"Rehash", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::Rehash>},
    {9, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {10, u"GetConfig", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetConfig>},
    {11, u"BeginNetworkStorages", MemberKind::Method, kNetwork, VT_I4, nullptr, thunk<&I::BeginNetworkStorages>},
    {12, u"BeginHardStorages", MemberKind::Method, kBoard, VT_I4, nullptr, thunk<&I::BeginHardStorages>},
    {13, u"AddStorage", MemberKind::Method, kStorage, VT_I4, nullptr, thunk<&I::AddStorage>},
    {14, u"EndStorages", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::EndStorages>},
    {15, u"StartStorages", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::StartStorages>},
    {16, u"StopStorages", MemberKind::Method, kIds, VT_BSTR, nullptr, thunk<&I::StopStorages>},
    {17, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {18, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {19, u"ExtractBoolean", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractBoolean>},
    {20, u"ExtractNumber", MemberKind::Method, kExtract, VT_R8, nullptr, thunk<&I::ExtractNumber>},
    {21, u"GetStat", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetStat>},
};

}  // namespace vault_tables

// The type library refers to this entry by address as the default interface of the class. Being an
// inline variable, it is one object with one address in every source file that includes the
// header.
inline constexpr kvcom::InterfaceEntry kIKVStorageManagerCtrl = {
    IID_IKVStorageManagerCtrl, u"IKVStorageManagerCtrl", nullptr, kvcom::InterfaceKind::Dual, vault_tables::kMembers};
