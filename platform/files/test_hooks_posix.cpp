// test_hooks_posix.cpp - mkfifo(3), setrlimit(2) and signal(2) for the file layer's tests.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/test_hooks.h"

namespace kvtest {

int makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) < 0 ? errno : 0; }

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) < 0) return;
  previousSoft_ = limit.rlim_cur;
  previousHard_ = limit.rlim_max;
  previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!active_) ::signal(SIGXFSZ, previousHandler_);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!active_) return;
  const rlimit limit{previousSoft_, previousHard_};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, previousHandler_);
}

}  // namespace kvtest
