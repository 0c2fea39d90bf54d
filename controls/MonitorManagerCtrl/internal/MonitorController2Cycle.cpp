// MonitorController2Cycle.cpp - the custom cycle: its mode, the pending sources of one item, and
// the commit of that item.
#include "controls/MonitorManagerCtrl/internal/MonitorController2.h"

#include <cstring>
#include <string>

#include "kvapi/kvstream/network/ServerController.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TextCase.h"
#include "kvapi/kvutils/core/VideoFormatCode.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

namespace {

// This is both the lower limit and the value put in its place, so displayTimeOf gives 1000 for 0,
// 999 and 1000 alike, and 1001 for 1001.
constexpr uint32_t kMinimumDisplayMs = 1000;
constexpr const char* kFormatPrefix = "VIDEO_FORMAT_";

// `name` is in lower case.
bool sameIgnoringCase(const char* text, const char* name) { return text && toLowerString(text) == name; }

// A main source's display time: 0 to 999 ms show for a second; -1 (no limit) and the rest as given.
uint32_t displayTimeOf(int32_t timeAlive) {
  // A negative time skips the raise and is cast to unsigned, so -1 arrives as 4294967295, the
  // largest 32-bit value.
  return timeAlive >= 0 && timeAlive < static_cast<int32_t>(kMinimumDisplayMs) ? kMinimumDisplayMs
                                                                               : static_cast<uint32_t>(timeAlive);
}

// The protocol code of the backup and dynamic-OSD sources' names; -1 for another name.
int32_t secondaryProtocolOf(const char* name) {
  // sameIgnoringCase rejects a null text, so a null name falls through to -1 as an unknown name
  // does.
  if (sameIgnoringCase(name, "udp")) return 1;
  if (sameIgnoringCase(name, "ipm")) return 4;
  if (sameIgnoringCase(name, "svc") || sameIgnoringCase(name, "svu")) return 2;
  return -1;
}

// Protocol -1 means "not known": setProto is then skipped and the description keeps the protocol
// it was constructed with, while host, port and time-out are still set.
SharedCam::CameraDesc networkDesc(int32_t protocol, const char* host, int32_t port, int32_t timeOut) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kNetwork);
  if (protocol != -1) desc.setProto(protocol);
  desc.setHost(host);
  desc.setPort(port);
  desc.setTimeout(timeOut);
  return desc;
}

// Throws "invalid video format" for a format of neither line count.
SharedCam::CameraDesc boardDesc(int32_t card, int32_t format) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kLocal);
  desc.setBoard(card);
  desc.setVideoFormat(format);
  return desc;
}

SharedCam::CameraDesc fileDesc(const char* fileName) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kFile);
  desc.setFileName(fileName);
  return desc;
}

// A value found in the table counts as a code, so addHardSource treats a number as a board index
// only when it equals no code.
bool isFormatCode(int32_t value) {
  for (const VideoFormatName& format : kVideoFormatNames)
    if (format.code == value) return true;
  return false;
}

