// MonitorController2.h - the RPC client of one monitor-wall output's administration service, and
// the custom cycle that it assembles before sending it whole.
//
// Remote operations (MonitorController2.cpp) each send one request: -2 when the link state is
// not 2 at the start (nothing sent), -1 when the call raised an error (logged "Exception CATCH",
// or "Exception REPORT" for loadCycleByName, loadCustomCycle, saveCycle and resetCard), else the
// operation's own result. sendLoadCycle and sendOsd log and drop every failure.
//
// The custom cycle (MonitorController2Cycle.cpp): the pending main, backup and dynamic-OSD
// sources collect one item; adding the next main source or ending the cycle commits it to
// customCycle when pendingMain is not empty, and clears the three pending sources. A main
// source's time alive of 0 to 999 ms becomes 1000 ms; backups and dynamic OSDs show without limit.
// On-screen texts (MonitorController2Osd.cpp) go to the pending main source, or to the output.
//
// Built on host "localhost", port 31337, time-out 2500 ms, blocking off; nothing connects
// before `connect`. The custom cycle survives connects and disconnects.
//
// Thread safety: every operation runs on the control's thread. Each remote call holds the
// controller's lock, and the client serialises calls with its own. The custom-cycle state is not
// locked. Link events reach the owner on the controller's queue thread (JRPCController.h).
#pragma once

#include <cstdint>

#include "controls/MonitorManagerCtrl/internal/MonitorManagerControl2.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"
#include "surveillance/KVService/KVMonitorManager/KVMMSource.h"

class JParams;
class JRPCClient;
class JVariant;

class MonitorController2 : public JRPCController, public MonitorManagerControl2 {
 public:
  static constexpr int32_t kFailed = -1;
  static constexpr int32_t kLinkNotUp = -2;
  static constexpr int32_t kRemoteError = -3;  // also the switch operations' status when none is answered

  // `owner` (not owned, may be null) receives the link events.
  explicit MonitorController2(JRPCNotifyWithContext* owner);

  // -1 without a client; else sends a cycle of that name without items (sendLoadCycle), 0.
  int32_t loadCycleByName(const char* cycleName) override;
  // Modes "SEQUENTIAL" 0, "PERSISTENT" 1, "OVERLAP" 2 in any case, other texts 0; the cycle and
  // the pending sources start empty, without a commit.
  int32_t beginCustomCycle(const char* mode, bool noAutoSwitch) override;
  // Protocols "udp" 1, "svc" 2, "pvc" 3, "ipm" 4 in any case, other names -1.
  int32_t addNetworkSource(const char* protocol, const char* host, int32_t port, int32_t timeOut, int32_t timeAlive,
                           int32_t switchingTime) override;
  // "pal" 4614, "ntsc" 8448, "secam" 4876, else videoFormatFromName; -1 (nothing done) for an
  // unknown name, else addHardSource's result.
  int32_t addHardSourceByName(int32_t card, const char* format, int32_t timeAlive, int32_t switchingTime) override;
  int32_t addFileSource(const char* fileName, int32_t timeAlive, int32_t switchingTime) override;
  // Protocols "udp" 1, "ipm" 4, "svc" and "svu" 2 in any case; another name leaves the
  // description's protocol unset. The time arguments are not used.
  int32_t setNetworkBackupSource(const char* protocol, const char* host, int32_t port, int32_t timeOut,
                                 int32_t timeAlive, int32_t switchingTime) override;
  // videoFormatFromName only; -1 for an unknown name.
  int32_t setHardBackupSourceByName(int32_t card, const char* format, int32_t timeAlive,
                                    int32_t switchingTime) override;
  int32_t setFileBackupSource(const char* fileName, int32_t timeAlive, int32_t switchingTime) override;
  // The on-screen text operations do nothing and give 0 without a pending main source or text.
  int32_t addSourceOsd3(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor,
                        int32_t textSize) override;
  int32_t addSourceOsdEx(int32_t x, int32_t y, const char* text, int32_t textColor, int32_t flags,
                         int32_t textSize) override;
  int32_t addSourceOsd(const char* text, bool alert, int32_t textSize) override;
  int32_t endCustomCycle() override;
  // 0 without items (nothing sent); -2 unless the link is up; else sendLoadCycle(customCycle), 0.
  // Neither commits the pending item nor empties the cycle.
  int32_t loadCustomCycle() override;
  // Sends cyclename, and default=1 when `asDefault`; 0 also when the link went down before the
  // send (nothing sent).
  int32_t saveCycle(const char* cycleName, bool asDefault) override;
  int32_t resetCard() override;
  int32_t getStat(char*& out) override;
  // -3 when the answer lists remote errors.
  int32_t pause() override;
  int32_t resume() override;
  // Sends the item that makeOsd builds, or nothing when it builds none; 0 always.
  int32_t setOsdFormat(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor,
                       int32_t textSize) override;
  // Sends the output's text at the default place and colours ("setOsd"); 0 always.
  int32_t setMonitorOsd(const char* text) override;
  // The description is built as setNetworkBackupSource builds it.
  int32_t setDynamicOsd(const char* protocol, const char* host, int32_t port, int32_t timeOut, int32_t timeAlive,
                        int32_t switchingTime, int32_t priorityThreshold) override;
  int32_t clearSourceOsd() override;

