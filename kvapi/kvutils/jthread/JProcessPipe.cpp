// JProcessPipe.cpp - pipes, environment block, command line and start of a child.
#include "kvapi/kvutils/jthread/JProcessPipe.h"

#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/ChildEnvironment.h"
#include "kvapi/kvutils/jthread/ChildCommandLine.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/handles.h"

namespace {

// Starts a child with redirected standard streams and keeps the parent's side of them. The start
// runs in a fixed order: create the wanted pipes, build environment and command line, create the
// process, close the child's ends, then turn the parent's ends into file sockets. Until that last
// step the pipe ends belong to local PipeEnds objects, which the error path closes; afterwards the
// sockets belong to the JProcessPipe.
constexpr int kExceptionLevel = 10;
constexpr DWORD kStartupInfoSize = 68;

// Both ends of one pipe; ends still held here are closed at the end of start.
struct PipeEnds {
  HANDLE read = 0;
  HANDLE write = 0;

  void create(bool wanted, const char* function) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (wanted && !CreatePipe(&read, &write, &inheritable, 0))
      throw new JSysError(GetLastError(), function, __FILE__, __LINE__);
  }
  void closeAll() {
    for (HANDLE* end : {&read, &write})
      if (*end != 0) {
        CloseHandle(*end);
        *end = 0;
      }
  }
  // A file socket over `end`, which this object then no longer holds; null when not piped.
  static JFileSocket* wrap(HANDLE& end) {
    if (end == 0) return nullptr;
    auto* socket = new JFileSocket(end);
    // Clearing the end hands ownership to the socket, so a later closeAll cannot close the same
    // handle a second time.
    end = 0;
    return socket;
  }
};

// STARTF_USESTDHANDLES makes all three handle fields count, so a stream without a pipe needs the
// parent's own standard handle here.
HANDLE childEnd(HANDLE pipeEnd, DWORD standard) { return pipeEnd != 0 ? pipeEnd : GetStdHandle(standard); }

// The parent's environment block with the extra entries merged in.
std::string childEnvironment(const char* const* extraEnvironment) {
  LPCH parent = GetEnvironmentStringsA();
  if (parent == nullptr) throw new JSysError(GetLastError(), "GetEnvironmentStrings", __FILE__, __LINE__);
  std::string block = mergeEnvironment(parent, extraEnvironment);
  FreeEnvironmentStringsA(parent);
  return block;
}

}  // namespace

JProcessPipe::JProcessPipe(bool pipeInput, bool pipeOutput, bool pipeError)
    : pipeInput(pipeInput), pipeOutput(pipeOutput), pipeError(pipeError) {}

JProcessPipe::~JProcessPipe() {
  if (process.hProcess != 0) CloseHandle(process.hProcess);
  delete output;
  delete input;
  delete error;
}

void JProcessPipe::start(const char* program, const char* const* arguments, const char* const* extraEnvironment) {
  PipeEnds in;
  PipeEnds out;
  PipeEnds err;
  try {
    in.create(pipeInput, "CreatePipe for stdin");
    out.create(pipeOutput, "CreatePipe for stdout");
    err.create(pipeError, "CreatePipe for stderr");

    STARTUPINFOA startup{};
    startup.cb = kStartupInfoSize;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childEnd(in.read, STD_INPUT_HANDLE);
    startup.hStdOutput = childEnd(out.write, STD_OUTPUT_HANDLE);
    startup.hStdError = childEnd(err.write, STD_ERROR_HANDLE);

    std::string environment = childEnvironment(extraEnvironment);
    std::string commandLine = buildCommandLine(program, arguments);
    // With no separate application name, the system takes the program from the first item of the
    // command line, which is why a path with blanks must be quoted. Handle inheritance must be on
    // for the child to receive its pipe ends.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | DETACHED_PROCESS,
                        environment.data(), nullptr, &startup, &process))
      throw new JSysError(GetLastError(), "CreateProcess", __FILE__, __LINE__);

    // The parent has to drop its copies of the child's ends: while it still held a write end,
    // reading the child's output would never reach end of file.
    for (HANDLE* childsEnd : {&err.write, &out.write, &in.read})
      if (*childsEnd != 0) {
        CloseHandle(*childsEnd);
        *childsEnd = 0;
      }
    // Only the process handle is needed later, for the exit code and for waiting.
    CloseHandle(process.hThread);
    process.hThread = 0;

    output = PipeEnds::wrap(out.read);
    input = PipeEnds::wrap(in.write);
    error = PipeEnds::wrap(err.read);
  } catch (JError* failure) {
    char text[1024] = "";
    failure->describe(text, sizeof text);
    log(kExceptionLevel, text, __FILE__, __LINE__, "Exception CATCH", nullptr);
    in.closeAll();
    out.closeAll();
    err.closeAll();
    // Passes on the same error object, so it must not be deleted here.
    throw;
  }
}

uint32_t JProcessPipe::getExitCode() {
  DWORD code = 0;
  if (!GetExitCodeProcess(process.hProcess, &code))
    throw new JSysError(GetLastError(), "GetExitCodeProcess", __FILE__, __LINE__);
  return code;
}

void JProcessPipe::deleteInput() {
  delete input;
  // Keeps the destructor from deleting the stream again.
  input = nullptr;
}
