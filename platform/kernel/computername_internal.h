// computername_internal.h - the native node-name query behind GetComputerNameExW.
#pragma once

#include <string>

namespace kvkernel {

// Stores the kernel's node name (uname) in `out`; returns 0 or an errno value.
int queryNodeName(std::string& out);

}  // namespace kvkernel