  // Commits like the other main sources but drops the pending dynamic OSD from the item.
  int32_t addSourceId(int32_t id, int32_t timeAlive, int32_t switchingTime);
  // `format`: a video-format code (VideoFormatCode.h) as it is, or a board format index, which
  // mapVideoFormatCode converts. -1 (the pending main source left empty, the refusal logged) when
  // the description rejects the format.
  int32_t addHardSource(int32_t card, int32_t format, int32_t timeAlive, int32_t switchingTime);
  int32_t setBackupSourceId(int32_t id);
  // Stores `format` unconverted; -1 (the pending backup left as it was) when it is rejected.
  int32_t setHardBackupSource(int32_t card, int32_t format, int32_t timeAlive, int32_t switchingTime);
  // The answer's iNumberOfCycleItems, 0 when absent.
  int32_t getNumberOfCycleItems();
  // The answer's iConnectionStatus, -3 when absent.
  int32_t switchToSource(int32_t index, bool blocking);
  int32_t switchToPreviousSource(bool blocking);
  int32_t switchToNextSource(bool blocking);
  int32_t getCycleItemInfo(int32_t index, char*& out);
  // The answer's iError, -1 when absent.
  int32_t clearSourceOsdAtIndex(int32_t index, bool mainSource);
  int32_t addSourceOsdAtIndex(int32_t index, bool mainSource, int32_t x, int32_t y, const WCHAR* text,
                              int32_t textColor, int32_t backColor, int32_t backTransparency, int32_t textSize);

  // An item at x code 0x10000 + x and y code 0x10006 + y, or false (nothing built) unless
  // 0 <= x <= 2 and 0 <= y <= 100. Text colour 5 when `textColor` is 1, else 3; background 6;
  // transparency 50 when `backColor` is 1, else 100.
  static bool makeOsd(int32_t x, int32_t y, const WCHAR* text, int32_t textColor, int32_t backColor, int32_t textSize,
                      KVMMOsd& out);
  // Sends `osd` (index -1) as `method` when the link is up; failures logged; 0 always.
  int32_t sendOsd(const KVMMOsd& osd, const char* method);
  // Sends the cycle (keys without index) as loadCycle when the link is up; failures logged.
  void sendLoadCycle(KVMMCycle& cycle);
  // The code of the first format (VideoFormatCode.h order) whose name, with the prefix
  // "VIDEO_FORMAT_" and then bare, begins `name` (case-sensitive); -1 for none or null.
  static int32_t videoFormatFromName(const char* name);

  const KVMMCycle& getCustomCycle() const { return customCycle; }

 private:
  // Runs `call(client)` under the lock with the link up: -2 when it is not, -1 (the error
  // logged and deleted, through JError::report when `report`) when a JError is raised.
  template <class Call>
  int32_t remote(bool report, Call&& call);
  // Saves `object` (index -1) and sends it as `method`: the result frame of `remote`, -1 also
  // when saving raised an error (logged).
  int32_t sendObject(const char* method, JSerializableObject& object);
  // Sends `chain` as `function`, the answer parsed.
  JParams* callParams(JRPCClient& client, const char* function, const JVariant* chain);
  // The answer's one integer `name`, `absent` when it is missing.
  int32_t callForInt(const char* function, const JVariant* chain, const char* name, int32_t absent);
  int32_t callForText(const char* function, const JVariant* chain, char*& out);
  int32_t callForRemoteErrors(const char* function);

  // Appends the pending item (without its dynamic OSD when `withDynamicOsd` is false) when its
  // main source is set, and clears the three pending sources.
  void commit(bool withDynamicOsd);
  // Adds `osd` to the pending main source; nothing when it is empty.
  int32_t addPendingOsd(const KVMMOsd& osd);

  KVMMCycle customCycle;
  KVMMSource pendingMain;
  KVMMSource pendingBackup;
  KVMMSource pendingDynamicOsd;
};
