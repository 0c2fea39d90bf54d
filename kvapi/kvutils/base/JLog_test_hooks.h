// JLog_test_hooks.h - seam for tests only: what the log's creation reads as its configuration.
//
// Product code never includes this header.
#pragma once

class JLog;

namespace kvtest {

// Makes the creation of the log call `reader` in place of the configuration reader
// (addConfiguredOutputs); null restores it. `reader` returns whether it added a "Console" output.
void setLogConfigurationReader(bool (*reader)(JLog& log));

}  // namespace kvtest
