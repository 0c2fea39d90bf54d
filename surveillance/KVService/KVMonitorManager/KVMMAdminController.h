// KVMMAdminController.h - the administration service of one monitor: the RPC requests that
// clients send to a channel manager's TCP port.
//
// Each request becomes a scheduler message posted to the channel manager (postMessage, with its
// overflow rule: a dropped message gives the client no sign), or is answered from the manager's
// current cycle under its scheduler lock. The service never drives the output itself.
//
// Requests (all answered "OK" with the parameters below; only a JError that escapes a handler,
// such as a value of the wrong type, gives "FAILED"):
//   loadCycle (a cycle) -> LOAD_CYCLE, nothing for the empty custom cycle or an unreadable one;
//     "default" (any case) stands for the manager's default cycle; priority 0 becomes 1.
//   saveCycle (cyclename, default) -> with default present (any value) HKLM "<root>\Defaults"
//     "Card<n>" = the name (n: the board channel); then SAVE_CYCLE; nothing without cyclename.
//   addSource (a cycle) -> ADD_SOURCE.  resetCard -> RESET_CARD.
//   setOsd / setOsdFormat (an OSD item) -> SET_OSD / SET_OSD_FORMAT.
//   pause / resume -> PAUSE_CYCLE / RESUME_CYCLE, or an "EMPTY_CYCLE" error entry (id -1)
//     without a cycle.
//   getStat -> "cycle" ("none" without a cycle), "default", "sources", "current" and the main
//     source of every item: type<i>, then driver/board/connector, host/proto/port or filename.
//   getNumberOfCycleItems -> iNumberOfCycleItems.
//   switchToSource (iSourceIndex, bBlocking), switchToPreviousSource / switchToNextSource
//     (bBlocking) -> iConnectionStatus: -1 for a negative index or a missing parameter; else
//     SWITCH_SOURCE unless the item is current and connected, and with bBlocking the item's
//     short status once the scheduler has one (1 main up, 2 backup up, 0 neither; 1 at once for
//     the connected current item); without bBlocking 0. When the full queue drops the
//     SWITCH_SOURCE, the item is left as it was and a blocking request answers 0 at once.
//   getCycleItemInfo (iSourceIndex, < 0 the current item) -> the item's keys (KVMMCycle.h).
//   clearSourceOSDAtIndex / addSourceOSDAtIndex (iSourceIndex, bMainSource[, an OSD item]) ->
//     CLEAR_SOURCE_OSD / ADD_SOURCE_OSD at priority 1, iError 0 (-1 for a missing parameter or
//     an unreadable item).
// A missing required parameter is logged ("Exception CATCH", then "Missing <name> in serialized
// param" at level 11).
//
// Connections: when a client connects while no other is connected and the manager's
// restore-default flag is set, RESTORE_DEFAULT is posted (onConnectionHook).
//
// Thread safety: handlers run on the connection threads, one per client, concurrently with the
// scheduler thread; they keep no state of their own. The manager outlives the service.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCService.h"

class JParams;
class KVMMChannelManager;

class KVMMAdminController : public JRPCService {
 public:
  // Listens on `port` of every interface and takes requests for `monitor` (not owned) once the
  // table is set. Raises the socket's errors (a port in use).
  KVMMAdminController(KVMMChannelManager* monitor, int32_t port, uint32_t* traceMask, const char* serviceName);
  // Shuts the service down: the running handlers finish first.
  ~KVMMAdminController() override;

  void loadCycle(const JParams& request, JParams& answer);
  void saveCycle(const JParams& request, JParams& answer);
  void addSource(const JParams& request, JParams& answer);
  void resetCard(const JParams& request, JParams& answer);
  void setOsd(const JParams& request, JParams& answer);
  void setOsdFormat(const JParams& request, JParams& answer);
  void pause(const JParams& request, JParams& answer);
  void resume(const JParams& request, JParams& answer);
  void getStat(const JParams& request, JParams& answer);
  void getNumberOfCycleItems(const JParams& request, JParams& answer);
  void switchToSource(const JParams& request, JParams& answer);
  void switchToPreviousSource(const JParams& request, JParams& answer);
  void switchToNextSource(const JParams& request, JParams& answer);
  void getCycleItemInfo(const JParams& request, JParams& answer);
  void clearSourceOSDAtIndex(const JParams& request, JParams& answer);
  void addSourceOSDAtIndex(const JParams& request, JParams& answer);

 protected:
  void declareMethods() override;
  // On the accept thread, with the connection list locked: with exactly one connection listed
  // and the restore-default flag set, posts RESTORE_DEFAULT with the empty cycle.
  void onConnectionHook(JSocket& client) override;

 private:
  // The switch step for `index`. REQUIRES: the scheduler lock, which it releases.
  void switchAndAnswer(int32_t index, bool blocking, JParams& answer);
  // Posts `type` when the current cycle has items, else answers EMPTY_CYCLE (pause, resume).
  void postToCycle(int32_t type, const char* operation, const char* messageStart, JParams& answer);
  // The switch step on the index that `neighbour` gives (the item before or after the current).
  void switchBeside(const JParams& request, int32_t (KVMMChannelManager::*neighbour)() const, JParams& answer);
  // The EMPTY_CYCLE answer and warning of pause and resume (`operation`).
  void answerEmptyCycle(const char* operation, const char* messageStart, JParams& answer);
  // The required integer (`number`) or boolean (`flag`) `name`: false, the error and "Missing
  // <name> in serialized param" logged, when it is missing.
  bool readRequired(const JParams& request, const char* name, int32_t* number, bool* flag);
  void logLine(int level, const char* text, const char* file, int line) const;

  KVMMChannelManager* monitor;
};
