// IKVMonitorManagerCtrl.h - the dual interface of KVMonitorManagerCtrl and its member table.
//
// Every member returns S_OK; outcomes travel in the result argument and in the control's last
// error (JKVMonitorManagerCtrl.h).
#pragma once

#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Defines how a host calls the monitor manager control, by vtable slot or by dispid through
// IDispatch. The abstract methods set the slots and the C++ types, the parameter arrays repeat the
// inputs as automation types, and the member table joins both under a dispid with a thunk for the
// method. The closing entry publishes the table under the interface identifier. The same signature
// is thus written twice, so a changed argument or result has to be changed in the struct and in
// the tables, while a moved method shifts the slots that compiled clients use.
struct IKVMonitorManagerCtrl : IDispatch {
  // As with the other BSTR results here, the caller owns the string it receives and frees it with
  // SysFreeString.
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  // The result is a SHORT, where the Connect of IKVEventCtrl writes a LONG; its row must therefore
  // say VT_I2, and a caller must supply 16-bit storage.
  virtual HRESULT STDMETHODCALLTYPE Connect(SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  // Has the same signature as SetSource, which lets both rows use kSourceParams; giving one of
  // them a new argument means giving it an array of its own.
  virtual HRESULT STDMETHODCALLTYPE AddSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                              LONG lPort, SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                              LONG lPort, SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetCard(SHORT nCard, SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCardsCount(SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSourcesList(SHORT nCard, SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveConfig(BSTR bstrName, SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadConfig(BSTR bstrName, SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConfigsList(BSTR* pResult) = 0;
  // In a class that implements this interface, an unqualified GetLastError() finds this member and
  // not a global function of that name.
  virtual HRESULT STDMETHODCALLTYPE GetLastError(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLastError(LONG lLastError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOSD(SHORT nCard, BSTR* pResult) = 0;
  // Writes a LONG result, as ResetCardAndSetOSD does, while the source, card and configuration
  // members that report a number write a SHORT.
  virtual HRESULT STDMETHODCALLTYPE SetOSD(SHORT nCard, LONG lXPos, LONG lYPos, SHORT lfR, SHORT lfG, SHORT lfB,
                                           SHORT lbR, SHORT lbG, SHORT lbB, BSTR bstrText, LONG* pResult) = 0;
  // The card comes first here but second in AddSource and SetSource, so arguments cannot be
  // carried over by position. Video and audio each bring their own protocol, server and port.
  virtual HRESULT STDMETHODCALLTYPE SetSourceEx(SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrVideoProto,
                                                BSTR bstrVideoServer, LONG lVideoPort, BSTR bstrAudioProto,
                                                BSTR bstrAudioServer, LONG lAudioPort, SHORT* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetCardAndSetOSD(SHORT nCard, BSTR bstrText, LONG* pResult) = 0;
};

namespace ikvmonitormanagerctrl_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IKVMonitorManagerCtrl;

inline constexpr kvcom::ParamEntry kTextValue[] = {{u"newVal", VT_BSTR}};
// Serves the put rows of Port, TimeOut and Blocking alike.
inline constexpr kvcom::ParamEntry kLongValue[] = {{u"newVal", VT_I4}};
// The order must follow AddSource and SetSource, since late-bound callers pass arguments by
// position. The SourcesList event carries the same six values in the same order after its count
// and index.
inline constexpr kvcom::ParamEntry kSourceParams[] = {{u"bstrProto", VT_BSTR},  {u"nCard", VT_I2},
                                                      {u"lTime", VT_I4},        {u"bstrName", VT_BSTR},
                                                      {u"bstrServer", VT_BSTR}, {u"lPort", VT_I4}};
// Shared by ResetCard, GetSourcesList and GetOSD, whose rows differ in result type: VT_I2 for the
// first two, VT_BSTR for GetOSD.
inline constexpr kvcom::ParamEntry kCardParams[] = {{u"nCard", VT_I2}};
inline constexpr kvcom::ParamEntry kNameParams[] = {{u"bstrName", VT_BSTR}};
inline constexpr kvcom::ParamEntry kLastErrorParams[] = {{u"lLastError", VT_I4}};
// Only the two positions are VT_I4; the card and the six values after the positions are SHORT in
// the method, hence VT_I2. Mixing up the widths would make the table disagree with the C++
// signature.
inline constexpr kvcom::ParamEntry kSetOsdParams[] = {
    {u"nCard", VT_I2}, {u"lXPos", VT_I4}, {u"lYPos", VT_I4}, {u"lfR", VT_I2}, {u"lfG", VT_I2},
    {u"lfB", VT_I2},   {u"lbR", VT_I2},   {u"lbG", VT_I2},   {u"lbB", VT_I2}, {u"bstrText", VT_BSTR}};
// Nine inputs in the order of SetSourceEx; the trailing SHORT* pResult is absent because the row
// states it as the VT_I2 result.
inline constexpr kvcom::ParamEntry kSetSourceExParams[] = {{u"nCard", VT_I2},
                                                           {u"lTime", VT_I4},
                                                           {u"bstrName", VT_BSTR},
                                                           {u"bstrVideoProto", VT_BSTR},
                                                           {u"bstrVideoServer", VT_BSTR},
                                                           {u"lVideoPort", VT_I4},
                                                           {u"bstrAudioProto", VT_BSTR},
                                                           {u"bstrAudioServer", VT_BSTR},
                                                           {u"lAudioPort", VT_I4}};
inline constexpr kvcom::ParamEntry kResetOsdParams[] = {{u"nCard", VT_I2}, {u"bstrText", VT_BSTR}};

// Rows follow the order of the struct, with one dispid per method and one per property, so the 25
// methods use dispids 1 to 21: Server, Port, TimeOut and Blocking each have a get and a put row
// under a single number. These numbers belong to this interface alone; Blocking is 4 here but 10
// in IKVEventCtrl. A new member should take an unused dispid at the end, as scripts and compiled
// clients may hold the existing ones.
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
    {6, u"Connect", MemberKind::Method, {}, VT_I2, nullptr, thunk<&I::Connect>},
    {7, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {8, u"AddSource", MemberKind::Method, kSourceParams, VT_I2, nullptr, thunk<&I::AddSource>},
    {9, u"SetSource", MemberKind::Method, kSourceParams, VT_I2, nullptr, thunk<&I::SetSource>},
    {10, u"ResetCard", MemberKind::Method, kCardParams, VT_I2, nullptr, thunk<&I::ResetCard>},
    {11, u"GetCardsCount", MemberKind::Method, {}, VT_I2, nullptr, thunk<&I::GetCardsCount>},
    {12, u"GetSourcesList", MemberKind::Method, kCardParams, VT_I2, nullptr, thunk<&I::GetSourcesList>},
    {13, u"SaveConfig", MemberKind::Method, kNameParams, VT_I2, nullptr, thunk<&I::SaveConfig>},
    {14, u"LoadConfig", MemberKind::Method, kNameParams, VT_I2, nullptr, thunk<&I::LoadConfig>},
    {15, u"GetConfigsList", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetConfigsList>},
    {16, u"GetLastError", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetLastError>},
    {17, u"SetLastError", MemberKind::Method, kLastErrorParams, VT_VOID, nullptr, thunk<&I::SetLastError>},
    {18, u"GetOSD", MemberKind::Method, kCardParams, VT_BSTR, nullptr, thunk<&I::GetOSD>},
    {19, u"SetOSD", MemberKind::Method, kSetOsdParams, VT_I4, nullptr, thunk<&I::SetOSD>},
    {20, u"SetSourceEx", MemberKind::Method, kSetSourceExParams, VT_I2, nullptr, thunk<&I::SetSourceEx>},
    {21, u"ResetCardAndSetOSD", MemberKind::Method, kResetOsdParams, VT_I4, nullptr, thunk<&I::ResetCardAndSetOSD>},
};

}  // namespace ikvmonitormanagerctrl_tables

// Dual tells type information readers that the members can be reached through the vtable as well
// as through IDispatch, which holds only while the struct and kMembers agree.
inline constexpr kvcom::InterfaceEntry kIKVMonitorManagerCtrl = {IID_IKVMonitorManagerCtrl, u"IKVMonitorManagerCtrl",
                                                                 nullptr, kvcom::InterfaceKind::Dual,
                                                                 ikvmonitormanagerctrl_tables::kMembers};
