// KVMMRoot.cpp - the process-wide registry root of the monitor manager.
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"

#include "surveillance/KVService/Common/FieldDescriptor.h"
#include "surveillance/KVService/Common/TextField.h"

namespace {

char gRoot[FieldDescriptor::kTextCapacity] = {};

}  // namespace

void setMonitorManagerRoot(const char* root) { copyTextField(gRoot, sizeof gRoot, root); }

std::string monitorManagerRoot() { return gRoot; }
