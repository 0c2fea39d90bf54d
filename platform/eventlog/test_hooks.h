// test_hooks.h - seams for the event log's tests.
//
// Product code never includes this header.
#pragma once

#include <string>

namespace kvtest {

// Points the store at `directory` (empty: the directory the environment names). Open handles
// stay valid and use the new store from their next call.
void resetEventLog(const std::string& directory);

}  // namespace kvtest
