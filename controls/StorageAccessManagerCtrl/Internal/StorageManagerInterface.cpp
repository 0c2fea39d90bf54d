/*
 * Turns each storage manager operation into one named request: its parameters become a chain of
 * JVariant objects, which call sends through the client before handing back the answer. A chain is
 * built from its last parameter to its first, because each JVariant takes the address of the one
 * that follows it; the variable built last is the head given to call. The links are locals of the
 * operation, so they live until the answer has arrived. Apart from createArchiveServer, no
 * operation looks inside the answer; remoteError and readObject do that as separate steps on an
 * answer already received.
 */
#include "controls/StorageAccessManagerCtrl/Internal/StorageManagerInterface.h"

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace {

// Sends the raw count of a JTime under `name`. `next` is the parameter that follows this one in
// the request and has to outlive the call that sends the chain.
JVariant timeParameter(const char* name, const JTime& time, JVariant* next) {
  return JVariant::fromInt64(name, static_cast<int64_t>(time.value), next);
}

// The "Fps, SourceName" end of most requests.
struct SourceTail {
  // Fps precedes SourceName in the request because rate is linked to source. An operation links
  // its own parameters in front of rate.
  SourceTail(int32_t fps, const std::string& sourceName)
      : source(JVariant::fromString("SourceName", sourceName)), rate(JVariant::fromInt32("Fps", fps, &source)) {}
  // Copying is barred because rate refers to the source inside the same object; the rate of a copy
  // would still lead to the source of the original, which may already be gone.
  SourceTail(const SourceTail&) = delete;
  SourceTail& operator=(const SourceTail&) = delete;

  // Declared before rate so that it is constructed by the time rate is linked to it.
  JVariant source;
  JVariant rate;  // the head of the tail
};

}  // namespace

// The one place where requests leave this class. The answer is owned from the moment it returns,
// and an error pointer thrown by the client passes through to the operation's caller. A null chain
// sends the function without parameters.
StorageManagerInterface::Answer StorageManagerInterface::call(const char* function, const JVariant* chain) {
  return Answer(client.callVariants(function, chain, timeoutMs));
}

// The query object writes its own members, so the chain comes from the serialisation instead of
// hand-linked variables. The serialisation stays in scope until call has returned.
StorageManagerInterface::Answer StorageManagerInterface::dbQuery(const JRPCObject& query) {
  JRPCSerialisation serialisation;
  serialisation.writeObject("StorageQuery", query);
  return call("rpc_dbQuery", serialisation.linkVar());
}

StorageManagerInterface::Answer StorageManagerInterface::getAlarmNames() { return call("rpc_getAlarmNames", nullptr); }

StorageManagerInterface::Answer StorageManagerInterface::getSourceMap() { return call("rpc_getSourceMap", nullptr); }

StorageManagerInterface::Answer StorageManagerInterface::getProtectedLog(int32_t fps, const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  return call("rpc_getProtectedLog", &tail.rate);
}

StorageManagerInterface::Answer StorageManagerInterface::getAlarmLog(int32_t fps, const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  return call("rpc_getAlarmLog", &tail.rate);
}

// The head is text, and the links run text, validTo, validFrom, end, start, tail.rate,
// tail.source. The four times share one type and each end precedes its start in the signature, so
// swapped arguments compile and send the wrong interval.
StorageManagerInterface::Answer StorageManagerInterface::protect(const std::string& details, const JTime& validEnd,
                                                                 const JTime& validStart, const JTime& protectedEnd,
                                                                 const JTime& protectedStart, int32_t fps,
                                                                 const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant start = timeParameter("TsProtectedStart", protectedStart, &tail.rate);
  JVariant end = timeParameter("TsProtectedEnd", protectedEnd, &start);
  JVariant validFrom = timeParameter("TsValidStart", validStart, &end);
  JVariant validTo = timeParameter("TsValidEnd", validEnd, &validFrom);
  JVariant text = JVariant::fromString("Details", details, &validTo);
  return call("rpc_protect", &text);
}

// Names the interval with the same two members as protect, but sends no validity period and no
// details.
StorageManagerInterface::Answer StorageManagerInterface::unprotect(const JTime& protectedEnd,
                                                                   const JTime& protectedStart, int32_t fps,
                                                                   const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant start = timeParameter("TsProtectedStart", protectedStart, &tail.rate);
  JVariant end = timeParameter("TsProtectedEnd", protectedEnd, &start);
  return call("rpc_unprotect", &end);
}

// Three times travel here: the incident itself and the interval around it. Nothing on this side
// checks that the incident lies between start and end.
StorageManagerInterface::Answer StorageManagerInterface::alarm(const JTime& alarmEnd, const JTime& alarmStart,
                                                               const JTime& incident, const std::string& alarmName,
                                                               int32_t fps, const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant name = JVariant::fromString("AlarmName", alarmName, &tail.rate);
  JVariant at = timeParameter("TsAlarmIncident", incident, &name);
  JVariant start = timeParameter("TsAlarmStart", alarmStart, &at);
  JVariant end = timeParameter("TsAlarmEnd", alarmEnd, &start);
  return call("rpc_alarm", &end);
}

// Identifies the alarm by name and interval; the incident time is left out, whereas
// removeAlarmByDate sends that time and no interval.
StorageManagerInterface::Answer StorageManagerInterface::removeAlarmByInterval(const JTime& alarmEnd,
                                                                               const JTime& alarmStart,
                                                                               const std::string& alarmName,
                                                                               int32_t fps,
                                                                               const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant name = JVariant::fromString("AlarmName", alarmName, &tail.rate);
  JVariant start = timeParameter("TsAlarmStart", alarmStart, &name);
  JVariant end = timeParameter("TsAlarmEnd", alarmEnd, &start);
  return call("rpc_removeAlarmByInterval", &end);
}

