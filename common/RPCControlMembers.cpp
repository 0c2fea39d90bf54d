// RPCControlMembers.cpp - the shared members: UTF-16/UTF-8 crossing onto the controller's
// operations and its parameter readers.
#include "common/RPCControlMembers.h"

#include <string>

#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"
#include "platform/com/runtime/marshal.h"

namespace {

// The returned string is a temporary. It lives until the end of the full expression, so a c_str()
// taken from it inside a call below stays valid for that call but must not be stored.
std::string utf8Of(BSTR text) { return RPCControlMembers::utf8FromBstr(text); }
BSTR bstrOfUtf8(const char* text) { return RPCControlMembers::bstrFromUtf8(text); }

}  // namespace

std::string RPCControlMembers::utf8FromBstr(BSTR text) { return JUTF8Codec::toUTF8String(text); }

BSTR RPCControlMembers::bstrFromUtf8(const char* text) {
  // Starts null so that a decode which allocates nothing still leads to an empty BSTR below, and
  // free(nullptr) does nothing.
  WCHAR* wide = nullptr;
  JUTF8Codec::decodeAlloc(text, &wide);
  // SysAllocString copies the characters, so the decoder's buffer is freed right after. The BSTR
  // is a separate allocation that the receiver releases with SysFreeString.
  BSTR out = SysAllocString(wide != nullptr ? wide : u"");
  free(wide);
  return out;
}

HRESULT RPCControlMembers::getServer(JRPCControllerInterface& controller, BSTR* value) {
  *value = bstrOfUtf8(controller.getHost().c_str());
  return S_OK;
}

HRESULT RPCControlMembers::putServer(JRPCControllerInterface& controller, BSTR value) {
  controller.setHost(utf8Of(value).c_str());
  return S_OK;
}

HRESULT RPCControlMembers::getPort(JRPCControllerInterface& controller, LONG* value) {
  *value = controller.getPort();
  return S_OK;
}

HRESULT RPCControlMembers::putPort(JRPCControllerInterface& controller, LONG value) {
  controller.setPort(value);
  return S_OK;
}

HRESULT RPCControlMembers::getTimeOut(JRPCControllerInterface& controller, LONG* value) {
  *value = controller.getTimeOut();
  return S_OK;
}

HRESULT RPCControlMembers::putTimeOut(JRPCControllerInterface& controller, LONG value) {
  controller.setTimeOut(value);
  return S_OK;
}

HRESULT RPCControlMembers::getBlocking(JRPCControllerInterface& controller, LONG* value) {
  *value = controller.getBlocking() ? 1 : 0;
  return S_OK;
}

HRESULT RPCControlMembers::putBlocking(JRPCControllerInterface& controller, LONG value) {
  // Any non-zero value turns blocking on, so VARIANT_TRUE (-1) works as well as 1; both read back
  // as 1 through getBlocking.
  controller.setBlocking(value != 0);
  return S_OK;
}

HRESULT RPCControlMembers::getStatus(JRPCControllerInterface& controller, LONG* value) {
  *value = controller.getLinkState();
  return S_OK;
}

HRESULT RPCControlMembers::connect(JRPCControllerInterface& controller, LONG* result) {
  // The call comes before the null test, so a caller that wants no result still connects.
  const int32_t outcome = controller.connect();
  if (result != nullptr) *result = outcome;
  return S_OK;
}

HRESULT RPCControlMembers::connect(JRPCControllerInterface& controller, SHORT* result) {
  const int32_t outcome = controller.connect();
  // The documented outcomes, 0 and -1, survive the narrowing to 16 bits unchanged.
  if (result != nullptr) *result = static_cast<SHORT>(outcome);
  return S_OK;
}

HRESULT RPCControlMembers::rehash(JRPCControllerInterface& controller, LONG* result) {
  const int32_t outcome = controller.rehash();
  if (result != nullptr) *result = outcome;
  return S_OK;
}

HRESULT RPCControlMembers::disconnect(JRPCControllerInterface& controller) {
  controller.disconnect();
  return S_OK;
}

HRESULT RPCControlMembers::extractInteger(BSTR name, BSTR parameters, LONG* value) {
  // Reading into a local keeps the caller's variable out of reach of a failed read. A caller that
  // presets *value to 7 still finds 7 when the name is missing, so the preset serves as a default.
  int32_t read = 0;
  if (JRPCController::readIntParam(utf8Of(name).c_str(), utf8Of(parameters).c_str(), read) == 0) *value = read;
  return S_OK;
}

HRESULT RPCControlMembers::extractString(BSTR name, BSTR parameters, BSTR* value) {
  char* text = nullptr;
  // On success the reader hands over an array that this method owns. It is copied into a BSTR
  // first and then released with delete[], not free.
  if (JRPCController::readStringParam(utf8Of(name).c_str(), utf8Of(parameters).c_str(), text) == 0) {
    *value = bstrOfUtf8(text);
    delete[] text;
  } else {
    *value = SysAllocString(u"");
  }
  return S_OK;
}

HRESULT RPCControlMembers::extractBoolean(BSTR name, BSTR parameters, LONG* value) {
  bool read = false;
  if (JRPCController::readBoolParam(utf8Of(name).c_str(), utf8Of(parameters).c_str(), read) == 0) *value = read ? 1 : 0;
  return S_OK;
}

HRESULT RPCControlMembers::extractNumber(BSTR name, BSTR parameters, double* value) {
  double read = 0;
  if (JRPCController::readDoubleParam(utf8Of(name).c_str(), utf8Of(parameters).c_str(), read) == 0) *value = read;
  return S_OK;
}

HRESULT RPCControlMembers::extractNumber(BSTR name, BSTR parameters, float* value) {
  // There is only a double reader, so the value is parsed in full precision and then rounded: 0.1
  // arrives as the float nearest to it.
  double read = 0;
  if (JRPCController::readDoubleParam(utf8Of(name).c_str(), utf8Of(parameters).c_str(), read) == 0)
    *value = static_cast<float>(read);
  return S_OK;
}

HRESULT RPCControlMembers::getId(IUnknown* dual, REFIID iid, LONG* handle) {
  *handle = 0;
  // The stream is not released here, because its reference is what the returned id stands for.
  // Releasing it would leave the receiver with an id for a stream that is gone.
  IStream* stream = nullptr;
  if (SUCCEEDED(CoMarshalInterThreadInterfaceInStream(iid, dual, &stream)))
    *handle = static_cast<LONG>(kvcom::marshalStreamId(stream));
  return S_OK;
}
