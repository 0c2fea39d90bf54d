// IKVAudioOutputCtrl.h - the dual interface of KVAudioOutputCtrl and its member table.
//
// Members in dispid order (5, 6, 7 and 13 are not assigned), except that the TimeOut slots come
// before the Blocking slots; every member returns S_OK and gives its outcome in its out argument.
#pragma once

#include "kvactivexctrl/sonar/SonarIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Gives callers of the audio output control two routes to the same operations: a vtable for
// early-bound COM clients, and constexpr tables that describe each member for calls by name or
// dispid. A row of the member table joins a dispid, a name, a member kind, the in-parameters and a
// result type to a thunk built on the matching virtual function. The parameter arrays feed that
// table, and the interface entry at the end ties it to the IID. Signature, parameter array and row
// state one contract three times, so they have to change together.
struct IKVAudioOutputCtrl : IDispatch {
  // The first slot after the seven of IUnknown and IDispatch, so its zero-based index is 7.
  // Compiled clients call by position: inserting, removing or reordering a function shifts the
  // slots behind it and sends their calls to the wrong member. By COM convention the caller frees
  // the returned BSTR.
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  // get_TimeOut has slot 11 and get_Blocking slot 13, while their dispids are 4 and 3. Swapping
  // the pairs to match the dispids would compile, since the signatures are equal, but an
  // early-bound client that sets a timeout would then change Blocking.
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(BSTR Name, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) = 0;
  // Has no Result argument, unlike SetHardSource and SetNetSource, so the caller learns no outcome
  // from this call.
  virtual HRESULT STDMETHODCALLTYPE SetFileSource(BSTR FileSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHardSource(LONG CardNumber, BSTR Connector, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParams(BSTR Params) = 0;
  // Value is written only if the extraction gives 0, and the HRESULT is S_OK either way. An
  // early-bound caller can therefore put its own default there first.
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR Parameter, BSTR Params, LONG* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR Parameter, BSTR Params, LONG* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNetSource(BSTR Proto, BSTR Host, LONG Port, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenLocalAAM(LONG Port, BSTR Connector, LONG Board, LONG TargetRate, BSTR Id,
                                                 LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseLocalAAM() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LocalAAMPort(LONG* LocalPort) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LocalAAMBoard(LONG* LocalBoard) = 0;
  // Takes no settings of its own: Server, Port, TimeOut and Blocking have to be put before this
  // call to affect the controller it adds.
  virtual HRESULT STDMETHODCALLTYPE AddToGroupAndConnect(LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteFromGroup(BSTR Name, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatusOf(BSTR Name, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE RehashGroup() = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetGroup() = 0;
  // There is no separate Result, so a failure arrives as a message in Params, in the place of the
  // real parameters.
  virtual HRESULT STDMETHODCALLTYPE GetParamsOf(BSTR Name, BSTR* Params) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParamsOf(BSTR Name, BSTR Params, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetSource() = 0;
  // Available is a flag carried as a LONG: 0 is false and any other value is true. The other
  // numbers are passed on as they are.
  virtual HRESULT STDMETHODCALLTYPE SetLocalAAM_UdpConfig(LONG Available, LONG OfInterface, LONG Precedence,
                                                          LONG SourcePort, LONG MTU, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLocalAAM_AtmConfig(LONG Available, LONG Multicast, BSTR QOS, LONG OfInterface,
                                                          LONG Chunk, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLocalAAM_IpmConfig(LONG Available, LONG OfInterface, LONG Precedence, BSTR Addr,
                                                          LONG Port, LONG TTL, LONG MTU, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE StreamFiles(BSTR Files, LONG Looping, LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE StreamMic(LONG* Result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatOf(BSTR bstrName, BSTR* Params) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlushGroup() = 0;
  // Unlike the numeric extractors, this one assigns Value on each call, so a BSTR already held
  // there has to be released by the caller first.
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR Parameter, BSTR Params, BSTR* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR Parameter, BSTR Params, double* Value) = 0;
};

namespace sonar_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IKVAudioOutputCtrl;

// These arrays hold in-arguments only. The trailing out pointer appears as the result type of the
// row instead: Rehash(BSTR Name, LONG* Result) becomes kName with VT_I4. The entry says pVal
// although put_Server calls its C++ parameter newVal.
inline constexpr kvcom::ParamEntry kServer[] = {{u"pVal", VT_BSTR}};
// Shared by the put rows of Port, TimeOut and Blocking, so a change here alters all three.
inline constexpr kvcom::ParamEntry kLong[] = {{u"pVal", VT_I4}};
// Shared by Rehash, DeleteFromGroup, GetStatusOf and GetParamsOf.
inline constexpr kvcom::ParamEntry kName[] = {{u"Name", VT_BSTR}};
inline constexpr kvcom::ParamEntry kFileSource[] = {{u"FileSource", VT_BSTR}};
inline constexpr kvcom::ParamEntry kHardSource[] = {{u"CardNumber", VT_I4}, {u"Connector", VT_BSTR}};
inline constexpr kvcom::ParamEntry kParams[] = {{u"Params", VT_BSTR}};
// Shared by the four extractors, whose rows differ in the result type: VT_I4 for integer and
// boolean, VT_BSTR for string, VT_R8 for number.
inline constexpr kvcom::ParamEntry kExtract[] = {{u"Parameter", VT_BSTR}, {u"Params", VT_BSTR}};
inline constexpr kvcom::ParamEntry kNetSource[] = {{u"Proto", VT_BSTR}, {u"Host", VT_BSTR}, {u"Port", VT_I4}};
inline constexpr kvcom::ParamEntry kOpen[] = {
    {u"Port", VT_I4}, {u"Connector", VT_BSTR}, {u"Board", VT_I4}, {u"TargetRate", VT_I4}, {u"Id", VT_BSTR}};
inline constexpr kvcom::ParamEntry kNameParams[] = {{u"Name", VT_BSTR}, {u"Params", VT_BSTR}};
inline constexpr kvcom::ParamEntry kUdp[] = {
    {u"Available", VT_I4}, {u"OfInterface", VT_I4}, {u"Precedence", VT_I4}, {u"SourcePort", VT_I4}, {u"MTU", VT_I4}};
// OfInterface comes fourth here but second in kUdp and kIpm; each array follows the argument order
// of its own function.
inline constexpr kvcom::ParamEntry kAtm[] = {
    {u"Available", VT_I4}, {u"Multicast", VT_I4}, {u"QOS", VT_BSTR}, {u"OfInterface", VT_I4}, {u"Chunk", VT_I4}};
inline constexpr kvcom::ParamEntry kIpm[] = {{u"Available", VT_I4}, {u"OfInterface", VT_I4}, {u"Precedence", VT_I4},
                                             {u"Addr", VT_BSTR},    {u"Port", VT_I4},        {u"TTL", VT_I4},
                                             {u"MTU", VT_I4}};
inline constexpr kvcom::ParamEntry kFiles[] = {{u"Files", VT_BSTR}, {u"Looping", VT_I4}};
// Kept apart from kName because GetStatOf calls its parameter bstrName, and automation clients may
// pass arguments by name.
inline constexpr kvcom::ParamEntry kStatName[] = {{u"bstrName", VT_BSTR}};

// Rows stand in vtable order. A get and its put share a dispid, so the dispid alone does not pick
// a row: 1 with PropertyGet leads to get_Server, 1 with PropertyPut to put_Server. LocalAAMPort
// and LocalAAMBoard have no put row and are read-only. Clients may have dispids compiled in, so
// existing numbers have to stay as they are.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kServer, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Port>},
    {4, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {4, u"TimeOut", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {3, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {3, u"Blocking", MemberKind::PropertyPut, kLong, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {8, u"Rehash", MemberKind::Method, kName, VT_I4, nullptr, thunk<&I::Rehash>},
    {9, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {10, u"SetFileSource", MemberKind::Method, kFileSource, VT_VOID, nullptr, thunk<&I::SetFileSource>},
    {11, u"SetHardSource", MemberKind::Method, kHardSource, VT_I4, nullptr, thunk<&I::SetHardSource>},
    {12, u"SetParams", MemberKind::Method, kParams, VT_VOID, nullptr, thunk<&I::SetParams>},
    {14, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {15, u"ExtractBoolean", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractBoolean>},
    {16, u"SetNetSource", MemberKind::Method, kNetSource, VT_I4, nullptr, thunk<&I::SetNetSource>},
    {17, u"OpenLocalAAM", MemberKind::Method, kOpen, VT_I4, nullptr, thunk<&I::OpenLocalAAM>},
    {18, u"CloseLocalAAM", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::CloseLocalAAM>},
    {19, u"LocalAAMPort", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_LocalAAMPort>},
    {20, u"LocalAAMBoard", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_LocalAAMBoard>},
    {21, u"AddToGroupAndConnect", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::AddToGroupAndConnect>},
    {22, u"DeleteFromGroup", MemberKind::Method, kName, VT_I4, nullptr, thunk<&I::DeleteFromGroup>},
    {23, u"GetStatusOf", MemberKind::Method, kName, VT_I4, nullptr, thunk<&I::GetStatusOf>},
    {24, u"RehashGroup", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::RehashGroup>},
    {25, u"ResetGroup", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::ResetGroup>},
    {26, u"GetParamsOf", MemberKind::Method, kName, VT_BSTR, nullptr, thunk<&I::GetParamsOf>},
    {27, u"SetParamsOf", MemberKind::Method, kNameParams, VT_I4, nullptr, thunk<&I::SetParamsOf>},
    {28, u"ResetSource", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::ResetSource>},
    {29, u"SetLocalAAM_UdpConfig", MemberKind::Method, kUdp, VT_I4, nullptr, thunk<&I::SetLocalAAM_UdpConfig>},
    {30, u"SetLocalAAM_AtmConfig", MemberKind::Method, kAtm, VT_I4, nullptr, thunk<&I::SetLocalAAM_AtmConfig>},
    {31, u"SetLocalAAM_IpmConfig", MemberKind::Method, kIpm, VT_I4, nullptr, thunk<&I::SetLocalAAM_IpmConfig>},
    {32, u"StreamFiles", MemberKind::Method, kFiles, VT_I4, nullptr, thunk<&I::StreamFiles>},
    {33, u"StreamMic", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::StreamMic>},
    {34, u"GetStatOf", MemberKind::Method, kStatName, VT_BSTR, nullptr, thunk<&I::GetStatOf>},
    {35, u"FlushGroup", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::FlushGroup>},
    {36, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {37, u"ExtractNumber", MemberKind::Method, kExtract, VT_R8, nullptr, thunk<&I::ExtractNumber>},
};

}  // namespace sonar_tables

// SonarTypeLib.h takes the address of this entry twice, as the default interface of the class and
// in the interface list of the library.
inline constexpr kvcom::InterfaceEntry kIKVAudioOutputCtrl = {IID_IKVAudioOutputCtrl, u"IKVAudioOutputCtrl",
                                                              u"IKVAudioOutputCtrl Interface",
                                                              kvcom::InterfaceKind::Dual, sonar_tables::kMembers};
