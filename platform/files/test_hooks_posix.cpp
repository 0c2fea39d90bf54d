// test_hooks_posix.cpp - mkfifo(3), setrlimit(2) and signal(2) for the file layer's tests.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/test_hooks.h"

namespace kvtest {

// Makes FIFOs and caps file growth through direct system calls; the limit's constructor saves the
// old limits and SIGXFSZ handler for its destructor to put back.
int makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) < 0 ? errno : 0; }

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) < 0) return;
  previousSoft = limit.rlim_cur;
  previousHard = limit.rlim_max;
  // Ignored before the limit drops, since SIGXFSZ would by default end the process.
  previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  // The hard limit stays, as an unprivileged process could not raise it again.
  limit.rlim_cur = bytes;
  limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!limited) ::signal(SIGXFSZ, previousHandler);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!limited) return;
  const rlimit limit{previousSoft, previousHard};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, previousHandler);
}

}  // namespace kvtest
