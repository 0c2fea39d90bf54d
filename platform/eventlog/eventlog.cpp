// eventlog.cpp - the handle table, reporting (building a record) and sequential reading.
#include "platform/eventlog/eventlog.h"

#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/eventlog/eventlog_store.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/computername.h"
#include "platform/registry/registry.h"

namespace {

constexpr DWORD kSignature = 0x654C664C;  // "LfLe"
constexpr char16_t kEventlogRoot[] = u"SYSTEM\\CurrentControlSet\\Services\\Eventlog";
// Event log handles are kept apart from the kernel's handle numbers.
constexpr HANDLE kFirstHandle = 0x7E000001;

// The two cursors are independent: reading forwards does not move the backward position, and each
// handle has its own pair.
struct OpenLog {
  bool source;          // a registered source (write) or an open log (read)
  std::u16string name;  // the source's or the log's name
  std::u16string log;   // the log the handle reports into or reads
  size_t forward = 0;   // records read forwards
  size_t backward = 0;  // records read backwards
};

// `lock` guards both the map and `next`. Numbers are handed out in rising order and not returned
// on close, so a stale handle is not mistaken for a newer one.
struct HandleTable {
  std::mutex lock;
  std::map<HANDLE, OpenLog> open;
  HANDLE next = kFirstHandle;
};

HandleTable& table() {
  static HandleTable handles;
  return handles;
}

std::u16string textOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Any non-empty name is refused, even this machine's own. The error is set here, so callers just
// return 0.
bool localServer(LPCWSTR server) {
  if (server == nullptr || server[0] == 0) return true;
  SetLastError(RPC_S_SERVER_UNAVAILABLE);
  return false;
}

// The log under whose key `source` is registered; "Application" when none is.
std::u16string logOfSource(const std::u16string& source) {
  // Tries each log's key in enumeration order for a subkey named `source`; the first match wins.
  HKEY root = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEventlogRoot, 0, KEY_READ, &root) != ERROR_SUCCESS) return u"Application";
  std::u16string found = u"Application";
  for (DWORD index = 0;; ++index) {
    char16_t name[256];
    // Set anew on each pass, because RegEnumKeyExW overwrites it with the length of the name it
    // returned.
    DWORD length = 256;
    if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::u16string log(name, length);
    HKEY key = 0;
    // Opening serves only as a test that the key exists, so it is closed at once.
    if (RegOpenKeyExW(root, (log + u"\\" + source).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      found = log;
      break;
    }
  }
  RegCloseKey(root);
  return found;
}

HANDLE addHandle(OpenLog entry) {
  HandleTable& handles = table();
  std::lock_guard hold(handles.lock);
  const HANDLE handle = handles.next++;
  handles.open.emplace(handle, std::move(entry));
  return handle;
}

// `source` must match the handle's kind: CloseEventLog on a handle from RegisterEventSourceW fails
// with ERROR_INVALID_HANDLE and leaves it open.
BOOL removeHandle(HANDLE handle, bool source) {
  HandleTable& handles = table();
  std::lock_guard hold(handles.lock);
  auto entry = handles.open.find(handle);
  if (entry == handles.open.end() || entry->second.source != source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  handles.open.erase(entry);
  return TRUE;
}

// The zero-filled resize supplies the terminator: "abc" adds 8 bytes, 6 of text and 2 of zero.
void appendText(std::vector<uint8_t>& bytes, const std::u16string& text) {
  const size_t at = bytes.size();
  bytes.resize(at + (text.size() + 1) * sizeof(char16_t), 0);
  std::memcpy(bytes.data() + at, text.data(), text.size() * sizeof(char16_t));
}

std::u16string computerName() {
  char16_t name[256] = u"";
  DWORD size = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return u"localhost";
  return std::u16string(name, size);
}

// Lays out header, source, computer name, strings, data, padding and a closing length. Space for
// the header is reserved first and filled last, since its offsets are known only as the bytes
// grow.
std::vector<uint8_t> buildRecord(const std::u16string& source, WORD type, WORD category, DWORD eventId, WORD numStrings,
                                 LPCWSTR* strings, DWORD dataSize, const void* data) {
  std::vector<uint8_t> bytes(sizeof(EVENTLOGRECORD), 0);
  appendText(bytes, source);
  appendText(bytes, computerName());
  EVENTLOGRECORD head{};
  head.Reserved = kSignature;
  head.TimeGenerated = head.TimeWritten = static_cast<DWORD>(std::time(nullptr));
  head.EventID = eventId;
  head.EventType = type;
  head.NumStrings = numStrings;
  head.EventCategory = category;
  // No user SID is stored: its length stays 0 and its offset coincides with that of the strings.
  head.UserSidOffset = static_cast<DWORD>(bytes.size());
  head.StringOffset = static_cast<DWORD>(bytes.size());
  // A null array or entry becomes an empty string, so the record always holds as many strings as
  // NumStrings says.
  for (WORD i = 0; i < numStrings; ++i) appendText(bytes, textOf(strings ? strings[i] : nullptr));
  head.DataOffset = static_cast<DWORD>(bytes.size());
  head.DataLength = data ? dataSize : 0;
  if (head.DataLength)
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + head.DataLength);
  // Pads to a multiple of 4, then adds the closing DWORD: 101 bytes become 104, and Length is 108.
  bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
  head.Length = static_cast<DWORD>(bytes.size() + sizeof(DWORD));
  bytes.resize(head.Length, 0);
  // The length is repeated at the end so that a reader can step backwards from one record to the
  // one before.
  std::memcpy(bytes.data() + head.Length - sizeof(DWORD), &head.Length, sizeof(DWORD));
  std::memcpy(bytes.data(), &head, sizeof head);
  return bytes;
}

}  // namespace

HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR source) {
  if (!localServer(server)) return 0;
  if (source == nullptr || source[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The log is looked up once, here; later registry changes do not redirect a handle already open.
  return addHandle(OpenLog{true, source, logOfSource(source)});
}

BOOL DeregisterEventSource(HANDLE eventSource) { return removeHandle(eventSource, true); }

BOOL ReportEventW(HANDLE eventSource, WORD type, WORD category, DWORD eventId, void*, WORD numStrings, DWORD dataSize,
                  LPCWSTR* strings, void* data) {
  // Copied under the lock, so the record is built and stored without holding up other handles, and
  // a concurrent DeregisterEventSource cannot pull the entry away.
  OpenLog entry;
  {
    HandleTable& handles = table();
    std::lock_guard hold(handles.lock);
    auto found = handles.open.find(eventSource);
    if (found == handles.open.end() || !found->second.source) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    entry = found->second;
  }
  if (!kveventlog::appendRecord(
          entry.log, buildRecord(entry.name, type, category, eventId, numStrings, strings, dataSize, data))) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

HANDLE OpenEventLogW(LPCWSTR server, LPCWSTR logName) {
  if (!localServer(server)) return 0;
  if (logName == nullptr || logName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Whether such a log exists is not checked here.
  return addHandle(OpenLog{false, logName, logName});
}

BOOL CloseEventLog(HANDLE eventLog) { return removeHandle(eventLog, false); }

BOOL ReadEventLogW(HANDLE eventLog, DWORD flags, DWORD, void* buffer, DWORD bufferSize, DWORD* bytesRead,
                   DWORD* bytesNeeded) {
  // The flags are compared whole, so seek reads, a missing direction or both directions at once
  // are refused.
  const bool backwards = flags == (EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ);
  if (!backwards && flags != (EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HandleTable& handles = table();
  // Held until return, because `open` and `cursor` refer into the map.
  std::lock_guard hold(handles.lock);
  auto found = handles.open.find(eventLog);
  if (found == handles.open.end() || found->second.source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  OpenLog& open = found->second;
  // Fetched anew on each call, so a reader that reached the end can go on once more records are
  // appended.
  const std::vector<std::vector<uint8_t>> records = kveventlog::readRecords(open.log);
  size_t& cursor = backwards ? open.backward : open.forward;
  DWORD written = 0;
  while (cursor < records.size()) {
    // With 5 records and a cursor of 2, the index is 2 either way; with a cursor of 0 it is 4
    // backwards and 0 forwards.
    const std::vector<uint8_t>& record = records[backwards ? records.size() - 1 - cursor : cursor];
    // Only whole records are copied. The cursor moves after the copy, so a record that does not
    // fit is the first one of the next call.
    if (written + record.size() > bufferSize) break;
    std::memcpy(static_cast<uint8_t*>(buffer) + written, record.data(), record.size());
    written += static_cast<DWORD>(record.size());
    ++cursor;
  }
  if (bytesRead) *bytesRead = written;
  if (bytesNeeded) *bytesNeeded = 0;
  // One copied record is enough for success, even if the loop stopped at a record too large for
  // the remaining space.
  if (written > 0) return TRUE;
  if (cursor >= records.size()) {
    SetLastError(ERROR_HANDLE_EOF);
    return FALSE;
  }
  // Reached only when not even the first pending record fits. The cursor has not moved, so a retry
  // with this many bytes gets that same record.
  if (bytesNeeded) *bytesNeeded = static_cast<DWORD>(records[backwards ? records.size() - 1 - cursor : cursor].size());
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}
