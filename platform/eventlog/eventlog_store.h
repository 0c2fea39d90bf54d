// eventlog_store.h - the record files of the simulated event log.
//
// Thread safety: every function takes the store's lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kveventlog {

// Appends `record` (a whole EVENTLOGRECORD whose RecordNumber is filled in here, one past the
// log's last) to the log's file; false when it cannot be written.
bool appendRecord(const std::u16string& logName, std::vector<uint8_t> record);
// Every record of the log, oldest first; none for a log without file.
std::vector<std::vector<uint8_t>> readRecords(const std::u16string& logName);
// The store directory: the one set by the test hook, else KV_EVENTLOG_DIR, else
// $XDG_STATE_HOME/korvane/eventlog, else $HOME/.local/state/korvane/eventlog.
std::string storeDirectory();
void setStoreDirectory(const std::string& directory);

}  // namespace kveventlog
