// JProcessPipe.h - a child program whose standard streams the parent reads and writes as file
// sockets.
//
// Each of the child's standard input, output and error is either connected to an anonymous pipe,
// whose parent end is handed out as a JFileSocket, or shared with the parent. The child's
// environment is the parent's, extended (never overridden) by extra entries
// (ChildEnvironment.h); its command line follows ChildCommandLine.h. The child is neither waited
// for nor stopped by the destructor; its pipes break when the parent's ends are closed.
//
// Thread safety: one thread starts the child; then output, error and input may each be used by
// its own thread. No locks.
#pragma once

#include <cstdint>

#include "platform/kernel/process.h"

class JFileSocket;

class JProcessPipe {
 public:
  // Stores which streams to pipe; no child yet.
  JProcessPipe(bool pipeInput, bool pipeOutput, bool pipeError);
  // Closes the process handles and deletes the three streams.
  virtual ~JProcessPipe();
  JProcessPipe(const JProcessPipe&) = delete;
  JProcessPipe& operator=(const JProcessPipe&) = delete;

  // Starts `program` with the arguments from arguments[1] on (null-terminated; arguments[0]
  // stands for the program) and the null-terminated "NAME=value" `extraEnvironment` (may be
  // null). Raises JSysError "CreatePipe for stdin", "CreatePipe for stdout", "CreatePipe for
  // stderr", "GetEnvironmentStrings", "CreateProcess" (also, with ERROR_INVALID_PARAMETER, for a
  // program or argument holding a double quote); the error is logged as "Exception CATCH" at
  // EXCEPTION (10) and every pipe end made is closed before it is raised again.
  // REQUIRES: called once.
  void start(const char* program, const char* const* arguments, const char* const* extraEnvironment);
  // STILL_ACTIVE (259) while the child runs, then its exit code. Raises JSysError
  // "GetExitCodeProcess".
  uint32_t getExitCode();

  // The parent's ends: null when not piped or before start; owned by this object.
  JFileSocket* getOutput() const { return output; }
  JFileSocket* getInput() const { return input; }
  JFileSocket* getError() const { return error; }
  // Deletes the input stream, which ends the child's standard input.
  void deleteInput();
  // The child's process handle (0 before start), signalled when the child has ended.
  HANDLE getProcessHandle() const { return process.hProcess; }

 private:
  JFileSocket* output = nullptr;
  JFileSocket* input = nullptr;
  JFileSocket* error = nullptr;
  bool pipeInput;
  bool pipeOutput;
  bool pipeError;
  PROCESS_INFORMATION process{};
};
