// IKVMonitorManagerCtrl2.h - the dual interface of KVMonitorManagerCtrl2 and its member table.
//
// Members in dispid order: the shared connection members (1-7), the version-1 members kept for
// compatibility (8-21), Rehash (105), the cycle and output members (106-126, 132-144) and the
// Extract members with GetId (127-131). Every member returns S_OK; results travel in the last
// (out) argument. The type table has no optional arguments: a caller passes every argument
// (the usual values are noted at each member: lTimeOut 5000, lTimeAlive -1, lSwitchingTime 0,
// lVideoFormat 4614, lTextSize 18, flags 0).
#pragma once

#include "kvactivexctrl/kvmonitorcontroller/MosaicIdentifiers.h"
#include "platform/com/typeinfo/MemberThunk.h"
#include "platform/com/typeinfo/TypeTable.h"

// Describes one dual COM interface twice: as a C++ vtable that a compiled client calls directly,
// and as a constant table for callers that go through IDispatch. A row in kMembers gives a
// member's dispid, its argument types, its result type and a thunk to the virtual method. The rows
// stand in vtable order, with the get and put halves of a property next to each other. Both
// descriptions are written by hand, so a changed signature needs its parameter array and its row
// changed with it.
struct IKVMonitorManagerCtrl2 : IDispatch {
  // IDispatch fills slots 0 to 6, so get_Server is slot 7 and put_Server slot 8. Compiled clients
  // have these positions built in: inserting, removing or reordering a method shifts those after
  // it and sends their calls to the wrong function.
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  // Status has no put method, and dispid 5 has only a PropertyGet row, so a client can read it but
  // not set it. Server, Port, TimeOut and Blocking have both halves.
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  // The result is a 16-bit SHORT and its row says VT_I2. The two must keep the same width: a LONG
  // written through this pointer would overrun the caller's variable by two bytes.
  virtual HRESULT STDMETHODCALLTYPE Connect(SHORT* pnResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  // Six inputs are followed by the SHORT result. kAddSource lists just the six, because the final
  // pointer is described by the row's result type, VT_I2.
  virtual HRESULT STDMETHODCALLTYPE AddSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                              LONG lPort, SHORT* pnRet) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(BSTR bstrProto, SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrServer,
                                              LONG lPort, SHORT* pnRet) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetCard(SHORT nCard, SHORT* pnRet) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCardsCount(SHORT* pnCount) = 0;
  // Despite the name, only a SHORT comes back; no text is returned here, unlike in GetConfigsList.
  virtual HRESULT STDMETHODCALLTYPE GetSourcesList(SHORT nCard, SHORT* pnRet) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveConfig(BSTR bstrName, SHORT* pnRet) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadConfig(BSTR bstrName, SHORT* pnRet) = 0;
  // The COM rule for out strings applies: the implementation allocates the BSTR and the caller
  // releases it with SysFreeString. The same goes for get_Server, GetOSD, GetStat, ExtractString
  // and GetCycleItemInfo.
  virtual HRESULT STDMETHODCALLTYPE GetConfigsList(BSTR* pbstrCfgs) = 0;
  // Inside an implementing class this name and SetLastError hide the Win32 functions of the same
  // name, so code there that wants the thread's Windows error has to write ::GetLastError().
  virtual HRESULT STDMETHODCALLTYPE GetLastError(LONG* plLastError) = 0;
  // Reading and writing are two methods with dispids of their own, 16 and 17, not one property as
  // with Port. A script therefore calls SetLastError(0) and cannot assign to the value.
  virtual HRESULT STDMETHODCALLTYPE SetLastError(LONG lLastError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOSD(SHORT nCard, BSTR* pbstrOSD) = 0;
  // The six SHORTs between the position and the text have the same type, so neither the compiler
  // nor the type table notices when two of them are swapped.
  virtual HRESULT STDMETHODCALLTYPE SetOSD(SHORT nCard, LONG lXPos, LONG lYPos, SHORT lfR, SHORT lfG, SHORT lfB,
                                           SHORT lbR, SHORT lbG, SHORT lbB, BSTR bstrText, LONG* plLastError) = 0;
  // Video and audio have a protocol, server and port of their own, where SetSource has one set for
  // the whole call. The name comes before both sets here, but after the protocol in SetSource.
  virtual HRESULT STDMETHODCALLTYPE SetSourceEx(SHORT nCard, LONG lTime, BSTR bstrName, BSTR bstrVideoProto,
                                                BSTR bstrVideoServer, LONG lVideoPort, BSTR bstrAudioProto,
                                                BSTR bstrAudioServer, LONG lAudioPort, SHORT* pnRet) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetCardAndSetOSD(SHORT nCard, BSTR bstrText, LONG* plError) = 0;
  // Rehash takes slot 32, directly after ResetCardAndSetOSD in slot 31, although the dispid jumps
  // from 21 to 105. Dispids may have gaps and slots may not, so one number cannot be worked out
  // from the other.
  virtual HRESULT STDMETHODCALLTYPE Rehash() = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadCycle(BSTR bstrCycleName) = 0;
  // lNoAutoSwitch 0
  virtual HRESULT STDMETHODCALLTYPE BeginCustomCycle(BSTR bstrCycleMode, LONG lNoAutoSwitch) = 0;
  // There is no out argument, and the HRESULT is S_OK in any case, so the call itself does not
  // tell the caller whether the source was accepted.
  virtual HRESULT STDMETHODCALLTYPE AddSourceId(LONG lId, LONG lTimeAlive, LONG lSwitchingTime) = 0;
  // The last four arguments are all LONG, so a swapped timeout and time alive compile without a
  // warning. The order is port, timeout, time alive, switching time.
  virtual HRESULT STDMETHODCALLTYPE AddNetworkSource(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lTimeOut,
                                                     LONG lTimeAlive, LONG lSwitchingTime) = 0;
  // The card is a LONG here, VT_I4, while the version-1 members take a SHORT nCard, so the two
  // groups cannot share a parameter array.
  virtual HRESULT STDMETHODCALLTYPE AddHardSource(LONG lCard, LONG lVideoFormat, LONG lTimeAlive,
                                                  LONG lSwitchingTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFileSource(BSTR bstrFileName, LONG lTimeAlive, LONG lSwitchingTime) = 0;
  // Takes the id alone, without the two times of AddSourceId, and so uses kId and not kSourceId.
  // The network, hard and file backup setters do take the same arguments as their Add
  // counterparts.
  virtual HRESULT STDMETHODCALLTYPE SetBackupSourceId(LONG lId) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNetworkBackupSource(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lTimeOut,
                                                           LONG lTimeAlive, LONG lSwitchingTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHardBackupSource(LONG lCard, LONG lVideoFormat, LONG lTimeAlive,
                                                        LONG lSwitchingTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileBackupSource(BSTR bstrFileName, LONG lTimeAlive, LONG lSwitchingTime) = 0;
  // bAlert 0
  virtual HRESULT STDMETHODCALLTYPE AddSourceOSD(BSTR bstrText, LONG bAlert) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearSourceOSD() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndCustomCycle() = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadCustomCycle() = 0;
  // lAsDefault 0
  virtual HRESULT STDMETHODCALLTYPE SaveCycle(BSTR bstrCycleName, LONG lAsDefault) = 0;
  // This is not AddSourceOSD with arguments appended: the text is first there and third here, and
  // bAlert has no place in this call.
  virtual HRESULT STDMETHODCALLTYPE AddSourceOSDEx(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor,
                                                   LONG lTextFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMonitorOSD(BSTR bstrOSD) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetMonitor() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStat(BSTR* pbstrStat) = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) = 0;
  // The truth value is a 32-bit LONG, VT_I4, and not a VARIANT_BOOL. Clients do best to compare it
  // with 0: a comparison with VARIANT_TRUE, which is -1, fails when the value is 1.
  virtual HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) = 0;
  // A float holds 24 significant bits, so whole numbers beyond 16777216 may come back rounded;
  // 16777217, for example, has no exact float.
  virtual HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR bstrParameter, BSTR bstrParams, float* pfValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* plId) = 0;
  // The text size needs a new name because the signature of AddSourceOSD is fixed for existing
  // clients and, without optional arguments, one member cannot take both two and three.
  virtual HRESULT STDMETHODCALLTYPE AddSourceOSD2(BSTR bstrText, LONG bAlert, LONG lTextSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddSourceOSDEx2(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor, LONG lTextFlags,
                                                    LONG lTextSize) = 0;
  // AddSourceOSDEx2 also has six inputs, but its fifth is lTextFlags where this one has
  // lBackgroundColor. Both are LONG, so a value meant for one is silently taken as the other.
  virtual HRESULT STDMETHODCALLTYPE AddSourceOSD3(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor,
                                                  LONG lBackgroundColor, LONG lTextSize, LONG* plResult) = 0;
  // The format is text here and a number in AddHardSource. Dispatch looks a member up by name
  // alone and knows no overloads, so the second form has to be a separate name with its own
  // dispid.
  virtual HRESULT STDMETHODCALLTYPE AddHardSourceEx(LONG lCard, BSTR bstrVideoFormat, LONG lTimeAlive,
                                                    LONG lSwitchingTime) = 0;
  // lPriorityThreshold 0
  virtual HRESULT STDMETHODCALLTYPE SetDynamicOSD(BSTR bstrProto, BSTR bstrHost, LONG lPort, LONG lPriorityThreshold,
                                                  LONG lTimeOut, LONG lTimeAlive, LONG lSwitchingTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOSDFormat(LONG lX, LONG lY, BSTR bstrText, LONG lTextColor,
                                                 LONG lBackgroundColor, LONG lTextSize, LONG* plResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfCycleItems(LONG* plNumberOfCycleItems) = 0;
  // bBlocking 0
  virtual HRESULT STDMETHODCALLTYPE SwitchToSource(LONG lSourceIndex, LONG bBlocking, LONG* plStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE SwitchToPreviousSource(LONG bBlocking, LONG* plStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE SwitchToNextSource(LONG bBlocking, LONG* plStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCycleItemInfo(LONG lSourceIndex, BSTR* pbstrCycleItem) = 0;
  // Reports through plError, whereas ClearSourceOSD, which takes no index, returns nothing to the
  // caller.
  virtual HRESULT STDMETHODCALLTYPE ClearSourceOSDAtIndex(LONG lSourceIndex, LONG bMainSource, LONG* plError) = 0;
  // Takes nine inputs against the six of AddSourceOSD3: the index and bMainSource come first, and
  // lBackTransparency stands between the background colour and the text size.
  virtual HRESULT STDMETHODCALLTYPE AddSourceOSDAtIndex(LONG lSourceIndex, LONG bMainSource, LONG lX, LONG lY,
                                                        BSTR bstrText, LONG lTextColor, LONG lBackColor,
                                                        LONG lBackTransparency, LONG lTextSize, LONG* plError) = 0;
};

namespace monitor_manager_ctrl2_tables {

using kvcom::MemberKind;
using kvcom::thunk;
using I = IKVMonitorManagerCtrl2;

// These arrays have static storage, so kMembers can refer to them for the life of the program.
// Their entries follow the C++ signature from left to right and leave out the final out pointer; a
// put method has none, so its single entry is the whole signature.
inline constexpr kvcom::ParamEntry kBstrValue[] = {{u"newVal", VT_BSTR}};
// Shared by the put rows of Port, TimeOut and Blocking.
inline constexpr kvcom::ParamEntry kLongValue[] = {{u"newVal", VT_I4}};
// Serves both AddSource and SetSource. If one of the two signatures ever changes, it needs an
// array of its own, or the other member is described wrongly.
inline constexpr kvcom::ParamEntry kAddSource[] = {{u"bstrProto", VT_BSTR},  {u"nCard", VT_I2},
                                                   {u"lTime", VT_I4},        {u"bstrName", VT_BSTR},
                                                   {u"bstrServer", VT_BSTR}, {u"lPort", VT_I4}};
// Used by ResetCard, GetSourcesList and GetOSD. They differ in what they return, which the row
// states: VT_I2 for the first two and VT_BSTR for the third.
inline constexpr kvcom::ParamEntry kCard[] = {{u"nCard", VT_I2}};
inline constexpr kvcom::ParamEntry kName[] = {{u"bstrName", VT_BSTR}};
inline constexpr kvcom::ParamEntry kLastError[] = {{u"lLastError", VT_I4}};
// Ten entries for the eleven arguments of SetOSD. VT_I2 stands for SHORT and VT_I4 for LONG, so
// the widths change twice along the list and have to follow the signature exactly.
inline constexpr kvcom::ParamEntry kSetOsd[] = {
    {u"nCard", VT_I2}, {u"lXPos", VT_I4}, {u"lYPos", VT_I4}, {u"lfR", VT_I2}, {u"lfG", VT_I2},
    {u"lfB", VT_I2},   {u"lbR", VT_I2},   {u"lbG", VT_I2},   {u"lbB", VT_I2}, {u"bstrText", VT_BSTR}};
inline constexpr kvcom::ParamEntry kSetSourceEx[] = {{u"nCard", VT_I2},
                                                     {u"lTime", VT_I4},
                                                     {u"bstrName", VT_BSTR},
                                                     {u"bstrVideoProto", VT_BSTR},
                                                     {u"bstrVideoServer", VT_BSTR},
                                                     {u"lVideoPort", VT_I4},
                                                     {u"bstrAudioProto", VT_BSTR},
                                                     {u"bstrAudioServer", VT_BSTR},
                                                     {u"lAudioPort", VT_I4}};
inline constexpr kvcom::ParamEntry kCardText[] = {{u"nCard", VT_I2}, {u"bstrText", VT_BSTR}};
inline constexpr kvcom::ParamEntry kCycleName[] = {{u"bstrCycleName", VT_BSTR}};
inline constexpr kvcom::ParamEntry kBeginCycle[] = {{u"bstrCycleMode", VT_BSTR}, {u"lNoAutoSwitch", VT_I4}};
inline constexpr kvcom::ParamEntry kSourceId[] = {{u"lId", VT_I4}, {u"lTimeAlive", VT_I4}, {u"lSwitchingTime", VT_I4}};
// Like kHardSource and kFileSource below, this serves an Add method and its backup counterpart,
// here dispids 109 and 113, so the two must keep equal signatures.
inline constexpr kvcom::ParamEntry kNetworkSource[] = {{u"bstrProto", VT_BSTR}, {u"bstrHost", VT_BSTR},
                                                       {u"lPort", VT_I4},       {u"lTimeOut", VT_I4},
                                                       {u"lTimeAlive", VT_I4},  {u"lSwitchingTime", VT_I4}};
inline constexpr kvcom::ParamEntry kHardSource[] = {
    {u"lCard", VT_I4}, {u"lVideoFormat", VT_I4}, {u"lTimeAlive", VT_I4}, {u"lSwitchingTime", VT_I4}};
inline constexpr kvcom::ParamEntry kFileSource[] = {
    {u"bstrFileName", VT_BSTR}, {u"lTimeAlive", VT_I4}, {u"lSwitchingTime", VT_I4}};
inline constexpr kvcom::ParamEntry kId[] = {{u"lId", VT_I4}};
inline constexpr kvcom::ParamEntry kSourceOsd[] = {{u"bstrText", VT_BSTR}, {u"bAlert", VT_I4}};
inline constexpr kvcom::ParamEntry kSaveCycle[] = {{u"bstrCycleName", VT_BSTR}, {u"lAsDefault", VT_I4}};
inline constexpr kvcom::ParamEntry kSourceOsdEx[] = {
    {u"lX", VT_I4}, {u"lY", VT_I4}, {u"bstrText", VT_BSTR}, {u"lTextColor", VT_I4}, {u"lTextFlags", VT_I4}};
inline constexpr kvcom::ParamEntry kMonitorOsd[] = {{u"bstrOSD", VT_BSTR}};
// One array covers the four Extract members; the result type in the row tells them apart: VT_I4,
// VT_BSTR, VT_I4 and VT_R4 for dispids 127 to 130.
inline constexpr kvcom::ParamEntry kExtract[] = {{u"bstrParameter", VT_BSTR}, {u"bstrParams", VT_BSTR}};
inline constexpr kvcom::ParamEntry kSourceOsd2[] = {{u"bstrText", VT_BSTR}, {u"bAlert", VT_I4}, {u"lTextSize", VT_I4}};
inline constexpr kvcom::ParamEntry kSourceOsdEx2[] = {{u"lX", VT_I4},         {u"lY", VT_I4},
                                                      {u"bstrText", VT_BSTR}, {u"lTextColor", VT_I4},
                                                      {u"lTextFlags", VT_I4}, {u"lTextSize", VT_I4}};
// Serves AddSourceOSD3 and SetOSDFormat. kSourceOsdEx2 has the same six types in the same order,
// but its fifth name differs, so the arrays cannot be merged without changing a published argument
// name.
inline constexpr kvcom::ParamEntry kPlacedOsd[] = {
    {u"lX", VT_I4},       {u"lY", VT_I4}, {u"bstrText", VT_BSTR}, {u"lTextColor", VT_I4}, {u"lBackgroundColor", VT_I4},
    {u"lTextSize", VT_I4}};
inline constexpr kvcom::ParamEntry kHardSourceEx[] = {
    {u"lCard", VT_I4}, {u"bstrVideoFormat", VT_BSTR}, {u"lTimeAlive", VT_I4}, {u"lSwitchingTime", VT_I4}};
// lPriorityThreshold is fourth, where kNetworkSource has lTimeOut. Arguments copied from a network
// source call would put its timeout of 5000 into the threshold and move the later values one
// place.
inline constexpr kvcom::ParamEntry kDynamicOsd[] = {
    {u"bstrProto", VT_BSTR}, {u"bstrHost", VT_BSTR}, {u"lPort", VT_I4},         {u"lPriorityThreshold", VT_I4},
    {u"lTimeOut", VT_I4},    {u"lTimeAlive", VT_I4}, {u"lSwitchingTime", VT_I4}};
inline constexpr kvcom::ParamEntry kSwitchTo[] = {{u"lSourceIndex", VT_I4}, {u"bBlocking", VT_I4}};
// Stepping to the previous or next source needs no index, so these two members drop the first
// entry of kSwitchTo.
inline constexpr kvcom::ParamEntry kSwitchBy[] = {{u"bBlocking", VT_I4}};
inline constexpr kvcom::ParamEntry kSourceIndex[] = {{u"lSourceIndex", VT_I4}};
inline constexpr kvcom::ParamEntry kClearAtIndex[] = {{u"lSourceIndex", VT_I4}, {u"bMainSource", VT_I4}};
// Nine entries for ten arguments; the tenth, plError, appears as VT_I4 in the row of dispid 144.
inline constexpr kvcom::ParamEntry kAddAtIndex[] = {
    {u"lSourceIndex", VT_I4}, {u"bMainSource", VT_I4},       {u"lX", VT_I4},
    {u"lY", VT_I4},           {u"bstrText", VT_BSTR},        {u"lTextColor", VT_I4},
    {u"lBackColor", VT_I4},   {u"lBackTransparency", VT_I4}, {u"lTextSize", VT_I4}};

// A row holds the dispid, name, kind, inputs, result type, a null and the thunk. Empty braces mean
// no inputs, and VT_VOID means no out pointer. Port, for instance, has two rows under dispid 2,
// told apart by MemberKind, while GetOSD under 18 takes the nCard of kCard and shows its BSTR* as
// VT_BSTR. The thunks name virtual members, so a call reaches the override of the actual object.
// Dispids are known to existing clients: a new member needs an unused number, and an old number
// must keep its meaning.
inline constexpr kvcom::MemberEntry kMembers[] = {
    {1, u"Server", MemberKind::PropertyGet, {}, VT_BSTR, nullptr, thunk<&I::get_Server>},
    {1, u"Server", MemberKind::PropertyPut, kBstrValue, VT_VOID, nullptr, thunk<&I::put_Server>},
    {2, u"Port", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Port>},
    {2, u"Port", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_Port>},
    {3, u"TimeOut", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_TimeOut>},
    {3, u"TimeOut", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_TimeOut>},
    {4, u"Blocking", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Blocking>},
    {4, u"Blocking", MemberKind::PropertyPut, kLongValue, VT_VOID, nullptr, thunk<&I::put_Blocking>},
    {5, u"Status", MemberKind::PropertyGet, {}, VT_I4, nullptr, thunk<&I::get_Status>},
    {6, u"Connect", MemberKind::Method, {}, VT_I2, nullptr, thunk<&I::Connect>},
    {7, u"Disconnect", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Disconnect>},
    {8, u"AddSource", MemberKind::Method, kAddSource, VT_I2, nullptr, thunk<&I::AddSource>},
    {9, u"SetSource", MemberKind::Method, kAddSource, VT_I2, nullptr, thunk<&I::SetSource>},
    {10, u"ResetCard", MemberKind::Method, kCard, VT_I2, nullptr, thunk<&I::ResetCard>},
    {11, u"GetCardsCount", MemberKind::Method, {}, VT_I2, nullptr, thunk<&I::GetCardsCount>},
    {12, u"GetSourcesList", MemberKind::Method, kCard, VT_I2, nullptr, thunk<&I::GetSourcesList>},
    {13, u"SaveConfig", MemberKind::Method, kName, VT_I2, nullptr, thunk<&I::SaveConfig>},
    {14, u"LoadConfig", MemberKind::Method, kName, VT_I2, nullptr, thunk<&I::LoadConfig>},
    {15, u"GetConfigsList", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetConfigsList>},
    {16, u"GetLastError", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetLastError>},
    {17, u"SetLastError", MemberKind::Method, kLastError, VT_VOID, nullptr, thunk<&I::SetLastError>},
    {18, u"GetOSD", MemberKind::Method, kCard, VT_BSTR, nullptr, thunk<&I::GetOSD>},
    {19, u"SetOSD", MemberKind::Method, kSetOsd, VT_I4, nullptr, thunk<&I::SetOSD>},
    {20, u"SetSourceEx", MemberKind::Method, kSetSourceEx, VT_I2, nullptr, thunk<&I::SetSourceEx>},
    {21, u"ResetCardAndSetOSD", MemberKind::Method, kCardText, VT_I4, nullptr, thunk<&I::ResetCardAndSetOSD>},
    {105, u"Rehash", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Rehash>},
    {106, u"LoadCycle", MemberKind::Method, kCycleName, VT_VOID, nullptr, thunk<&I::LoadCycle>},
    {107, u"BeginCustomCycle", MemberKind::Method, kBeginCycle, VT_VOID, nullptr, thunk<&I::BeginCustomCycle>},
    {108, u"AddSourceId", MemberKind::Method, kSourceId, VT_VOID, nullptr, thunk<&I::AddSourceId>},
    {109, u"AddNetworkSource", MemberKind::Method, kNetworkSource, VT_VOID, nullptr, thunk<&I::AddNetworkSource>},
    {110, u"AddHardSource", MemberKind::Method, kHardSource, VT_VOID, nullptr, thunk<&I::AddHardSource>},
    {111, u"AddFileSource", MemberKind::Method, kFileSource, VT_VOID, nullptr, thunk<&I::AddFileSource>},
    {112, u"SetBackupSourceId", MemberKind::Method, kId, VT_VOID, nullptr, thunk<&I::SetBackupSourceId>},
    {113, u"SetNetworkBackupSource", MemberKind::Method, kNetworkSource, VT_VOID, nullptr,
     thunk<&I::SetNetworkBackupSource>},
    {114, u"SetHardBackupSource", MemberKind::Method, kHardSource, VT_VOID, nullptr, thunk<&I::SetHardBackupSource>},
    {115, u"SetFileBackupSource", MemberKind::Method, kFileSource, VT_VOID, nullptr, thunk<&I::SetFileBackupSource>},
    {116, u"AddSourceOSD", MemberKind::Method, kSourceOsd, VT_VOID, nullptr, thunk<&I::AddSourceOSD>},
    {117, u"ClearSourceOSD", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::ClearSourceOSD>},
    {118, u"EndCustomCycle", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::EndCustomCycle>},
    {119, u"LoadCustomCycle", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::LoadCustomCycle>},
    {120, u"SaveCycle", MemberKind::Method, kSaveCycle, VT_VOID, nullptr, thunk<&I::SaveCycle>},
    {121, u"AddSourceOSDEx", MemberKind::Method, kSourceOsdEx, VT_VOID, nullptr, thunk<&I::AddSourceOSDEx>},
    {122, u"SetMonitorOSD", MemberKind::Method, kMonitorOsd, VT_VOID, nullptr, thunk<&I::SetMonitorOSD>},
    {123, u"ResetMonitor", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::ResetMonitor>},
    {124, u"GetStat", MemberKind::Method, {}, VT_BSTR, nullptr, thunk<&I::GetStat>},
    {125, u"Pause", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Pause>},
    {126, u"Resume", MemberKind::Method, {}, VT_VOID, nullptr, thunk<&I::Resume>},
    {127, u"ExtractInteger", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractInteger>},
    {128, u"ExtractString", MemberKind::Method, kExtract, VT_BSTR, nullptr, thunk<&I::ExtractString>},
    {129, u"ExtractBoolean", MemberKind::Method, kExtract, VT_I4, nullptr, thunk<&I::ExtractBoolean>},
    {130, u"ExtractNumber", MemberKind::Method, kExtract, VT_R4, nullptr, thunk<&I::ExtractNumber>},
    {131, u"GetId", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetId>},
    {132, u"AddSourceOSD2", MemberKind::Method, kSourceOsd2, VT_VOID, nullptr, thunk<&I::AddSourceOSD2>},
    {133, u"AddSourceOSDEx2", MemberKind::Method, kSourceOsdEx2, VT_VOID, nullptr, thunk<&I::AddSourceOSDEx2>},
    {134, u"AddSourceOSD3", MemberKind::Method, kPlacedOsd, VT_I4, nullptr, thunk<&I::AddSourceOSD3>},
    {135, u"AddHardSourceEx", MemberKind::Method, kHardSourceEx, VT_VOID, nullptr, thunk<&I::AddHardSourceEx>},
    {136, u"SetDynamicOSD", MemberKind::Method, kDynamicOsd, VT_VOID, nullptr, thunk<&I::SetDynamicOSD>},
    {137, u"SetOSDFormat", MemberKind::Method, kPlacedOsd, VT_I4, nullptr, thunk<&I::SetOSDFormat>},
    {138, u"GetNumberOfCycleItems", MemberKind::Method, {}, VT_I4, nullptr, thunk<&I::GetNumberOfCycleItems>},
    {139, u"SwitchToSource", MemberKind::Method, kSwitchTo, VT_I4, nullptr, thunk<&I::SwitchToSource>},
    {140, u"SwitchToPreviousSource", MemberKind::Method, kSwitchBy, VT_I4, nullptr, thunk<&I::SwitchToPreviousSource>},
    {141, u"SwitchToNextSource", MemberKind::Method, kSwitchBy, VT_I4, nullptr, thunk<&I::SwitchToNextSource>},
    {142, u"GetCycleItemInfo", MemberKind::Method, kSourceIndex, VT_BSTR, nullptr, thunk<&I::GetCycleItemInfo>},
    {143, u"ClearSourceOSDAtIndex", MemberKind::Method, kClearAtIndex, VT_I4, nullptr,
     thunk<&I::ClearSourceOSDAtIndex>},
    {144, u"AddSourceOSDAtIndex", MemberKind::Method, kAddAtIndex, VT_I4, nullptr, thunk<&I::AddSourceOSDAtIndex>},
};

}  // namespace monitor_manager_ctrl2_tables

// Joins the IID, the names and the rows in one constant. Being dual limits the arguments to
// Automation types, which BSTR, LONG, SHORT and float are. The IID stands for this exact layout,
// so a different vtable under the same IID would break clients compiled against it.
inline constexpr kvcom::InterfaceEntry kIKVMonitorManagerCtrl2 = {
    IID_IKVMonitorManagerCtrl2, u"IKVMonitorManagerCtrl2", u"IKVMonitorManagerCtrl2 Interface",
    kvcom::InterfaceKind::Dual, monitor_manager_ctrl2_tables::kMembers};