bool startsWith(const char* text, const std::string& prefix) {
  return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// Closes the item being collected. The three sources are cleared even when no main source is set,
// so a backup or dynamic OSD must be set after its main source, or the next add discards it.
// Example: file A, backup id 7, file B, end gives two items, A with backup 7 and B with an empty
// backup.
void MonitorController2::commit(bool withDynamicOsd) {
  if (!pendingMain.isEmpty())
    customCycle.addItem(pendingMain, pendingBackup, withDynamicOsd ? pendingDynamicOsd : KVMMSource());
  pendingMain.clear();
  pendingBackup.clear();
  pendingDynamicOsd.clear();
}

int32_t MonitorController2::beginCustomCycle(const char* mode, bool noAutoSwitch) {
  // Sequential is the starting value, so a null or unknown mode keeps it.
  int32_t code = KVMMCycle::kSequential;
  if (sameIgnoringCase(mode, "persistent")) code = KVMMCycle::kPersistent;
  if (sameIgnoringCase(mode, "overlap")) code = KVMMCycle::kOverlap;
  // The cycle gets its name, priority and remaining time from noCycle(); the mode and the
  // switching flag are the caller's.
  const KVMMCycle& none = KVMMCycle::noCycle();
  customCycle = KVMMCycle::fromMode(code, none.getName(), none.getPriority(), none.getRemainingMs(), noAutoSwitch);
  // Clearing here instead of calling commit keeps an unfinished item of the previous cycle out of
  // the new one.
  pendingMain.clear();
  pendingBackup.clear();
  pendingDynamicOsd.clear();
  return 0;
}

int32_t MonitorController2::endCustomCycle() {
  // The last item has no following main source to commit it, so without this call loadCustomCycle
  // would send the cycle without it. A second call adds nothing, because commit has emptied the
  // pending main source.
  commit(true);
  return 0;
}

int32_t MonitorController2::addSourceId(int32_t id, int32_t timeAlive, int32_t switchingTime) {
  // The flag concerns the item that this call closes, not the one that it starts.
  commit(false);
  pendingMain.setFromId(id, displayTimeOf(timeAlive), static_cast<uint32_t>(switchingTime), 0);
  return 0;
}

int32_t MonitorController2::addNetworkSource(const char* protocol, const char* host, int32_t port, int32_t timeOut,
                                             int32_t timeAlive, int32_t switchingTime) {
  commit(true);
  pendingMain.setFromDesc(networkDesc(ServerController::protocolFromName(protocol), host, port, timeOut),
                          displayTimeOf(timeAlive), static_cast<uint32_t>(switchingTime), 0);
  return 0;
}

int32_t MonitorController2::addHardSource(int32_t card, int32_t format, int32_t timeAlive, int32_t switchingTime) {
  // The commit stands outside the try block, so the previous item is in the cycle even when the
  // new format is refused. Backups and texts given after a refusal do not reach that earlier item.
  commit(true);
  try {
    const int32_t code = isFormatCode(format) ? format : mapVideoFormatCode(format);
    // boardDesc runs before setFromDesc is entered, so a rejected format leaves the pending main
    // source as commit left it, empty.
    pendingMain.setFromDesc(boardDesc(card, code), displayTimeOf(timeAlive), static_cast<uint32_t>(switchingTime), 0);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return kFailed;
  }
  return 0;
}

int32_t MonitorController2::addHardSourceByName(int32_t card, const char* format, int32_t timeAlive,
                                                int32_t switchingTime) {
  int32_t code = -1;
  // These three names match in lower case only; "PAL" goes on to videoFormatFromName, which is
  // also case-sensitive.
  if (format && std::strcmp(format, "pal") == 0)
    code = PAL_BGHI;
  else if (format && std::strcmp(format, "ntsc") == 0)
    code = NTSC_M;
  else if (format && std::strcmp(format, "secam") == 0)
    code = SECAM_L;
  else
    code = videoFormatFromName(format);
  // An unknown name returns before addHardSource can commit, so the previous item stays open and
  // can still take a backup or texts.
  if (code == -1) return kFailed;
  return addHardSource(card, code, timeAlive, switchingTime);
}

int32_t MonitorController2::addFileSource(const char* fileName, int32_t timeAlive, int32_t switchingTime) {
  commit(true);
  pendingMain.setFromDesc(fileDesc(fileName), displayTimeOf(timeAlive), static_cast<uint32_t>(switchingTime), 0);
  return 0;
}

int32_t MonitorController2::setBackupSourceId(int32_t id) {
  // Replaces any backup already pending; it joins the cycle with the current main source at the
  // next commit.
  pendingBackup.setFromId(id, KVMMSource::kNoLimit, 0, 0);
  return 0;
}

int32_t MonitorController2::setNetworkBackupSource(const char* protocol, const char* host, int32_t port,
                                                   int32_t timeOut, int32_t, int32_t) {
  pendingBackup.setFromDesc(networkDesc(secondaryProtocolOf(protocol), host, port, timeOut), KVMMSource::kNoLimit, 0,
                            0);
  return 0;
}

int32_t MonitorController2::setHardBackupSource(int32_t card, int32_t format, int32_t, int32_t) {
  try {
    // The description is built before setFromDesc is called, so a throw leaves an earlier backup
    // in place.
    pendingBackup.setFromDesc(boardDesc(card, format), KVMMSource::kNoLimit, 0, 0);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return kFailed;
  }
  return 0;
}

int32_t MonitorController2::setHardBackupSourceByName(int32_t card, const char* format, int32_t timeAlive,
                                                      int32_t switchingTime) {
  const int32_t code = videoFormatFromName(format);
  if (code == -1) return kFailed;
  return setHardBackupSource(card, code, timeAlive, switchingTime);
}

int32_t MonitorController2::setFileBackupSource(const char* fileName, int32_t, int32_t) {
  pendingBackup.setFromDesc(fileDesc(fileName), KVMMSource::kNoLimit, 0, 0);
  return 0;
}

int32_t MonitorController2::setDynamicOsd(const char* protocol, const char* host, int32_t port, int32_t timeOut,
                                          int32_t, int32_t, int32_t priorityThreshold) {
  // The last argument carries the priority threshold; the main and backup sources pass 0 there. If
  // the next main source comes through addSourceId, this source is dropped at that commit.
  pendingDynamicOsd.setFromDesc(networkDesc(secondaryProtocolOf(protocol), host, port, timeOut), KVMMSource::kNoLimit,
                                0, priorityThreshold);
  return 0;
}

int32_t MonitorController2::videoFormatFromName(const char* name) {
  if (!name) return -1;
  // The first match wins, so where one table name begins another, their order in the table
  // decides. Text after the matched name is ignored.
  for (const VideoFormatName& format : kVideoFormatNames)
    if (startsWith(name, kFormatPrefix + std::string(format.name)) || startsWith(name, format.name)) return format.code;
  return -1;
}
