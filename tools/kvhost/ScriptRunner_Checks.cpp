// ScriptRunner_Checks.cpp - waiting for events and time, checking values, printing.
#include <cstdlib>

#include "platform/com/automation/varconv.h"
#include "platform/kernel/sync.h"
#include "tools/kvhost/MessagePump.h"
#include "tools/kvhost/ScriptRunner.h"

namespace {

// Lets a script pass time, check values and print text. Both wait and sleep block inside
// pumpUntil, which keeps the message loop running so that events can still arrive; wait gives it a
// test that asks the control's event sink for a matching event, sleep one that is never true. The
// expect command evaluates its operands through the script variables and compares them without
// involving a control. Values evaluated for a comparison are cleared before the outcome is
// reported.
const HRESULT kTimedOut = HRESULT_FROM_WIN32(WAIT_TIMEOUT);

}  // namespace

bool ScriptRunner::wait(const Words& words, Failure& failure) {
  if (words.size() < 4) return usage("wait NAME EVENT TIMEOUT [ARG...]", failure);
  HostedControl* const target = control(words, failure);
  LONG timeout = 0;
  if (target == nullptr || !integer(words, 3, "the time-out", timeout, failure)) return false;
  // The count is later cast to DWORD, where -1 would turn into 0xFFFFFFFF, the value for an
  // endless wait.
  if (timeout < 0) {
    failure = {E_INVALIDARG, "the time-out is a count of milliseconds"};
    return false;
  }
  HostEventSink* const sink = target->events();
  if (sink == nullptr) {
    failure = {CONNECT_E_NOCONNECTION, words[1].text + " is hosted without events"};
    return false;
  }
  // The wanted arguments; VT_EMPTY for "_".
  std::vector<VARIANT> wanted;
  std::string error;
  for (size_t i = 4; i < words.size() && error.empty(); ++i) {
    VARIANT& value = wanted.emplace_back();
    VariantInit(&value);
    // Only an unquoted underscore is the wildcard and keeps the VT_EMPTY from VariantInit; a
    // quoted "_" is compared as text.
    if (words[i].quoted || words[i].text != "_") variables.value(words[i], value, error);
  }
  // Compares a leading part of the event's arguments. With "_ 3" wanted, an event with (7, 3, 1)
  // matches, one with (7, 4) does not, and one with (7) is too short.
  const auto matches = [&](const std::vector<VARIANT>& arguments) {
    if (wanted.size() > arguments.size()) return false;
    for (size_t i = 0; i < wanted.size(); ++i) {
      bool equal = false;
      std::string ignored;
      // Values that cannot be compared count as a mismatch, so an argument of another type keeps
      // the wait going and does not end it with an error.
      if (wanted[i].vt != VT_EMPTY && (!compareValues(arguments[i], "==", wanted[i], 0, equal, ignored) || !equal))
        return false;
    }
    return true;
  };
  const std::string& event = words[2].text;
  // An argument that could not be read skips the wait altogether.
  const bool arrived =
      error.empty() && pumpUntil([&] { return sink->takeEvent(event, matches); }, static_cast<DWORD>(timeout));
  // The matcher refers to `wanted`, so the values are cleared only after the wait has ended.
  clearValues(wanted);
  if (!error.empty()) {
    failure = {E_INVALIDARG, error};
    return false;
  }
  if (!arrived) {
    sink->dropAll();
    failure = {kTimedOut, "no " + event + (words.size() > 4 ? " with those arguments" : "") + " within " +
                              std::to_string(timeout) + " ms"};
    return false;
  }
  output.line(words[1].text + "." + event + " received");
  return true;
}

bool ScriptRunner::sleep(const Words& words, Failure& failure) {
  LONG milliseconds = 0;
  if (words.size() != 2) return usage("sleep MS", failure);
  if (!integer(words, 1, "the time", milliseconds, failure)) return false;
  if (milliseconds < 0) {
    failure = {E_INVALIDARG, "the time is a count of milliseconds"};
    return false;
  }
  pumpUntil([] { return false; }, static_cast<DWORD>(milliseconds));
  return true;
}

bool ScriptRunner::expect(const Words& words, Failure& failure) {
  const bool tolerant = words.size() == 5 && words[2].text == "~=";
  if (words.size() != 4 && !tolerant) return usage("expect VALUE OP VALUE | expect VALUE ~= VALUE TOLERANCE", failure);
  VARIANT values[3];
  // All three are initialised even when no tolerance is given, because the clearing loop below
  // visits all three.
  for (VARIANT& value : values) VariantInit(&value);
  std::string error;
  bool holds = false;
  double tolerance = 0;
  bool compared = variables.value(words[1], values[0], error) && variables.value(words[3], values[1], error);
  if (compared && tolerant) {
    // A tolerance written as an integer is accepted: 1 becomes 1.0.
    compared =
        variables.value(words[4], values[2], error) && SUCCEEDED(VariantChangeType(&values[2], &values[2], 0, VT_R8));
    // A failed conversion sets no text of its own, unlike a value that could not be read, so the
    // message is supplied here.
    if (!compared && error.empty()) error = "the tolerance is a number: " + words[4].text;
    tolerance = values[2].dblVal;
  }
  compared = compared && compareValues(values[0], words[2].text, values[1], tolerance, holds, error);
  if (compared && !holds)
    error = "expected " + shownValue(values[0]) + " " + words[2].text + " " + shownValue(values[1]) +
            (tolerant ? " within " + words[4].text : std::string());
  // Taken before the values are cleared, since the success line is printed afterwards.
  const std::string shown = shownValue(values[0]) + " " + words[2].text + " " + shownValue(values[1]);
  for (VARIANT& value : values) VariantClear(&value);
  if (!compared || !holds) {
    // E_FAIL means the comparison worked and came out false; E_INVALIDARG means that a value or
    // the operator could not be used.
    failure = {compared ? E_FAIL : E_INVALIDARG, error};
    return false;
  }
  output.line("expect " + shown + " holds");
  return true;
}

// The line is printed only once each word has expanded, so a failure in a later word prints none
// of it. A print without words gives an empty line.
bool ScriptRunner::print(const Words& words, Failure& failure) {
  std::string line;
  for (size_t i = 1; i < words.size(); ++i) {
    std::string expanded;
    std::string error;
    if (!variables.expand(words[i].text, expanded, error)) {
      failure = {E_INVALIDARG, error};
      return false;
    }
    line += (i > 1 ? " " : "") + expanded;
  }
  output.line(line);
  return true;
}

bool ScriptRunner::echo(const Words& words, Failure& failure) {
  if (words.size() != 2 || (words[1].text != "on" && words[1].text != "off")) return usage("echo on|off", failure);
  echoing = words[1].text == "on";
  return true;
}
