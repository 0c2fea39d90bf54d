// NetSourceLink.cpp - a network part's controller, leaf and connect errors.
#include "kvactivexctrl/pictor/internal/sources/NetSourceLink.h"

#include <cstring>
#include <utility>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/network/ServerController.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jthread/JThread.h"

namespace {

// Holds one server connection for a network part: open builds a controller and adds a leaf to it,
// and close removes the leaf before deleting the controller. Parameter and statistics calls go
// through that controller and do nothing without one. A failed connect reaches the caller as an
// exception, which connectFailure turns into an error number.
constexpr DWORD kSettleMs = 500;

// A system code as an error number; 2 (unknown) counts as a time-out, as a connect that fails
// without a known reason is one that got no answer.
int systemCodeNumber(DWORD code) {
  const LONG number = KVErrorFromSystemCode(code);
  return number == KVERR_UNKNOWNERROR ? KVERR_TIMEDOUT : static_cast<int>(number);
}

}  // namespace

NetSourceLink::NetSourceLink(NetSourceAddress server, int32_t transport)
    : server(std::move(server)), transport(transport) {}

NetSourceLink::~NetSourceLink() { close(); }

JStream* NetSourceLink::open(bool audio) {
  close();  // a controller kept from a connect that yielded no stream
  controller = new ServerController(server.host.c_str(), server.port, transport, timeoutMs, false, true, false, audio,
                                    true, kKeepAlivePeriodMs, &traceMask, "");
  leaf = 0;
  JStream* stream = nullptr;
  try {
    stream = controller->AddLeaf(&leaf, nullptr, 0, true, nullptr);
  } catch (JError*) {
    // Cleans up before passing the error on, so after this failure isOpen is false and the same
    // link can be opened again.
    close();
    throw;
  }
  // The cast gives null both for a null stream and for one that is not a JThread; in either case
  // there is no thread to wait on.
  auto* receiver = dynamic_cast<JThread*>(stream);
  thread = receiver != nullptr ? receiver->handle : INVALID_HANDLE_VALUE;
  return stream;
}

void NetSourceLink::close() {
  // Cleared before the controller goes, because deleting it destroys the receiver; a link watch
  // that reads the handle from here on gets INVALID_HANDLE_VALUE.
  thread = INVALID_HANDLE_VALUE;
  // Makes a repeated close harmless, which open and the destructor rely on as they call it
  // unconditionally.
  if (controller == nullptr) return;
  controller->removeLeaf(&leaf);
  delete controller;
  controller = nullptr;
  leaf = static_cast<uint32_t>(-1);
}

int NetSourceLink::sendParams(const char* text) {
  if (controller == nullptr) return 0;
  JParams* answer = controller->setParams(text);
  if (answer == nullptr) return 0;
  // The answer belongs to this method; its presence alone decides the result, and its content is
  // not read.
  delete answer;
  return 1;
}

void NetSourceLink::getParams(char** text) {
  if (controller != nullptr) controller->getParams(text);
}

void NetSourceLink::getStat(char** text) {
  if (controller != nullptr) controller->getStat(text);
}

int NetSourceLink::connectFailure(JError* error, const char* file, int line) {
  int number;
  if (auto* system = dynamic_cast<JSysError*>(error)) {
    number = systemCodeNumber(system->code);
  } else if (dynamic_cast<JTimeoutError*>(error) != nullptr) {
    number = KVERR_TIMEDOUT;
  } else if (dynamic_cast<JRPCMissingParameterError*>(error) != nullptr) {
    number = KVERR_IPMNOTAVAIL;
  } else if (auto* text = dynamic_cast<JTextError*>(error);
             text != nullptr && std::strcmp(text->text, "Couldn't listen") == 0) {
    number = KVERR_ATMNOTAVAIL;
  } else {
    number = systemCodeNumber(GetLastError() | kSocketErrorMark);
  }
  // Must come after the number is settled: logging deletes the error, whose code and text are read
  // above, and could also change the thread's last system error.
  logCatch(error, file, line);
  if (number == KVERR_IPMNOTAVAIL || number == KVERR_ATMNOTAVAIL) Sleep(kSettleMs);
  return number;
}
