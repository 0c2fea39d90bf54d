// KVMMLogger.cpp - the service's records: texts as insertion strings, values as decimal texts.
#include "surveillance/KVService/KVMonitorManager/KVMMLogger.h"

#include <string>

void KVMMObject::KVMMLogger::logInformation() { log(1, kInformationEvent, nullptr); }

void KVMMObject::KVMMLogger::logServiceStopped() { log(1, kServiceStoppedEvent, nullptr); }

// The name goes in as an argument of "%s", so a percent sign in an event name is written as it
// stands. Null becomes an empty text.
void KVMMObject::KVMMLogger::logEventReceived(const char* eventName) {
  log(1, kEventReceivedEvent, "%s", eventName != nullptr ? eventName : "");
}

void KVMMObject::KVMMLogger::logDataRecord(const char* name, int32_t signedValue, uint32_t unsignedValue) {
  logNamedValues(0, kDataRecordEvent, name, signedValue, unsignedValue);
}

void KVMMObject::KVMMLogger::logChannelRemoved(const char* channelName, int32_t adminPort, uint32_t boardChannel) {
  logNamedValues(0, kChannelRemovedEvent, channelName, adminPort, boardChannel);
}

// As in logEventReceived, the text is an argument and not the format, so any characters may occur
// in it.
void KVMMObject::KVMMLogger::logWarningText(const char* text) {
  log(2, kWarningTextEvent, "%s", text != nullptr ? text : "");
}

void KVMMObject::KVMMLogger::logWarning() { log(2, kWarningEvent, nullptr); }

// The severity passed must agree with the identifier's top two bits: 0x80000400 starts with binary
// 10, which is 2.
void KVMMObject::KVMMLogger::logQueueOverflow(const char* channelName) {
  log(2, kQueueOverflowEvent, "%s", channelName != nullptr ? channelName : "");
}

// A null name becomes an empty string instead of being dropped, so the source name stays the
// second insertion string. The count must match the array.
void KVMMObject::KVMMLogger::logSourceFailure(const char* channelName, const char* sourceName) {
  const char* strings[] = {channelName != nullptr ? channelName : "", sourceName != nullptr ? sourceName : ""};
  logStrings(2, kSourceFailureEvent, strings, 2);
}

void KVMMObject::KVMMLogger::logErrorData(const char* name, int32_t signedValue, uint32_t unsignedValue) {
  logNamedValues(3, kErrorDataEvent, name, signedValue, unsignedValue);
}

// Shared by the records that carry a name and two numbers, in that fixed order. The two texts are
// named locals because the array holds pointers into them that must last until logStrings returns.
// For example -1 and 7 become "-1" and "7".
void KVMMObject::KVMMLogger::logNamedValues(int severity, DWORD eventId, const char* name, int32_t signedValue,
                                            uint32_t unsignedValue) {
  const std::string signedText = std::to_string(signedValue);
  const std::string unsignedText = std::to_string(unsignedValue);
  const char* strings[] = {name != nullptr ? name : "", signedText.c_str(), unsignedText.c_str()};
  logStrings(severity, eventId, strings, 3);
}
