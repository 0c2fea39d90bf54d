// KVMMAdminController.cpp - the service's life, its table, and the requests that post a cycle,
// an on-screen text or a cycle command.
#include "surveillance/KVService/KVMonitorManager/KVMMAdminController.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"

namespace {

// Turns the requests of administration clients into scheduler messages for one monitor. A handler
// builds a cycle or on-screen text from the request, gives up silently if it cannot be read, and
// otherwise posts it, so a normal answer does not mean that the scheduler has acted. Pause and
// resume differ: they first count the items under the scheduler lock and answer with an error
// entry when there are none.
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

// For message types that need no data of their own: the constructor still wants a cycle, so the
// empty custom one fills the place.
void post(KVMMChannelManager& monitor, int32_t type) {
  monitor.postMessage(new SchedulerMessage(type, KVMMCycle::noCycle(), 0));
}

}  // namespace

KVMMAdminController::KVMMAdminController(KVMMChannelManager* monitor, int32_t port, uint32_t* traceMask,
                                         const char* serviceName)
    : JRPCService(port, false, traceMask, serviceName), monitor(monitor) {
  // The table has to be set before start(), because a client may send a request as soon as the
  // service runs. Called from a constructor, declareMethods resolves to this class's version, not
  // to an override further down.
  declareMethods();
  start();
}

// Shutting down here, and not only in a base class, lets running handlers finish while this
// object's members, such as `monitor`, still exist.
KVMMAdminController::~KVMMAdminController() { shutdown(); }

void KVMMAdminController::declareMethods() {
  using C = KVMMAdminController;
  static constexpr HandlerRow kRows[] = {method<&C::loadCycle>("loadCycle"),
                                         method<&C::saveCycle>("saveCycle"),
                                         method<&C::addSource>("addSource"),
                                         method<&C::resetCard>("resetCard"),
                                         method<&C::setOsd>("setOsd"),
                                         method<&C::setOsdFormat>("setOsdFormat"),
                                         method<&C::pause>("pause"),
                                         method<&C::resume>("resume"),
                                         method<&C::getStat>("getStat"),
                                         method<&C::getNumberOfCycleItems>("getNumberOfCycleItems"),
                                         method<&C::switchToSource>("switchToSource"),
                                         method<&C::switchToPreviousSource>("switchToPreviousSource"),
                                         method<&C::switchToNextSource>("switchToNextSource"),
                                         method<&C::getCycleItemInfo>("getCycleItemInfo"),
                                         method<&C::clearSourceOSDAtIndex>("clearSourceOSDAtIndex"),
                                         method<&C::addSourceOSDAtIndex>("addSourceOSDAtIndex"),
                                         {}};
  setMethods(kRows);
}

void KVMMAdminController::onConnectionHook(JSocket&) {
  // The new client is already counted, so 1 means it is alone; a second client makes it 2 and
  // leaves the output as it is.
  if (connectionCount() == 1 && monitor->restoreDefault()) post(*monitor, SchedulerMessage::RESTORE_DEFAULT);
}

void KVMMAdminController::loadCycle(const JParams& request, JParams&) {
  KVMMCycle cycle(KVMMCycle::noCycle());
  if (!cycle.load(request, -1)) return;
  if (sameTextIgnoringCase(cycle.getName(), "default")) {
    // Guards the copying of the manager's cycle; the lock is released at the end of this block,
    // before the message is posted.
    JAutoLock guard(monitor->schedulerLock());
    cycle.assign(monitor->defaultCycle());
  }
  // This check and the priority rule come after the substitution, so they cover the default cycle
  // too: an empty one is dropped, and one with priority 0 is posted with 1.
  if (cycle.isNoCycle()) return;
  if (cycle.getPriority() == 0) cycle.setPriority(1);
  monitor->postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, cycle, 0));
}

