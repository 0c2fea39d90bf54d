// MonitorController2.cpp - the requests to the administration service and their result frame.
#include "controls/MonitorManagerCtrl/internal/MonitorController2.h"

#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "surveillance/KVService/Common/VariableList.h"

namespace {

// Turns the control's operations into named remote calls to the administration service and their
// outcome into an int32_t. Parameters are built as a chain of JVariant values and handed to a
// helper chosen by the kind of answer: a number, a text, remote errors or nothing. The calls meet
// in remote, which checks the link, holds the lock during the call and turns a thrown JError into
// kFailed. Cycles are first saved into a VariableList by sendObject, whose chain then travels the
// same way.
constexpr uint32_t kHighestPriority = 0xFFFFFFFFu;  // compared unsigned

}  // namespace

MonitorController2::MonitorController2(JRPCNotifyWithContext* owner)
    : JRPCController(owner, 31337, "localhost", 2500, false), customCycle(KVMMCycle::noCycle()) {}

template <class Call>
int32_t MonitorController2::remote(bool report, Call&& call) {
  // A quick refusal without the lock; the link can still fall before the lock is held, and the
  // null client test below turns that into kFailed instead of kLinkNotUp.
  if (getLinkState() != kConnected) return kLinkNotUp;
  try {
    JAutoLock hold(lock);
    JRPCClientNotify* client = connectedClient();
    if (!client) throw new JRPCConnectionLostError(__FILE__, __LINE__);
    return call(*client);
  } catch (JError* error) {
    if (report) {
      error->report();
      delete error;
    } else {
      logCatch(error, __FILE__, __LINE__);
    }
    return kFailed;
  }
}

// The answer belongs to the caller, which must delete it even when its content does not matter.
JParams* MonitorController2::callParams(JRPCClient& client, const char* function, const JVariant* chain) {
  return client.callVariants(function, chain, getTimeOut());
}

int32_t MonitorController2::callForInt(const char* function, const JVariant* chain, const char* name, int32_t absent) {
  return remote(false, [&](JRPCClient& client) {
    const std::unique_ptr<JParams> answer(callParams(client, function, chain));
    // Preset with the fallback, which stays when the answer has no such name:
    // getNumberOfCycleItems then gives 0, switchToSource kRemoteError. The value shares the result
    // with kLinkNotUp and kFailed.
    int32_t value = absent;
    answer->getInt32(name, value, false);
    return value;
  });
}

int32_t MonitorController2::callForText(const char* function, const JVariant* chain, char*& out) {
  // With the link not up this call is not made and out keeps what it held, so the result has to be
  // checked first.
  return remote(false, [&](JRPCClient& client) {
    client.callVariantsForText(function, chain, out, getTimeOut());
    return 0;
  });
}

int32_t MonitorController2::callForRemoteErrors(const char* function) {
  const JVariant nop = JVariant::fromInt32("nop", 0);
  return remote(false, [&](JRPCClient& client) {
    const std::unique_ptr<JParams> answer(callParams(client, function, &nop));
    const JRPCRemoteError errors(answer.get());
    return errors.count() > 0 ? kRemoteError : 0;
  });
}

int32_t MonitorController2::sendObject(const char* method, JSerializableObject& object) {
  VariableList parameters;
  try {
    // Saving comes before the link test and the lock: an object that cannot be saved gives kFailed
    // with nothing sent. The list is declared outside the call because its chain is read during
    // it.
    object.save(parameters, -1);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return kFailed;
  }
  return remote(false, [&](JRPCClient& client) {
    delete callParams(client, method, parameters.head());
    return 0;
  });
}

void MonitorController2::sendLoadCycle(KVMMCycle& cycle) { sendObject("loadCycle", cycle); }

int32_t MonitorController2::loadCycleByName(const char* cycleName) {
  if (getLinkState() == kDisconnected) return kFailed;
  KVMMCycle cycle(cycleName ? cycleName : "", kHighestPriority, KVMMSource::kNoLimit, false);
  sendLoadCycle(cycle);
  // sendLoadCycle drops the result of the call, so 0 does not show that the service took the
  // cycle.
  return 0;
}

int32_t MonitorController2::loadCustomCycle() {
  if (customCycle.itemCount() == 0) return 0;
  if (getLinkState() != kConnected) return kLinkNotUp;
  sendLoadCycle(customCycle);
  return 0;
}

int32_t MonitorController2::saveCycle(const char* cycleName, bool asDefault) {
  if (getLinkState() != kConnected) return kLinkNotUp;
  JVariant asDefaultValue = JVariant::fromInt32("default", 1);
  // asDefault true sends cyclename linked to default = 1; false leaves default out rather than
  // sending 0.
  JVariant name = JVariant::fromString("cyclename", cycleName ? cycleName : "", asDefault ? &asDefaultValue : nullptr);
  return remote(true, [&](JRPCClient& client) {
    if (getLinkState() == kConnected) delete callParams(client, "saveCycle", &name);
    return 0;
  });
}

int32_t MonitorController2::resetCard() {
  const JVariant card = JVariant::fromInt32("card", 0);
  return remote(true, [&](JRPCClient& client) {
    delete callParams(client, "resetCard", &card);
    return 0;
  });
}

int32_t MonitorController2::getStat(char*& out) {
  const JVariant nop = JVariant::fromInt32("nop", 0);
  return callForText("getStat", &nop, out);
}

int32_t MonitorController2::pause() { return callForRemoteErrors("pause"); }

int32_t MonitorController2::resume() { return callForRemoteErrors("resume"); }

int32_t MonitorController2::getNumberOfCycleItems() {
  return callForInt("getNumberOfCycleItems", nullptr, "iNumberOfCycleItems", 0);
}

int32_t MonitorController2::switchToSource(int32_t index, bool blocking) {
  JVariant sourceIndex = JVariant::fromInt32("iSourceIndex", index);
  // The chain is built from its end: bBlocking is the head and points to iSourceIndex, so the
  // index must be declared first and live until the call is over.
  const JVariant blockingValue = JVariant::fromBool("bBlocking", blocking, &sourceIndex);
  return callForInt("switchToSource", &blockingValue, "iConnectionStatus", kRemoteError);
}

int32_t MonitorController2::switchToPreviousSource(bool blocking) {
  const JVariant blockingValue = JVariant::fromBool("bBlocking", blocking);
  return callForInt("switchToPreviousSource", &blockingValue, "iConnectionStatus", kRemoteError);
}

int32_t MonitorController2::switchToNextSource(bool blocking) {
  const JVariant blockingValue = JVariant::fromBool("bBlocking", blocking);
  return callForInt("switchToNextSource", &blockingValue, "iConnectionStatus", kRemoteError);
}

int32_t MonitorController2::getCycleItemInfo(int32_t index, char*& out) {
  const JVariant sourceIndex = JVariant::fromInt32("iSourceIndex", index);
  return callForText("getCycleItemInfo", &sourceIndex, out);
}

int32_t MonitorController2::clearSourceOsdAtIndex(int32_t index, bool mainSource) {
  JVariant sourceIndex = JVariant::fromInt32("iSourceIndex", index);
  const JVariant main = JVariant::fromBool("bMainSource", mainSource, &sourceIndex);
  // An answer without iError counts as kFailed, so success needs the service to send that field.
  return callForInt("clearSourceOSDAtIndex", &main, "iError", kFailed);
}
