// process.cpp - process objects, pipes, the standard handles and the command-line split.
#include "platform/kernel/process.h"

#include <array>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/environment_internal.h"
#include "platform/kernel/process_internal.h"

namespace kvkernel {
namespace {

// A child process: signalled once the reaper thread has seen it end.
class ProcessObject final : public KernelObject {
 public:
  ProcessObject() : KernelObject(ObjectKind::Process) {}

  bool waitable() const override { return true; }
  // Nothing sets `ended` back to false, so a process that has ended stays signalled for every
  // later wait.
  bool signalled(int64_t) override { return ended; }

  // Called by the reaper thread. The code and the flag change under one lock, so whoever sees the
  // process signalled also reads its final exit code, and signalStateChanged is called with both
  // already in place.
  void end(DWORD code) {
    std::lock_guard hold(dispatcherMutex());
    exitCode = code;
    ended = true;
    signalStateChanged(*this);
  }

  DWORD currentExitCode() {
    std::lock_guard hold(dispatcherMutex());
    return exitCode;
  }

 private:
  bool ended = false;  // guarded by dispatcherMutex()
  // Reads as STILL_ACTIVE until end() stores the real code.
  DWORD exitCode = STILL_ACTIVE;
};

std::shared_ptr<ProcessObject> processOf(HANDLE h) { return objectOf<ProcessObject>(h, ObjectKind::Process); }

// The cast gives null both for no object and for an object of another kind, and either case sets
// the invalid-handle error, so callers can simply return.
std::shared_ptr<DescriptorObject> descriptorOf(HANDLE h) {
  auto object = std::dynamic_pointer_cast<DescriptorObject>(objectOf(h));
  if (object == nullptr) setInvalidHandleError();
  return object;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Quotes only switch blank handling on and off, so they may stand in the middle of an argument: a
// "b c"d "" gives three arguments, a, b cd and an empty one. A quote left open runs to the end of
// the line.
std::vector<std::string> splitCommandLine(const char* line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char* c = line; *c != '\0'; ++c) {
    if (*c == '"') {
      quoted = !quoted;
      // A quote alone starts an argument; without this, "" would vanish instead of giving an empty
      // argument.
      inArgument = true;
    } else if (isBlank(*c) && !quoted) {
      // Testing the flag rather than the text drops runs of blanks but keeps an empty quoted
      // argument.
      if (inArgument) arguments.push_back(std::move(current));
      // A moved-from string has no specified content, so it is cleared before the next argument is
      // gathered.
      current.clear();
      inArgument = false;
    } else {
      current += *c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

std::vector<std::string> environmentOf(const void* block) {
  if (block == nullptr) return nativeEnvironment();
  std::vector<std::string> entries;
  // Each step skips the text just stored and its terminator: for A=1, B=2 and the closing empty
  // text, the entries start at offsets 0 and 4, and the zero byte at offset 8 ends the loop.
  for (auto* entry = static_cast<const char*>(block); *entry != '\0'; entry += entries.back().size() + 1)
    entries.emplace_back(entry);
  return entries;
}

// The descriptors the child gets as 0, 1 and 2, held alive in `held`; false with the last error
// set for a handle that has none.
bool standardDescriptorsOf(const STARTUPINFOA* startupInfo, SpawnRequest& request,
                           std::array<std::shared_ptr<DescriptorObject>, 3>& held) {
  // Without the flag the three handle fields are not read at all, and `held` stays empty because
  // descriptors 0, 1 and 2 need no object to keep them open.
  if (startupInfo == nullptr || (startupInfo->dwFlags & STARTF_USESTDHANDLES) == 0) {
    for (int fd = 0; fd < 3; ++fd) request.standardDescriptors[fd] = fd;
    return true;
  }
  const HANDLE handles[3] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
  for (int i = 0; i < 3; ++i) {
    // The shared pointer keeps the descriptor open even if another thread closes the handle before
    // the spawn is done.
    held[i] = descriptorOf(handles[i]);
    if (held[i] == nullptr) return false;
    request.standardDescriptors[i] = held[i]->descriptor();
  }
  return true;
}

// Spawns the child from a thread that then reaps it and ends `process`. Returns 0 or an errno
// value; the request's descriptors stay open until the spawn has returned.
int startChild(SpawnRequest request, const std::shared_ptr<ProcessObject>& process, int& pid) {
  std::promise<std::pair<int, int>> spawned;  // (errno, pid)
  std::future<std::pair<int, int>> result = spawned.get_future();
  try {
    // The thread owns the request and a reference to the process object, so the child is still
    // reaped and its end recorded after the caller has closed both handles. The thread is detached
    // because nobody joins it; the promise reports the spawn and the object reports the exit.
    std::thread([process, request = std::move(request), spawned = std::move(spawned)]() mutable {
      int child = 0;
      const int error = spawnProcess(request, child);
      // This comes before the wait for the child, so the caller is released once the spawn is done
      // and not when the child ends.
      spawned.set_value({error, child});
      if (error == 0) process->end(awaitExit(child));
    }).detach();
  } catch (const std::system_error&) {
    // No thread could be made, so nothing was spawned; the failure is passed on as an errno value
    // like those of the spawn itself.
    return EAGAIN;
  }
  // Blocks until the spawn has returned. The caller's `held` array therefore outlives the use of
  // the descriptors, although the request holds them only as plain numbers.
  const auto [error, child] = result.get();
  pid = child;
  return error;
}

}  // namespace
}  // namespace kvkernel

BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES, DWORD) {
  using namespace kvkernel;
  if (readPipe == nullptr || writePipe == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int readEnd = -1;
  int writeEnd = -1;
  if (const int error = createNativePipe(readEnd, writeEnd); error != 0) {
    SetLastErrorFromErrno(error);
    return FALSE;
  }
  // From here the objects own the two descriptors, so the failure paths below need no explicit
  // close of either end.
  auto reader = std::make_shared<DescriptorObject>(readEnd, true);
  auto writer = std::make_shared<DescriptorObject>(writeEnd, true);
  *readPipe = openHandle(reader);
  if (*readPipe == 0) return FALSE;
  *writePipe = openHandle(writer);
  if (*writePipe == 0) {
    // The read handle is already open, so it is taken back and zeroed; the caller never gets half
    // a pipe.
    closeHandle(*readPipe);
    *readPipe = 0;
    return FALSE;
  }
  return TRUE;
}

HANDLE GetStdHandle(DWORD which) {
  using namespace kvkernel;
  static std::once_flag opened;
  static HANDLE handles[3];
  if (which != STD_INPUT_HANDLE && which != STD_OUTPUT_HANDLE && which != STD_ERROR_HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  // The three handles are opened together on the first valid request, and racing first callers
  // wait for it. The objects do not own their descriptors, so letting go of them leaves 0, 1 and 2
  // open.
  std::call_once(opened, [] {
    for (int fd = 0; fd < 3; ++fd) handles[fd] = openHandle(std::make_shared<DescriptorObject>(fd, false));
  });
  // The constants count down from -10, so the difference is the descriptor number: for output, -10
  // - (-11) = 1. The check above keeps the index within 0 to 2.
  return handles[STD_INPUT_HANDLE - which];
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
  using namespace kvkernel;
  SpawnRequest request;
  if (commandLine != nullptr) request.arguments = splitCommandLine(commandLine);
  if (applicationName != nullptr)
    request.program = applicationName;
  else if (!request.arguments.empty())
    request.program = request.arguments.front();
  // The child needs at least its own name as first argument. When both a program and a command
  // line are given, the first argument stays as the command line has it and may differ from the
  // program.
  if (request.arguments.empty()) request.arguments.push_back(request.program);
  if (request.program.empty() || (creationFlags & ~(DETACHED_PROCESS | CREATE_NO_WINDOW)) != 0 ||
      currentDirectory != nullptr || processInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::array<std::shared_ptr<DescriptorObject>, 3> held;
  // `held` must live until startChild returns, which is why it is declared in this function. Last
  // error has been set when this fails.
  if (!standardDescriptorsOf(startupInfo, request, held)) return FALSE;
  request.environment = environmentOf(environment);

  auto process = std::make_shared<ProcessObject>();
  // Both handles are opened before the spawn, so a failure to get one cannot leave a running child
  // that the caller has no handle to.
  const HANDLE handles[2] = {openHandle(process), openHandle(process)};
  int pid = 0;
  const int error = handles[0] == 0 || handles[1] == 0 ? 0 : startChild(std::move(request), process, pid);
  if (handles[0] == 0 || handles[1] == 0 || error != 0) {
    for (const HANDLE h : handles)
      if (h != 0) closeHandle(h);
    // An `error` of 0 here means that a handle could not be opened; the last error is then left as
    // it stands.
    if (error != 0) SetLastErrorFromErrno(error);
    return FALSE;
  }
  *processInformation = {handles[0], handles[1], static_cast<DWORD>(pid), static_cast<DWORD>(pid)};
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  // The shared pointer keeps the object alive through the call even if the handle is closed
  // meanwhile.
  const auto object = kvkernel::processOf(process);
  if (object == nullptr) return FALSE;
  if (exitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = object->currentExitCode();
  return TRUE;
}