StorageManagerInterface::Answer StorageManagerInterface::removeAlarmByDate(const JTime& incident,
                                                                           const std::string& alarmName, int32_t fps,
                                                                           const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant name = JVariant::fromString("AlarmName", alarmName, &tail.rate);
  JVariant at = timeParameter("TsAlarmIncident", incident, &name);
  return call("rpc_removeAlarmByDate", &at);
}

// The bounds go out unchecked, so an end before its start is left for the server to judge.
StorageManagerInterface::Answer StorageManagerInterface::erase(const JTime& eraseEnd, const JTime& eraseStart,
                                                               int32_t fps, const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant start = timeParameter("TsEraseStart", eraseStart, &tail.rate);
  JVariant end = timeParameter("TsEraseEnd", eraseEnd, &start);
  return call("rpc_erase", &end);
}

// SourceTail does not fit here: there is no Fps, and SourceName stands in the middle of the chain.
// The start date goes as a string and not through timeParameter, so its format is not checked on
// this side.
StorageManagerInterface::Answer StorageManagerInterface::addFile(const std::string& startDate,
                                                                 const std::string& alarmName,
                                                                 const std::string& sourceName,
                                                                 const std::string& diskSpaceName,
                                                                 const std::string& fileName) {
  JVariant file = JVariant::fromString("FileName", fileName);
  JVariant disk = JVariant::fromString("DiskSpaceName", diskSpaceName, &file);
  JVariant source = JVariant::fromString("SourceName", sourceName, &disk);
  JVariant name = JVariant::fromString("AlarmName", alarmName, &source);
  JVariant start = JVariant::fromString("StartDate", startDate, &name);
  return call("rpc_addFile", &start);
}

// The path is only forwarded as text; nothing is opened or created on this computer.
StorageManagerInterface::Answer StorageManagerInterface::localCopy(const std::string& backupPath,
                                                                   const JTime& backupEnd, const JTime& backupStart,
                                                                   int32_t fps, const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant start = timeParameter("TsBackupStartDate", backupStart, &tail.rate);
  JVariant end = timeParameter("TsBackupEndDate", backupEnd, &start);
  JVariant path = JVariant::fromString("BackupPath", backupPath, &end);
  return call("rpc_localCopy", &path);
}

// An fps of 0 is sent like any other value. The caller has to remember which fps it asked for,
// since that decides which binary member the answer holds.
StorageManagerInterface::Answer StorageManagerInterface::getVideoSoundInfo(int32_t fps, const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  return call("rpc_getVideoSoundInfo", &tail.rate);
}

// Takes a port where localCopy takes a path. The server connects to it after answering, so the
// caller needs the port listening before this request goes out.
StorageManagerInterface::Answer StorageManagerInterface::remoteCopy(int32_t backupPort, const JTime& backupEnd,
                                                                    const JTime& backupStart, int32_t fps,
                                                                    const std::string& sourceName) {
  SourceTail tail(fps, sourceName);
  JVariant start = timeParameter("TsBackupStartDate", backupStart, &tail.rate);
  JVariant end = timeParameter("TsBackupEndDate", backupEnd, &start);
  JVariant port = JVariant::fromInt32("BackupPort", backupPort, &end);
  return call("rpc_remoteCopy", &port);
}

// The archive server requests spell their members "sourceName" and "fps", unlike the "SourceName"
// and "Fps" of SourceTail, so the tail cannot be reused. The order is also reversed, with the
// source first.
int32_t StorageManagerInterface::createArchiveServer(const std::string& sourceName, int32_t fps) {
  JVariant rate = JVariant::fromInt32("fps", fps);
  JVariant source = JVariant::fromString("sourceName", sourceName, &rate);
  const Answer answer = call("rpc_createArchiveServer", &source);
  int32_t result = 0;
  // The last argument makes "result" mandatory, so the initial 0 is never returned in place of a
  // missing port.
  answer->getInt32("result", result, true);
  return result;
}

// The port tells apart archive servers opened for the same source and rate. Only the answer is
// dropped, as the temporary returned by call is freed at once; errors thrown by call still reach
// the caller.
void StorageManagerInterface::closeArchiveServer(const std::string& sourceName, int32_t fps, int32_t port) {
  JVariant archivePort = JVariant::fromInt32("port", port);
  JVariant rate = JVariant::fromInt32("fps", fps, &archivePort);
  JVariant source = JVariant::fromString("sourceName", sourceName, &rate);
  call("rpc_closeArchiveServer", &source);
}

StorageManagerInterface::Answer StorageManagerInterface::clearArchiveServers() {
  return call("rpc_clearArchiveServers", nullptr);
}

// Sends fps before sourceName, the opposite of createArchiveServer, and no port.
StorageManagerInterface::Answer StorageManagerInterface::deleteArchiveServer(int32_t fps,
                                                                             const std::string& sourceName) {
  JVariant source = JVariant::fromString("sourceName", sourceName);
  JVariant rate = JVariant::fromInt32("fps", fps, &source);
  return call("rpc_deleteArchiveServer", &rate);
}

// The last argument makes "Error" optional, so an ordinary answer without it gives false and
// raises nothing.
bool StorageManagerInterface::remoteError(const JParams& answer, std::string& text) {
  try {
    return answer.getStdString("Error", text, false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}

// False covers both an absent member and a damaged one. The object reads its members one after
// another, so after false it may be partly filled and its content should not be used.
bool StorageManagerInterface::readObject(JParams& answer, const char* member, JRPCObject& object) {
  JRPCDeserialisation deserialisation(&answer, false);
  try {
    return deserialisation.readObject(member, object, false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}
