// eventlog_store.cpp - one file of concatenated records per log.
#include "platform/eventlog/eventlog_store.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/eventlog/eventlog.h"
#include "platform/eventlog/test_hooks.h"
#include "platform/kernel/text/widetext.h"

namespace kveventlog {
namespace {

// Keeps each log as one file of records laid end to end, where a record's own Length field is the
// only link to the next. Appending rereads the whole file to find the last record number, so the
// read, the numbering and the write happen under one hold of this lock. Reads and changes of the
// directory take the same lock, and the directory is worked out anew for each file access.
std::mutex& storeLock() {
  static std::mutex lock;
  return lock;
}

std::string& chosenDirectory() {
  static std::string directory;
  return directory;
}

// A variable that is set but empty counts as unset. With XDG_STATE_HOME=/var/state the result is
// /var/state/korvane/eventlog; without HOME the path is relative to the working directory.
std::string environmentDirectory() {
  if (const char* dir = std::getenv("KV_EVENTLOG_DIR"); dir && *dir) return dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    return std::string(state) + "/korvane/eventlog";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.local/state/korvane/eventlog";
}

// A file name that a log name cannot turn into another path.
std::filesystem::path logFile(const std::u16string& logName) {
  std::string name;
  for (const char unit : kvkernel::utf8FromUtf16(logName))
    name += (unit == '/' || unit == '\\' || unit == '.') ? '_' : unit;
  return std::filesystem::path(storeDirectory()) / (name + ".evt");
}

// The caller holds storeLock(); the mutex is not recursive, so locking again here would deadlock
// appendRecord. A file that cannot be opened yields no bytes and so no records.
std::vector<std::vector<uint8_t>> readLocked(const std::u16string& logName) {
  std::ifstream in(logFile(logName), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<uint8_t>> records;
  size_t pos = 0;
  while (pos + sizeof(EVENTLOGRECORD) <= bytes.size()) {
    DWORD length = 0;
    std::memcpy(&length, bytes.data() + pos, sizeof length);
    // A Length of 0 would keep the loop in place forever. In a file of 120 bytes, a first record
    // of 60 followed by a Length of 80 ends the scan, as 60 + 80 > 120, and one record is
    // returned.
    if (length < sizeof(EVENTLOGRECORD) || pos + length > bytes.size()) break;  // a torn tail
    records.emplace_back(bytes.begin() + pos, bytes.begin() + pos + length);
    pos += length;
  }
  return records;
}

}  // namespace

std::string storeDirectory() { return chosenDirectory().empty() ? environmentDirectory() : chosenDirectory(); }

void setStoreDirectory(const std::string& directory) {
  std::lock_guard hold(storeLock());
  chosenDirectory() = directory;
}

bool appendRecord(const std::u16string& logName, std::vector<uint8_t> record) {
  std::lock_guard hold(storeLock());
  const std::vector<std::vector<uint8_t>> existing = readLocked(logName);
  // Numbering starts at 1 in an empty log; after a last record numbered 41 the new one gets 42.
  DWORD number = 1;
  if (!existing.empty()) {
    std::memcpy(&number, existing.back().data() + offsetof(EVENTLOGRECORD, RecordNumber), sizeof number);
    ++number;
  }
  std::memcpy(record.data() + offsetof(EVENTLOGRECORD, RecordNumber), &number, sizeof number);
  std::error_code error;
  // A failure here is not checked on its own: the stream below then fails to open and the function
  // returns false.
  std::filesystem::create_directories(storeDirectory(), error);
  std::ofstream out(logFile(logName), std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  // Flushing before the test brings buffered write errors into the result; the destructor would
  // drop them.
  return static_cast<bool>(out.flush());
}

std::vector<std::vector<uint8_t>> readRecords(const std::u16string& logName) {
  std::lock_guard hold(storeLock());
  return readLocked(logName);
}

}  // namespace kveventlog

void kvtest::resetEventLog(const std::string& directory) { kveventlog::setStoreDirectory(directory); }
