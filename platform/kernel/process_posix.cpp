// process_posix.cpp - pipe2, close, posix_spawn and waitpid.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/kernel/process_internal.h"

namespace kvkernel {
namespace {

// Turns spawn requests and pipe calls into POSIX calls, handing failures back as errno values. A
// request's texts are passed to the spawn as null-ended pointer arrays that borrow the strings, so
// the request must stay unchanged until the spawn returns. A child started by spawnProcess stays a
// zombie after it ends until awaitExit collects it.
std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

DescriptorObject::~DescriptorObject() {
  if (owned) close(fd);
}

int createNativePipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  readEnd = ends[0];
  writeEnd = ends[1];
  return 0;
}

void closeDescriptor(int fd) { close(fd); }

int spawnProcess(const SpawnRequest& request, int& pid) {
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) return error;
  int error = 0;
  // Descriptors made by dup2 are not close-on-exec, so these three survive into the child while
  // the close-on-exec originals do not.
  for (int target = 0; target < 3 && error == 0; ++target)
    error = posix_spawn_file_actions_adddup2(&actions, request.standardDescriptors[target], target);
  if (error == 0) {
    const std::vector<char*> argv = pointersTo(request.arguments);
    const std::vector<char*> envp = pointersTo(request.environment);
    pid_t child = 0;
    // A name such as sort is looked up through PATH; one with a slash, such as ./sort, is used as
    // a path.
    const bool searchPath = request.program.find('/') == std::string::npos;
    error = (searchPath ? posix_spawnp : posix_spawn)(&child, request.program.c_str(), &actions, nullptr, argv.data(),
                                                      envp.data());
    pid = child;
  }
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

DWORD awaitExit(int pid) {
  int status = 0;
  // A signal handler may interrupt the wait, which is then simply started again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 128 + 9 = 137.
  if (WIFSIGNALED(status)) return 128 + static_cast<DWORD>(WTERMSIG(status));
  return static_cast<DWORD>(WEXITSTATUS(status));
}

}  // namespace kvkernel
