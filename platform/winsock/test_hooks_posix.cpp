// test_hooks_posix.cpp - setrlimit(2) for the socket layer's tests.
#include <sys/resource.h>

#include "platform/winsock/test_hooks.h"

namespace kvtest {

bool limitOpenDescriptors(uint32_t count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0) return false;
  limit.rlim_cur = count;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace kvtest
