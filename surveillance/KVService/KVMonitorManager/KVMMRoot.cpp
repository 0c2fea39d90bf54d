// KVMMRoot.cpp - the process-wide registry root of the monitor manager.
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"

#include "surveillance/KVService/KVMonitorManager/FieldDescriptor.h"
#include "surveillance/KVService/KVMonitorManager/TextField.h"

namespace {

char gRoot[FieldDescriptor::kTextCapacity] = {};

}  // namespace

void setMonitorManagerRoot(const char* root) { copyTextField(gRoot, sizeof gRoot, root); }

std::string monitorManagerRoot() { return gRoot; }
