// JEventLogger.cpp - opening, reporting, reading records back and formatting their messages.
#include "kvapi/kvutils/sysinfo/JEventLogger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/sysinfo/JEventLogRecord.h"
#include "platform/eventlog/eventlog.h"
#include "platform/eventlog/messagefile.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/environment.h"

namespace {

// Writes event log records and reads them back, converting between UTF-8 and UTF-16 at the system
// calls. One handle serves both directions, and the mode tells which kind it is and how to release
// it. The reporting methods all end in report, which needs a handle opened for writing.
// readRecords swaps the handle for one on the log, walks it block by block, filters by source and
// has messageText fill each kept record from the message file registered for its source.
constexpr size_t kFormatBytes = 2048;
constexpr DWORD kReadBlockBytes = 65536;
constexpr DWORD kExpandUnits = 65536;
constexpr size_t kMessageArguments = 16;

// A UTF-8 byte never yields more than one UTF-16 unit, so strlen + 1 units hold the result and its
// terminator. The two bytes of an e with acute accent become one unit, for example, and the resize
// drops the unit left over. Null gives an empty string.
std::u16string wide(const char* text) {
  std::u16string out(text ? std::strlen(text) + 1 : 1, u'\0');
  if (text) JUTF8Codec::widen(text, out.data());
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

std::string narrow(const std::u16string& text) { return JUTF8Codec::toUTF8String(text.c_str()); }

}  // namespace

JEventLogger::JEventLogger(int mode, const char* sourceName, const char* serverName) {
  open(mode, sourceName, serverName);
}

JEventLogger::~JEventLogger() { close(); }

// The names must not point into this logger's own strings, because close clears those before they
// are converted. Mode and names are stored only after the system call succeeded, so a throw leaves
// the logger closed.
void JEventLogger::open(int newMode, const char* source, const char* server) {
  close();
  const std::u16string wideSource = wide(source);
  const std::u16string wideServer = wide(server);
  if (newMode == 1) {
    handle = RegisterEventSourceW(wideServer.c_str(), wideSource.c_str());
    if (!handle) throw new JSysError(GetLastError(), "RegisterEventSourceW", __FILE__, __LINE__);
  } else if (newMode == 0) {
    handle = OpenEventLogW(wideServer.c_str(), wideSource.c_str());
    if (!handle) throw new JSysError(GetLastError(), "OpenEventLogW", __FILE__, __LINE__);
  }
  mode = newMode;
  sourceName = source ? source : "";
  hasServer = server != nullptr;
  serverName = server ? server : "";
}

void JEventLogger::close() {
  if (!handle) return;
  // Each kind of handle has its own release call, so the mode must still be the one the handle was
  // opened with.
  if (mode == 0)
    CloseEventLog(handle);
  else
    DeregisterEventSource(handle);
  handle = 0;
  mode = -1;
  hasServer = false;
  sourceName.clear();
  serverName.clear();
}

void JEventLogger::report(WORD type, WORD category, DWORD eventId, WORD count, const char* const* strings,
                          void* userSid, DWORD dataSize, void* data) {
  std::vector<std::u16string> texts;
  for (WORD i = 0; i < count; ++i) texts.push_back(wide(strings ? strings[i] : nullptr));
  // Pointers are collected only once all texts are in place: growing the vector moves its strings,
  // and a short string keeps its characters inside the object, so earlier pointers would dangle.
  std::vector<LPCWSTR> pointers;
  for (const std::u16string& text : texts) pointers.push_back(text.c_str());
  if (!ReportEventW(handle, type, category, eventId, userSid, count, dataSize, pointers.data(), data))
    throw new JSysError(GetLastError(), "ReportEventW", __FILE__, __LINE__);
}

void JEventLogger::reportFormatted(WORD type, DWORD eventId, const char* format, va_list args) {
  if (!format) {
    report(type, 0, eventId, 0, nullptr, nullptr, 0, nullptr);
    return;
  }
  char text[kFormatBytes];
  std::vsnprintf(text, sizeof text, format, args);
  const char* strings[] = {text};
  report(type, 0, eventId, 1, strings, nullptr, 0, nullptr);
}

// Defines both overloads of one shortcut, the printf-style one and the one taking an array. The
// catch is there because va_end must run in the function that called va_start, also when reporting
// throws.
#define KV_EVENT_SHORTCUTS(name, type)                                             \
  void JEventLogger::name(DWORD eventId, const char* format, ...) {                \
    va_list args;                                                                  \
    va_start(args, format);                                                        \
    try {                                                                          \
      reportFormatted(type, eventId, format, args);                                \
    } catch (...) {                                                                \
      va_end(args);                                                                \
      throw;                                                                       \
    }                                                                              \
    va_end(args);                                                                  \
  }                                                                                \
  void JEventLogger::name(DWORD eventId, const char* const* strings, WORD count) { \
    report(type, 0, eventId, count, strings, nullptr, 0, nullptr);                 \
  }

KV_EVENT_SHORTCUTS(reportSuccess, EVENTLOG_SUCCESS)
KV_EVENT_SHORTCUTS(reportInformation, EVENTLOG_INFORMATION_TYPE)
KV_EVENT_SHORTCUTS(reportWarning, EVENTLOG_WARNING_TYPE)
KV_EVENT_SHORTCUTS(reportError, EVENTLOG_ERROR_TYPE)

#undef KV_EVENT_SHORTCUTS

void JEventLogger::readRecords(std::vector<JEventLogRecord*>& records, const char* logName,
                               const std::vector<std::string>* sourceNames, int32_t maximum) {
  // Whatever the logger held (a write handle included) gives way to the log, on the same server.
  const std::string server = serverName;
  // Copied, like the server name, because close resets both and the log must be opened on the same
  // server.
  const bool serverGiven = hasServer;
  close();
  const std::u16string wideLog = wide(logName);
  // The temporary made by wide lives until the end of this full expression, so its pointer is
  // valid during the call.
  handle = OpenEventLogW(serverGiven ? wide(server.c_str()).c_str() : nullptr, wideLog.c_str());
  if (!handle) throw new JSysError(GetLastError(), "OpenEventLogW", __FILE__, __LINE__);
  mode = 0;
  sourceName = logName ? logName : "";
  hasServer = serverGiven;
  serverName = server;

  std::vector<uint8_t> block(kReadBlockBytes);
  int64_t examined = 0;
  for (;;) {
    DWORD read = 0;
    DWORD needed = 0;
    // Each call continues where the last one stopped, going towards older records. A false return
    // ends the reading, which is also how the end of the log shows.
    if (!ReadEventLogW(handle, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, block.data(), kReadBlockBytes,
                       &read, &needed))
      return;
    for (DWORD pos = 0; pos + sizeof(EVENTLOGRECORD) <= read;) {
      // Counts examined records, including those the source filter drops, across all blocks. A
      // maximum of 10 lets the 11th through and returns at the 12th; 0 still examines one. The
      // 64-bit sum keeps the largest int32_t from overflowing.
      if (maximum != -1 && ++examined > static_cast<int64_t>(maximum) + 1) return;
      auto record = std::make_unique<JEventLogRecord>(block.data() + pos, wideLog);
      // Advances before the filter, whose continue would otherwise meet the same record again.
      pos += record->header().Length;
      if (sourceNames &&
          std::find(sourceNames->begin(), sourceNames->end(), narrow(record->getSourceName())) == sourceNames->end())
        continue;
      messageText(*record);
      records.push_back(record.release());
    }
  }
}

void JEventLogger::messageText(JEventLogRecord& record) {
  try {
    const std::string path = "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\" + narrow(record.getLogName()) + "\\" +
                             narrow(record.getSourceName());
    JSystemRegistryKey key;
    key.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, false);
    const std::u16string file = wide(key.getString("EventMessageFile").c_str());
    // Used twice: for the expanded path, and after the module is loaded for the formatted message.
    std::vector<char16_t> buffer(kExpandUnits, u'\0');
    ExpandEnvironmentStringsW(file.c_str(), buffer.data(), kExpandUnits);
    // Loading as a data file maps the message resources without running the module's code.
    const HMODULE module = LoadLibraryExW(buffer.data(), 0, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return;
    // Must outlive the FormatMessageW call, since the arguments array only points into these
    // strings.
    const std::vector<std::u16string> strings = record.getStrings();
    LPCWSTR arguments[kMessageArguments] = {};
    for (size_t i = 0; i < strings.size() && i < kMessageArguments; ++i) arguments[i] = strings[i].c_str();
    // The argument array flag makes the call read the last parameter as an array of pointers and
    // not as a real va_list, hence the casts.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                        reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(module)), record.getEventID(),
                                        LANG_NEUTRAL_DEFAULT, buffer.data(), kExpandUnits,
                                        static_cast<va_list*>(static_cast<void*>(arguments)));
    if (length > 0) record.setMessageText(std::u16string(buffer.data(), length));
    kvFreeDataFile(module);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}
