// JKVAudioOutputCtrl.cpp - the members of the audio output control, each one group operation.
#include "kvactivexctrl/sonar/JKVAudioOutputCtrl.h"

#include <string>

#include "common/RPCControlLinkSink.h"
#include "common/RPCControlMembers.h"
#include "common/RPCControlTeardown.h"
#include "kvactivexctrl/sonar/SonarPicture.h"

namespace {

// A UTF-8 copy of `text`, empty for null.
std::string utf8(BSTR text) { return RPCControlMembers::utf8FromBstr(text); }

// The answer text of a by-name read: the text for 0, "Name not found" for -2, "Not Connected"
// otherwise. The group's text is freed.
HRESULT answerText(int32_t result, char* text, BSTR* out) {
  // `shown` may point into `text`, so `text` has to stay allocated until the BSTR has been made
  // from it.
  const char* shown = result == 0 ? text : result == -2 ? "Name not found" : "Not Connected";
  *out = RPCControlMembers::bstrFromUtf8(shown);
  // The text must come from new[]. A null pointer, left when the group supplied nothing, is
  // harmless here.
  delete[] text;
  return S_OK;
}

// Ends most members that report a number: the group's result goes to the caller's out argument and
// never into the HRESULT. A null `out` simply drops the result.
HRESULT answer(int32_t result, LONG* out) {
  if (out != nullptr) *out = result;
  return S_OK;
}

}  // namespace

// The group gets this control as its notify, so linkUp and linkDown are its callbacks, and
// runRetrievingMessages as the function under which it deletes controllers.
JKVAudioOutputCtrl::JKVAudioOutputCtrl()
    : group(std::make_unique<AudioOutputControllerGroup>(this, runRetrievingMessages)) {
  windowOnly = true;
  autoSize = true;
  const SIZEL pixels = {25, 25};
  // OLE extents are in HIMETRIC, 2540 units to the inch: at 96 dpi, 25 pixels become about 661
  // units. The natural size is copied afterwards so that it holds converted units too.
  AtlPixelToHiMetric(&pixels, &sizeExtent);
  sizeNatural = sizeExtent;
}

JKVAudioOutputCtrl::~JKVAudioOutputCtrl() {
  // The reset is explicit because the implicit destruction of `group` would run after this body,
  // with no messages being retrieved. A link event still in flight may need this thread to take a
  // marshalled call; if the thread only waited for the controller to end, neither could go on.
  runRetrievingMessages([this] { group.reset(); });
}

HRESULT JKVAudioOutputCtrl::OnDraw(ATL_DRAWINFO& info) {
  const RECTL& b = *info.prcBounds;
  // Turns edges into a size: left 10 and right 35 give a width of 25. The origin is passed along
  // because the bounds need not start at 0.
  drawSonarPicture(info.hdcDraw, b.left, b.top, b.right - b.left, b.bottom - b.top);
  return S_OK;
}

// Runs on a controller's link-event thread, so the apartment is entered before the event goes out
// through COM. The sinks only borrow the BSTR, which is why it is freed here after firing.
void JKVAudioOutputCtrl::linkUp(const char* name) {
  enterLinkEventApartment();
  BSTR bstrName = RPCControlMembers::bstrFromUtf8(name);
  Fire_LinkUp(bstrName);
  SysFreeString(bstrName);
}

// Works like linkUp with a second string, made from `error`; both BSTRs stay owned here and are
// freed once the event has been fired.
void JKVAudioOutputCtrl::linkDown(const char* name, JError* error) {
  BSTR text = linkDownText(error);
  enterLinkEventApartment();
  BSTR bstrName = RPCControlMembers::bstrFromUtf8(name);
  Fire_LinkDown(bstrName, text);
  SysFreeString(bstrName);
  SysFreeString(text);
}

