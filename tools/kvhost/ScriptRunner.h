// ScriptRunner.h - the host's script mode: one command per line, run on the host thread.
//
//   create NAME PROGID          create a control, advise the host's sink on its events
//   set NAME PROPERTY VALUE     property put with a typed literal (ScriptLiteral.h)
//   get NAME PROPERTY           property get
//   call NAME METHOD ARGS...    method call with typed literals
//   members NAME                the members and events, from type information
//   wait NAME EVENT TIMEOUT     run the message loop until EVENT has arrived (ms)
//   release NAME                unadvise and release the control
// Blank lines and lines starting with '#' are skipped. Every command prints one line on success
// and events print as they arrive (HostEventSink.h); events that other threads send into the
// host's apartment arrive while a command runs its message loop (after each command, and
// throughout a wait). A failed command prints
//   error: line N: <line>: hr = 0x<HRESULT>: <text>
// and the script goes on, or stops when `stopOnError` is set. Controls still held at the end
// are released.
//
// Thread safety: one thread, inside a single-threaded apartment.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/kvhost/HostOutput.h"
#include "tools/kvhost/HostedControl.h"
#include "tools/kvhost/MemberCall.h"
#include "tools/kvhost/ScriptLine.h"

class ScriptRunner {
 public:
  ScriptRunner(HostOutput& output, bool stopOnError);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs every line of `input`. Returns 0, or 1 when a command failed and `stopOnError` is set.
  int run(std::istream& input);

 private:
  struct Failure {
    HRESULT hr;
    std::string text;
  };
  using Words = std::vector<ScriptWord>;

  // Runs one line's command; a failure is returned, not printed.
  bool runCommand(const Words& words, Failure& failure);
  bool create(const Words& words, Failure& failure);
  bool setOrGet(const Words& words, bool put, Failure& failure);
  bool call(const Words& words, Failure& failure);
  // What follows "NAME.MEMBER" on the line of a successful call, from its arguments and result.
  using ShownCall = std::function<std::string(const std::vector<VARIANT>& arguments, const VARIANT& result)>;
  // Calls member words[2] of control words[1] with the literals words[3...] and prints one line.
  bool invoke(const Words& words, CallKind kind, Failure& failure, const ShownCall& shown);
  bool members(const Words& words, Failure& failure);
  bool wait(const Words& words, Failure& failure);
  bool release(const Words& words, Failure& failure);
  // The control named words[1], or null with `failure` set.
  HostedControl* control(const Words& words, Failure& failure);

  HostOutput& output;
  const bool stopOnError;
  std::map<std::string, std::unique_ptr<HostedControl>> controls;
};
