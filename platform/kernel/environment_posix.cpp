// environment_posix.cpp - environ.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/environment_internal.h"

namespace kvkernel {

// Copies the process's environ strings into a vector the caller owns; a null environ gives an
// empty vector.
std::vector<std::string> nativeEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace kvkernel
