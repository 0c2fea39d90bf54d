// computername_posix.cpp - uname.
#include <sys/utsname.h>

#include <cerrno>
#include <string>

#include "platform/kernel/computername_internal.h"

namespace kvkernel {

// Copies the node name out of uname's result; on failure `out` keeps its old value.
int queryNodeName(std::string& out) {
  utsname names{};
  if (uname(&names) != 0) return errno;
  out = names.nodename;
  return 0;
}

}  // namespace kvkernel
