// StorageManagerInterface.h - the requests that this side sends to the storage manager, the
// server that keeps the archives, and the reading of its answers.
//
// Each operation writes one request line on `client` with its parameters in the order listed
// beside it and waits for the answer under the interface's time-out. Times travel as JTime
// counts in 64-bit integers. The answer JParams belongs to the caller. An operation that the
// server could not perform answers OK with a string "Error" holding its reason (remoteError).
//
// Errors: those of JRPCClient::callVariants (JRPCConnectionLostError without a connection or
// when the link breaks, JTextError for a "FAILED " answer, JRPCProtocolError for any other
// answer), thrown by pointer; createArchiveServer also raises JRPCMissingParameterError when
// the answer lacks "result".
//
// Thread safety: as the client; the client serialises requests on its connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jtime/JTime.h"

class JRPCClient;
class JRPCObject;

class StorageManagerInterface {
 public:
  using Answer = std::unique_ptr<JParams>;

  StorageManagerInterface(JRPCClient& client, int32_t timeoutMs) : client(client), timeoutMs(timeoutMs) {}

  // rpc_dbQuery: `query` written as the object "StorageQuery"; answer: the object
  // "StorageSearchResultSet".
  Answer dbQuery(const JRPCObject& query);
  // rpc_getAlarmNames, rpc_getSourceMap: no parameters; answer: the object "AlarmNamesSet" or
  // "SourceMap".
  Answer getAlarmNames();
  Answer getSourceMap();
  // rpc_getProtectedLog, rpc_getAlarmLog: Fps, SourceName; answer: the object "ProtectedLog" or
  // "AlarmLog".
  Answer getProtectedLog(int32_t fps, const std::string& sourceName);
  Answer getAlarmLog(int32_t fps, const std::string& sourceName);

  // rpc_protect: Details, TsValidEnd, TsValidStart, TsProtectedEnd, TsProtectedStart, Fps,
  // SourceName.
  Answer protect(const std::string& details, const JTime& validEnd, const JTime& validStart, const JTime& protectedEnd,
                 const JTime& protectedStart, int32_t fps, const std::string& sourceName);
  // rpc_unprotect: TsProtectedEnd, TsProtectedStart, Fps, SourceName.
  Answer unprotect(const JTime& protectedEnd, const JTime& protectedStart, int32_t fps, const std::string& sourceName);
  // rpc_alarm: TsAlarmEnd, TsAlarmStart, TsAlarmIncident, AlarmName, Fps, SourceName.
  Answer alarm(const JTime& alarmEnd, const JTime& alarmStart, const JTime& incident, const std::string& alarmName,
               int32_t fps, const std::string& sourceName);
  // rpc_removeAlarmByInterval: TsAlarmEnd, TsAlarmStart, AlarmName, Fps, SourceName.
  Answer removeAlarmByInterval(const JTime& alarmEnd, const JTime& alarmStart, const std::string& alarmName,
                               int32_t fps, const std::string& sourceName);
  // rpc_removeAlarmByDate: TsAlarmIncident, AlarmName, Fps, SourceName.
  Answer removeAlarmByDate(const JTime& incident, const std::string& alarmName, int32_t fps,
                           const std::string& sourceName);
  // rpc_erase: TsEraseEnd, TsEraseStart, Fps, SourceName.
  Answer erase(const JTime& eraseEnd, const JTime& eraseStart, int32_t fps, const std::string& sourceName);
  // rpc_addFile: StartDate, AlarmName, SourceName, DiskSpaceName, FileName, all texts as given.
  Answer addFile(const std::string& startDate, const std::string& alarmName, const std::string& sourceName,
                 const std::string& diskSpaceName, const std::string& fileName);
  // rpc_localCopy: BackupPath, TsBackupEndDate, TsBackupStartDate, Fps, SourceName.
  Answer localCopy(const std::string& backupPath, const JTime& backupEnd, const JTime& backupStart, int32_t fps,
                   const std::string& sourceName);

  // rpc_getVideoSoundInfo: Fps, SourceName; answer: the binary "SoundInfo2" (fps 0) or
  // "VideoInfo3", and the optional strings "authoringApp" and "equipment".
  Answer getVideoSoundInfo(int32_t fps, const std::string& sourceName);
  // rpc_remoteCopy: BackupPort, TsBackupEndDate, TsBackupStartDate, Fps, SourceName. Once it has
  // answered, the server connects to BackupPort on this computer and sends the copy stream.
  Answer remoteCopy(int32_t backupPort, const JTime& backupEnd, const JTime& backupStart, int32_t fps,
                    const std::string& sourceName);

  // rpc_createArchiveServer: sourceName, fps; the answer's "result", the TCP port of the new
  // archive server (below 1: refused).
  int32_t createArchiveServer(const std::string& sourceName, int32_t fps);
  // rpc_closeArchiveServer: sourceName, fps, port; the answer is discarded.
  void closeArchiveServer(const std::string& sourceName, int32_t fps, int32_t port);
  // rpc_clearArchiveServers: no parameters. rpc_deleteArchiveServer: fps, sourceName. The
  // answers carry "result".
  Answer clearArchiveServers();
  Answer deleteArchiveServer(int32_t fps, const std::string& sourceName);

  // The remote error of an answer: true with `text` set when it carries "Error" as a string, a
  // number or a boolean (in their text form). An "Error" that has no text form (a binary block)
  // is logged as caught and is no remote error.
  static bool remoteError(const JParams& answer, std::string& text);
  // Reads the object written under `member` (the nested-name rules of JRPCDeserialisation) into
  // `object`; whether the read completed. A damaged object is logged as caught.
  static bool readObject(JParams& answer, const char* member, JRPCObject& object);

 private:
  Answer call(const char* function, const JVariant* chain);

  JRPCClient& client;
  int32_t timeoutMs;
};
