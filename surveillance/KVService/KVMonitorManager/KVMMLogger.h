// KVMMLogger.h - the monitor manager service's event-log writer: one operation per kind of record.
//
// Each operation writes one record under the logger's event source (KVEventLogger.h). Texts are
// written unchanged as insertion strings, never read as formats. The event identifiers carry
// their severity in their top two bits, as the service's message file numbers them.
//
// Thread safety: as KVEventLogger; every operation may be called from any thread.
#pragma once

#include <cstdint>

#include "surveillance/KVService/KVEventLogger.h"
#include "surveillance/KVService/KVMonitorManager/KVMMObject.h"

class KVMMObject::KVMMLogger : public KVEventLogger {
 public:
  static constexpr DWORD kInformationEvent = 0x40000020;
  static constexpr DWORD kServiceStoppedEvent = 0x40000030;
  static constexpr DWORD kEventReceivedEvent = 0x40000040;
  static constexpr DWORD kDataRecordEvent = 2;
  static constexpr DWORD kChannelRemovedEvent = 3;
  static constexpr DWORD kWarningTextEvent = 0x80000300;
  static constexpr DWORD kWarningEvent = 0x80000200;
  static constexpr DWORD kQueueOverflowEvent = 0x80000400;
  static constexpr DWORD kSourceFailureEvent = 0x80000500;
  static constexpr DWORD kErrorDataEvent = 0xC0002000;

  // `sourceName`: the event source the records are written under.
  explicit KVMMLogger(const char* sourceName) : KVEventLogger(sourceName) {}

  // Severity 1, no text.
  void logInformation();
  void logServiceStopped();
  // Severity 1, the event's name.
  void logEventReceived(const char* eventName);
  // Severity 0: `name`, "%d" of `signedValue`, "%u" of `unsignedValue`.
  void logDataRecord(const char* name, int32_t signedValue, uint32_t unsignedValue);
  // Severity 0: the channel's name, "%d" of its administration port, "%u" of its board channel.
  void logChannelRemoved(const char* channelName, int32_t adminPort, uint32_t boardChannel);
  // Severity 2, `text`.
  void logWarningText(const char* text);
  // Severity 2, no text.
  void logWarning();
  // Severity 2, the channel's name.
  void logQueueOverflow(const char* channelName);
  // Severity 2: the channel's name and the failed source's display name.
  void logSourceFailure(const char* channelName, const char* sourceName);
  // Severity 3: as logDataRecord.
  void logErrorData(const char* name, int32_t signedValue, uint32_t unsignedValue);

 private:
  void logNamedValues(int severity, DWORD eventId, const char* name, int32_t signedValue, uint32_t unsignedValue);
};
