// test_hooks.cpp - the counts of test_hooks.h.
#include "platform/com/test_hooks.h"

#include "platform/com/LayerObject.h"
#include "platform/com/ServerTable.h"

// Passes both counts straight through from the layer's own object counter and server count.
size_t kvtest::liveComObjectCount() { return kvcom::RefCount::alive(); }
size_t kvtest::loadedInprocServerCount() { return kvcom::loadedServerCount(); }
