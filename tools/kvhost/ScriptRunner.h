// ScriptRunner.h - the host's script mode: one command per line, run on the host thread.
//
//   create NAME PROGID [load FILE]  create a control, advise the host's sink on its events and
//                                   site it (SitedControl.h) in a 360 x 288 window, loading it
//                                   from a "Name = Value" file (TextPropertyBag.h) when asked
//   set NAME PROPERTY VALUE         property put
//   get NAME PROPERTY               property get
//   call NAME METHOD ARGS...        method call; an argument &VAR passes a reference to a value
//                                   of the parameter's declared type and sets VAR from it
//   let VAR = call|get ...          as call or get, and sets VAR to the result
//   members NAME                    the members and events, from type information
//   wait NAME EVENT TIMEOUT [ARG...]  run the message loop until EVENT arrives with arguments
//                                   equal to ARG... (_ matches any) or TIMEOUT ms pass
//   ambient NAME PROPERTY VALUE     change an ambient property and tell the control
//   size NAME W H                   resize the control's window and place
//   sleep MS                        run the message loop for MS ms
//   expect VALUE OP VALUE [TOL]     check ==, !=, <, <=, >, >=, or ~= within TOL
//   snapshot NAME FILE              the control window's pixels as a .png or .bmp image
//   click|dblclick NAME X Y [left|right|middle] [shift] [ctrl], move NAME X Y,
//   wheel NAME X Y DELTA, key NAME VK, char NAME CODE, drop NAME X Y FILE...
//                                   input to the control's window (WindowInput.h)
//   print TEXT...                   the words, with $VAR replaced, on one line
//   echo on|off                     print each line, as "> line", before running it
//   show NAME, hide NAME            show or hide the control's window
//   release NAME                    deactivate, close, unsite and release the control
// Values are typed literals or $VAR (ScriptValues.h). A wait sees the events that arrived after
// the event the previous wait on that control consumed (HostEventSink.h); a wait that times out
// drops what it saw. Blank lines and lines starting with '#' are skipped. Every command but
// sleep, print and echo prints one line on success, a hint follows a display-control answer that
// shows a missing prerequisite (PrerequisiteHints.h), and events print as they arrive; events
// that other threads send into the host's apartment arrive while a command runs its message loop
// (after each command, and throughout a wait or sleep). A failed command prints
//   error: line N: <line>: hr = 0x<HRESULT>: <text>
// and the script goes on, or stops when `stopOnError` is set. Controls still held at the end are
// released. Each control's window is titled "NAME PROGID" and shows on a real display when one
// is used (platform/user/screen.h); a close request on it (its close button) releases the control
// after the running command, printing "NAME closed from its window", and later commands naming
// it fail.
//
// Thread safety: one thread, inside a single-threaded apartment.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/kvhost/HostOutput.h"
#include "tools/kvhost/HostedControl.h"
#include "tools/kvhost/MemberCall.h"
#include "tools/kvhost/ScriptLine.h"
#include "tools/kvhost/ScriptValues.h"

class ScriptRunner {
 public:
  ScriptRunner(HostOutput& output, bool stopOnError);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // A variable for the script from the command line's "NAME=VALUE" (ScriptVariables::define).
  bool define(const std::string& assignment, std::string& error) { return variables.define(assignment, error); }
  // Runs every line of `input`. Returns 0, or 1 when a command failed and `stopOnError` is set.
  int run(std::istream& input);

 private:
  struct Failure {
    HRESULT hr;
    std::string text;
  };
  using Words = std::vector<ScriptWord>;
  using Command = bool (ScriptRunner::*)(const Words& words, Failure& failure);
  static const std::map<std::string, Command>& commands();

  // Runs one line's command; a failure is returned, not printed.
  bool runCommand(const Words& words, Failure& failure);
  // The control named words[1], or null with `failure` set.
  HostedControl* control(const Words& words, Failure& failure);
  // words[index] as a 32-bit integer (a literal, or a variable holding an integer of any width
  // that fits), or false with `failure` set.
  bool integer(const Words& words, size_t index, const char* what, LONG& value, Failure& failure);
  static bool usage(const char* text, Failure& failure);

  // ScriptRunner.cpp
  bool create(const Words& words, Failure& failure);
  bool members(const Words& words, Failure& failure);
  bool ambient(const Words& words, Failure& failure);
  bool size(const Words& words, Failure& failure);
  bool release(const Words& words, Failure& failure);

  // ScriptRunner_Calls.cpp
  bool set(const Words& words, Failure& failure);
  bool get(const Words& words, Failure& failure);
  bool call(const Words& words, Failure& failure);
  bool let(const Words& words, Failure& failure);
  // Calls member words[2] of control words[1] with the values words[3...] and prints one line;
  // the result goes to `result` (left empty when null).
  bool invoke(const Words& words, CallKind kind, VARIANT* result, Failure& failure);

  // ScriptRunner_Checks.cpp
  bool wait(const Words& words, Failure& failure);
  bool sleep(const Words& words, Failure& failure);
  bool expect(const Words& words, Failure& failure);
  bool print(const Words& words, Failure& failure);
  bool echo(const Words& words, Failure& failure);

  // ScriptRunner_Windows.cpp
  bool show(const Words& words, Failure& failure);
  bool hide(const Words& words, Failure& failure);
  bool showWith(const Words& words, bool visible, Failure& failure);
  // Releases the controls whose windows were asked to close.
  void releaseClosed();

  // ScriptRunner_Input.cpp
  bool snapshot(const Words& words, Failure& failure);
  bool click(const Words& words, Failure& failure);
  bool doubleClick(const Words& words, Failure& failure);
  bool clickWith(const Words& words, bool twice, Failure& failure);
  bool move(const Words& words, Failure& failure);
  bool wheel(const Words& words, Failure& failure);
  bool key(const Words& words, Failure& failure);
  bool character(const Words& words, Failure& failure);
  bool drop(const Words& words, Failure& failure);

  HostOutput& output;
  const bool stopOnError;
  bool echoing = false;
  ScriptVariables variables;
  std::map<std::string, std::unique_ptr<HostedControl>> controls;
  std::set<std::string> closed;  // released after a close request, until created again
};
