// AudioOutputController.cpp - the request queue, its worker's calls and the statistics call.
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputController.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"

namespace {

// Building a std::string from a null pointer is undefined, so null arguments travel as empty text.
std::string text(const char* value) { return value ? value : ""; }

}  // namespace

// Indexed by Request::kind, so the entries must stay in the order of Kind; the last one serves
// kFlush. A new kind needs its handler at the matching place.
const AudioOutputController::Handler AudioOutputController::handlers[kKindCount] = {
    &AudioOutputController::sendNetSource,   &AudioOutputController::sendHardSource,
    &AudioOutputController::sendFileSource,  &AudioOutputController::sendParams,
    &AudioOutputController::sendResetSource, &AudioOutputController::markDone,
};

AudioOutputController::AudioOutputController(JRPCNotifyWithContext* owner, int32_t port, const char* host,
                                             int32_t timeOut, bool blocking)
    : JRPCController(owner, port, host, timeOut, blocking), requests(*this) {
  try {
    // Started in the body rather than by the member's constructor, because `stopping`, which the
    // worker reads, is declared after the queue and must be initialised first. If the start fails,
    // the controller still exists, and workerRunning stays false so that flush does not wait for a
    // marker nobody would handle.
    requests.start(0, kQueueLimit);
    workerRunning = true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

AudioOutputController::~AudioOutputController() {
  // Set before the queue is stopped, so that requests the worker still takes out are passed over
  // instead of each waiting for a call to the equipment.
  stopping = true;
  requests.stop(false);
}

void AudioOutputController::setName(const std::string& newName) {
  std::lock_guard hold(nameLock);
  name = newName;
}

std::string AudioOutputController::getName() {
  std::lock_guard hold(nameLock);
  return name;
}

int32_t AudioOutputController::setParams(const char* parameters) {
  return queue(kParams, {JVariant::fromString("params", text(parameters))});
}

int32_t AudioOutputController::setHardSource(int32_t cardNumber, const char* connector) {
  return queue(kHardSource,
               {JVariant::fromInt32("cardNumber", cardNumber), JVariant::fromString("connector", text(connector))});
}

int32_t AudioOutputController::setNetSource(const char* proto, const char* host, int32_t port) {
  return queue(kNetSource, {JVariant::fromString("proto", text(proto)), JVariant::fromString("host", text(host)),
                            JVariant::fromInt32("port", port)});
}

int32_t AudioOutputController::setFileSource(const char* fileSource) {
  return queue(kFileSource, {JVariant::fromString("fileSource", text(fileSource))});
}

int32_t AudioOutputController::resetSource() { return queue(kResetSource, {}); }

// The link is checked only at this moment. A result of 0 means that the request was queued; the
// link can still drop before the worker sends it, and the call's outcome is not reported back.
int32_t AudioOutputController::queue(int32_t kind, std::vector<JVariant> variants) {
  if (recordedLinkState() != kConnected) return -1;
  post({kind, std::move(variants), nullptr});
  return 0;
}

// Returns only when the queue has accepted the request, so the caller waits here while posting
// fails. Each JError is treated alike: logged, then tried again after the pause.
void AudioOutputController::post(const Request& request) {
  for (;;) {
    try {
      requests.post(request);
      return;
    } catch (JError* error) {
      char reason[1024] = "";
      describeError(error, reason, sizeof reason);
      logCatch(error, __FILE__, __LINE__);
      std::string line;
      formatString(line, "JThreadedQueue::postMsg() failed (%s) in AudioOutputController. Retrying...", reason);
      log(9, line.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(kPostRetryMs));
    }
  }
}

// Sends a marker through the same queue and waits until the worker reaches it. It must not be
// called on the worker thread, which would then wait for a flag that only it can set. The marker
// goes through post, not queue, so flushing also works while the link is down.
void AudioOutputController::flush() {
  if (!workerRunning) return;
  auto done = std::make_shared<JFlag>(true, false);
  post({kFlush, {}, done});
  done->wait();
}

void AudioOutputController::RequestQueue::process(const Request& request, const JTime&) {
  if (controller.stopping) return;
  if (request.kind >= 0 && request.kind < kKindCount) (controller.*handlers[request.kind])(request);
}

void AudioOutputController::send(const char* function, const Request& request) {
  // Linking changes the variants and the request is const, so the chain is built on a copy. With
  // three arguments the second is linked to the first and the third to the second, and the call
  // gets the first; with none it gets null.
  std::vector<JVariant> chain = request.variants;
  for (size_t i = 1; i < chain.size(); ++i) chain[i].link(chain[i - 1]);
  // Held until the call returns, so a getStat from another thread waits for it.
  JAutoLock hold(lock);
  JRPCClientNotify* connection = connectedClient();
  if (!connection) throw new JRPCConnectionLostError(__FILE__, __LINE__);
  delete connection->callVariants(function, chain.empty() ? nullptr : &chain.front(), getTimeOut());
}

void AudioOutputController::sendNetSource(const Request& request) { send("setNetSource", request); }
void AudioOutputController::sendHardSource(const Request& request) { send("setHardSource", request); }
void AudioOutputController::sendFileSource(const Request& request) { send("setFileSource", request); }
void AudioOutputController::sendResetSource(const Request& request) { send("resetSource", request); }

void AudioOutputController::sendParams(const Request& request) {
  // The qualified name selects the base class's call. Unqualified, it would pick the override
  // above, which would put the request back in the queue each time it was handled. front() is
  // valid because setParams, the one source of this kind, supplies one variant.
  JRPCController::setParams(request.variants.front().textValue().c_str());
}

void AudioOutputController::markDone(const Request& request) { request.done->set(); }

int32_t AudioOutputController::getStat(char*& out) {
  JAutoLock hold(lock);
  JRPCClientNotify* connection = connectedClient();
  if (!connection) return -1;
  try {
    const JVariant nop = JVariant::fromInt32("nop", 0);
    // A local pointer receives the answer, so `out` changes only after the call has succeeded.
    char* answer = nullptr;
    connection->callVariantsForText("getStat", &nop, answer, getTimeOut());
    out = answer;
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}