HRESULT JKVAudioOutputCtrl::get_Server(BSTR* pVal) {
  *pVal = RPCControlMembers::bstrFromUtf8(group->getHost().c_str());
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::put_Server(BSTR newVal) {
  // The UTF-8 copy is a temporary that dies at the end of this statement. The group may use the
  // pointer during the call only and needs its own copy to keep the text; the same holds for the
  // other utf8(...).c_str() arguments below.
  group->setHost(utf8(newVal).c_str());
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::get_Port(LONG* pVal) { return answer(group->getPort(), pVal); }

HRESULT JKVAudioOutputCtrl::put_Port(LONG newVal) {
  group->setPort(newVal);
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::get_TimeOut(LONG* pVal) { return answer(group->getTimeOut(), pVal); }

HRESULT JKVAudioOutputCtrl::put_TimeOut(LONG newVal) {
  group->setTimeOut(newVal);
  return S_OK;
}

// True is given as 1, not as the automation value -1, so callers should test for nonzero.
HRESULT JKVAudioOutputCtrl::get_Blocking(LONG* pVal) { return answer(group->getBlocking() ? 1 : 0, pVal); }

HRESULT JKVAudioOutputCtrl::put_Blocking(LONG newVal) {
  // Any nonzero value switches blocking on, so the -1 of an automation True works as well as 1.
  group->setBlocking(newVal != 0);
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::Rehash(BSTR Name, LONG* Result) {
  return answer(group->rehash(utf8(Name).c_str()), Result);
}

HRESULT JKVAudioOutputCtrl::GetId(LONG* pInterface) {
  // The class has many COM bases, so the cast selects the interface pointer that belongs to the
  // IID passed beside it. The two have to name the same interface.
  return RPCControlMembers::getId(static_cast<IKVAudioOutputCtrl*>(this), IID_IKVAudioOutputCtrl, pInterface);
}

HRESULT JKVAudioOutputCtrl::SetFileSource(BSTR FileSource) {
  group->setFileSource(utf8(FileSource).c_str());
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::SetHardSource(LONG CardNumber, BSTR Connector, LONG* Result) {
  return answer(group->setHardSource(CardNumber, utf8(Connector).c_str()), Result);
}

HRESULT JKVAudioOutputCtrl::SetParams(BSTR Params) {
  group->setParams(utf8(Params).c_str());
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::ExtractInteger(BSTR Parameter, BSTR Params, LONG* Value) {
  int32_t value = 0;
  // The group fills a local first, so a nonzero result leaves the caller's *Value untouched.
  if (group->extractInteger(utf8(Parameter).c_str(), utf8(Params).c_str(), value) == 0 && Value != nullptr)
    *Value = value;
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::ExtractBoolean(BSTR Parameter, BSTR Params, LONG* Value) {
  bool value = false;
  // As in ExtractInteger, only a result of 0 writes *Value, here as 1 or 0.
  if (group->extractBoolean(utf8(Parameter).c_str(), utf8(Params).c_str(), value) == 0 && Value != nullptr)
    *Value = value ? 1 : 0;
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::SetNetSource(BSTR Proto, BSTR Host, LONG Port, LONG* Result) {
  return answer(group->setNetSource(utf8(Proto).c_str(), utf8(Host).c_str(), Port), Result);
}

HRESULT JKVAudioOutputCtrl::OpenLocalAAM(LONG Port, BSTR Connector, LONG Board, LONG TargetRate, BSTR Id,
                                         LONG* Result) {
  return answer(group->openLocalAAM(Port, utf8(Connector).c_str(), Board, TargetRate, utf8(Id).c_str()), Result);
}

HRESULT JKVAudioOutputCtrl::CloseLocalAAM() {
  group->closeLocalAAM();
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::get_LocalAAMPort(LONG* LocalPort) { return answer(group->localAAMPort(), LocalPort); }

HRESULT JKVAudioOutputCtrl::get_LocalAAMBoard(LONG* LocalBoard) { return answer(group->localAAMBoard(), LocalBoard); }

HRESULT JKVAudioOutputCtrl::AddToGroupAndConnect(LONG* Result) { return answer(group->addToGroupAndConnect(), Result); }

HRESULT JKVAudioOutputCtrl::DeleteFromGroup(BSTR Name, LONG* Result) {
  return answer(group->deleteFromGroup(utf8(Name).c_str()), Result);
}

HRESULT JKVAudioOutputCtrl::GetStatusOf(BSTR Name, LONG* Result) {
  return answer(group->getStatusOf(utf8(Name).c_str()), Result);
}

HRESULT JKVAudioOutputCtrl::RehashGroup() {
  group->rehashGroup();
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::ResetGroup() {
  group->resetGroup();
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::GetParamsOf(BSTR Name, BSTR* Params) {
  // Starts as null so that answerText can delete it even if the group sets nothing. For an unknown
  // name the group gives -2, and the caller reads "Name not found" with S_OK.
  char* text = nullptr;
  const int32_t result = group->getParamsOf(utf8(Name).c_str(), text);
  return answerText(result, text, Params);
}

HRESULT JKVAudioOutputCtrl::SetParamsOf(BSTR Name, BSTR Params, LONG* Result) {
  return answer(group->setParamsOf(utf8(Name).c_str(), utf8(Params).c_str()), Result);
}

HRESULT JKVAudioOutputCtrl::ResetSource() {
  group->resetSource();
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::SetLocalAAM_UdpConfig(LONG Available, LONG OfInterface, LONG Precedence, LONG SourcePort,
                                                  LONG MTU, LONG* Result) {
  return answer(group->setLocalAAMUdpConfig(Available != 0, OfInterface, Precedence, SourcePort, MTU), Result);
}

HRESULT JKVAudioOutputCtrl::SetLocalAAM_AtmConfig(LONG Available, LONG Multicast, BSTR QOS, LONG OfInterface,
                                                  LONG Chunk, LONG* Result) {
  // Available and Multicast become bools, with any nonzero value as true; OfInterface and Chunk go
  // through unchanged.
  return answer(group->setLocalAAMAtmConfig(Available != 0, Multicast != 0, utf8(QOS).c_str(), OfInterface, Chunk),
                Result);
}

HRESULT JKVAudioOutputCtrl::SetLocalAAM_IpmConfig(LONG Available, LONG OfInterface, LONG Precedence, BSTR Addr,
                                                  LONG Port, LONG TTL, LONG MTU, LONG* Result) {
  return answer(
      group->setLocalAAMIpmConfig(Available != 0, OfInterface, Precedence, utf8(Addr).c_str(), Port, TTL, MTU), Result);
}

HRESULT JKVAudioOutputCtrl::StreamFiles(BSTR Files, LONG Looping, LONG* Result) {
  return answer(group->streamFiles(utf8(Files).c_str(), Looping != 0), Result);
}

HRESULT JKVAudioOutputCtrl::StreamMic(LONG* Result) { return answer(group->streamMic(), Result); }

HRESULT JKVAudioOutputCtrl::GetStatOf(BSTR bstrName, BSTR* Params) {
  // Follows GetParamsOf: answerText takes over the buffer, picks the text or the message, and
  // frees it.
  char* text = nullptr;
  const int32_t result = group->getStatOf(utf8(bstrName).c_str(), text);
  return answerText(result, text, Params);
}

HRESULT JKVAudioOutputCtrl::FlushGroup() {
  group->flushGroup();
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::ExtractString(BSTR Parameter, BSTR Params, BSTR* Value) {
  char* text = nullptr;
  // No result is looked at here, and *Value is assigned in every case, unlike in the numeric
  // extractors.
  group->extractString(utf8(Parameter).c_str(), utf8(Params).c_str(), text);
  *Value = RPCControlMembers::bstrFromUtf8(text);
  // Frees the group's buffer only after the BSTR has been made from it.
  delete[] text;
  return S_OK;
}

HRESULT JKVAudioOutputCtrl::ExtractNumber(BSTR Parameter, BSTR Params, double* Value) {
  double value = 0;
  // The same rule as in ExtractInteger, for a double: *Value changes only on a result of 0.
  if (group->extractNumber(utf8(Parameter).c_str(), utf8(Params).c_str(), value) == 0 && Value != nullptr)
    *Value = value;
  return S_OK;
}
