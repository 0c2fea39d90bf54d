// environment_internal.h - the process environment as the C library holds it.
#pragma once

#include <string>
#include <vector>

namespace kvkernel {

// The "NAME=value" entries of environ, in order.
std::vector<std::string> nativeEnvironment();

}  // namespace kvkernel