void KVMMAdminController::saveCycle(const JParams& request, JParams&) {
  std::string name;
  // The name is optional to the parser, so its absence raises no error: the request ends here with
  // nothing stored or posted.
  if (!request.getStdString("cyclename", name, false)) return;
  if (request.find("default", false) != nullptr) {
    try {
      JSystemRegistryKey key;
      key.open(HKEY_LOCAL_MACHINE, (monitorManagerRoot() + "\\Defaults").c_str(), KEY_ALL_ACCESS, false);
      // Board channel 2 is stored under "Card2". The cast makes the number unsigned, so a channel
      // of -1 would give "Card4294967295".
      key.setString(("Card" + std::to_string(static_cast<uint32_t>(monitor->boardChannelNumber()))).c_str(),
                    name.c_str());
    } catch (JError* error) {
      // A registry failure is only logged: SAVE_CYCLE is still posted below, and the client is not
      // told.
      logCatch(error, __FILE__, __LINE__);
    }
  }
  // The posted cycle is built from the name alone; no items are read from the request.
  monitor->postMessage(
      new SchedulerMessage(SchedulerMessage::SAVE_CYCLE, KVMMCycle(name.c_str(), kNoLimit, kNoLimit, false), 0));
}

void KVMMAdminController::addSource(const JParams& request, JParams&) {
  KVMMCycle cycle(KVMMCycle::noCycle());
  // Unlike loadCycle, this neither replaces the name "default", nor drops an empty cycle, nor
  // raises priority 0.
  if (!cycle.load(request, -1)) return;
  monitor->postMessage(new SchedulerMessage(SchedulerMessage::ADD_SOURCE, cycle, 0));
}

void KVMMAdminController::resetCard(const JParams&, JParams&) { post(*monitor, SchedulerMessage::RESET_CARD); }

void KVMMAdminController::setOsd(const JParams& request, JParams&) {
  KVMMOsd osd(KVMMOsd::emptyOsd());
  // load fills the empty item from the request; when it fails, nothing is posted and the answer
  // stays untouched. setOsdFormat does the same with its own message type.
  if (osd.load(request, -1)) monitor->postMessage(new SchedulerMessage(SchedulerMessage::SET_OSD, osd));
}

void KVMMAdminController::setOsdFormat(const JParams& request, JParams&) {
  KVMMOsd osd(KVMMOsd::emptyOsd());
  if (osd.load(request, -1)) monitor->postMessage(new SchedulerMessage(SchedulerMessage::SET_OSD_FORMAT, osd));
}

void KVMMAdminController::pause(const JParams&, JParams& answer) {
  postToCycle(SchedulerMessage::PAUSE_CYCLE, "pause", "Pause called on cycle without sources for ", answer);
}

void KVMMAdminController::resume(const JParams&, JParams& answer) {
  postToCycle(SchedulerMessage::RESUME_CYCLE, "resume", "Resume called on cycle without sources for ", answer);
}

void KVMMAdminController::postToCycle(int32_t type, const char* operation, const char* messageStart, JParams& answer) {
  size_t items = 0;
  {
    // Covers the count only. The lock is free again before the error is answered or the message is
    // posted.
    JAutoLock guard(monitor->schedulerLock());
    items = monitor->itemCount();
  }
  if (items == 0)
    answerEmptyCycle(operation, messageStart, answer);
  else
    post(*monitor, type);
}

void KVMMAdminController::answerEmptyCycle(const char* operation, const char* messageStart, JParams& answer) {
  JRPCRemoteError errors(&answer);
  // The entry goes into `answer` through the pointer given above. The monitor's name is appended
  // directly, so messageStart has to end with a space.
  errors.addError(-1, "EMPTY_CYCLE", (std::string(messageStart) + monitor->channelName()).c_str());
  char text[512];
  std::snprintf(text, sizeof text, "%s: KVMMAdminController::%s: Called on empty cycle\n",
                JTraceableObject::getName().c_str(), operation);
  logLine(9, text, __FILE__, __LINE__);
}

// A non-null `number` selects the integer read and `flag` is ignored; with a null `number`, `flag`
// must be valid. Only a missing parameter is caught and turned into false; other errors, such as a
// wrong type, pass through to the service.
bool KVMMAdminController::readRequired(const JParams& request, const char* name, int32_t* number, bool* flag) {
  try {
    return number != nullptr ? request.getInt32(name, *number, true) : request.getBool(name, *flag, true);
  } catch (JRPCMissingParameterError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  logLine(11, ("Missing " + std::string(name) + " in serialized param\n").c_str(), __FILE__, __LINE__);
  return false;
}

// Takes the caller's file and line, so that the log names the place that reported and not this
// helper.
void KVMMAdminController::logLine(int level, const char* text, const char* file, int line) const {
  log(level, text, file, line, typeNameOf(*this).c_str(), this);
}
