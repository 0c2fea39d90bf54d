// test_hooks.cpp - the counts of test_hooks.h.
#include "platform/com/runtime/test_hooks.h"

#include "platform/com/base/LayerObject.h"
#include "platform/com/runtime/ServerTable.h"

// Forwards the live object and loaded server counts from the counters the layer itself keeps.
size_t kvtest::liveComObjectCount() { return kvcom::RefCount::alive(); }
size_t kvtest::loadedInprocServerCount() { return kvcom::loadedServerCount(); }
