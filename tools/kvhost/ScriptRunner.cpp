// ScriptRunner.cpp - the line loop, the command table and the commands around a control's life.
#include "tools/kvhost/ScriptRunner.h"

#include <algorithm>
#include <iterator>

#include "kvapi/kvutils/core/TextFormat.h"
#include "platform/com/automation/varconv.h"
#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "tools/kvhost/MessagePump.h"
#include "tools/kvhost/TextPropertyBag.h"

// Reads a script line by line, splits each line into words, looks the first word up in a table of
// member functions and calls the match. A command reports trouble through a Failure, which the
// loop turns into one error record. Controls live in a map by name: create fills it, release
// erases from it, and the commands that act on a control search it through one shared lookup.
// After each line the loop first pumps pending messages and then handles close requests, so both
// take effect before the next line runs.
ScriptRunner::ScriptRunner(HostOutput& output, bool stopOnError) : output(output), stopOnError(stopOnError) {}

// Empties the map while the other members still exist. Left to implicit destruction, `closed`,
// declared after `controls`, would already be gone when the controls are destroyed.
ScriptRunner::~ScriptRunner() { controls.clear(); }

// Built on the first call and shared by all runners, since it holds member pointers and no object;
// runCommand supplies the object.
const std::map<std::string, ScriptRunner::Command>& ScriptRunner::commands() {
  static const std::map<std::string, Command> table = {
      {"create", &ScriptRunner::create},
      {"set", &ScriptRunner::set},
      {"get", &ScriptRunner::get},
      {"call", &ScriptRunner::call},
      {"let", &ScriptRunner::let},
      {"members", &ScriptRunner::members},
      {"wait", &ScriptRunner::wait},
      {"release", &ScriptRunner::release},
      {"ambient", &ScriptRunner::ambient},
      {"size", &ScriptRunner::size},
      {"sleep", &ScriptRunner::sleep},
      {"expect", &ScriptRunner::expect},
      {"snapshot", &ScriptRunner::snapshot},
      {"click", &ScriptRunner::click},
      {"dblclick", &ScriptRunner::doubleClick},
      {"move", &ScriptRunner::move},
      {"wheel", &ScriptRunner::wheel},
      {"key", &ScriptRunner::key},
      {"char", &ScriptRunner::character},
      {"drop", &ScriptRunner::drop},
      {"print", &ScriptRunner::print},
      {"echo", &ScriptRunner::echo},
      {"show", &ScriptRunner::show},
      {"hide", &ScriptRunner::hide},
  };
  return table;
}

int ScriptRunner::run(std::istream& input) {
  std::string line;
  // Blank and comment lines are counted too, so the number in an error record is the line's
  // position in the input.
  for (int number = 1; std::getline(input, line); ++number) {
    std::string error;
    Failure failure{S_OK, {}};
    const std::optional<Words> words = splitScriptLine(line, error);
    // Echoing happens before the command runs, so "echo off" is itself still echoed and "echo on"
    // is not. A line that cannot be split shows up only in its error record.
    if (echoing && words && !words->empty()) output.line("> " + line);
    bool done = false;
    if (!words)
      failure = {E_INVALIDARG, error};
    else
      done = words->empty() || runCommand(*words, failure);
    // Runs after failed and empty lines as well. Pumping comes first so that a close request
    // delivered here is honoured before the next line can name that control.
    pumpPending();
    releaseClosed();
    if (done) continue;
    std::string record;
    formatString(record, "error: line %d: %s: hr = 0x%.8X: %s", number, line.c_str(), static_cast<unsigned>(failure.hr),
                 failure.text.c_str());
    output.line(record);
    if (stopOnError) return 1;
  }
  return 0;
}

bool ScriptRunner::runCommand(const Words& words, Failure& failure) {
  // A quoted first word is sent straight to the not-found case, so "get" in quotes does not run
  // get.
  const auto found = words[0].quoted ? commands().end() : commands().find(words[0].text);
  if (found == commands().end()) {
    failure = {E_INVALIDARG, words[0].quoted ? "a command is a word" : "unknown command " + words[0].text};
    return false;
  }
  return (this->*found->second)(words, failure);
}

bool ScriptRunner::usage(const char* text, Failure& failure) {
  failure = {E_INVALIDARG, std::string("usage: ") + text};
  return false;
}

// The pointer is borrowed from the map and dies with the map entry, so callers use it within one
// command and do not store it. A name missing from the map is looked up in `closed` just to choose
// the error text.
HostedControl* ScriptRunner::control(const Words& words, Failure& failure) {
  if (words.size() < 2) {
    failure = {E_INVALIDARG, "no control name"};
    return nullptr;
  }
  const auto found = controls.find(words[1].text);
  if (found == controls.end()) {
    failure = {E_INVALIDARG, closed.count(words[1].text) != 0 ? words[1].text + " was closed from its window"
                                                              : "no control named " + words[1].text};
    return nullptr;
  }
  return found->second.get();
}

// The caller must have checked that words[index] exists. `value` is written only on success.
bool ScriptRunner::integer(const Words& words, size_t index, const char* what, LONG& value, Failure& failure) {
  VARIANT read;
  VariantInit(&read);
  std::string error;
  // The conversion below would also accept a string "12", a boolean (true becomes -1) or 2.6
  // (rounded to 3). Testing the type first keeps those out.
  const VARTYPE integers[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT};
  const bool ok = variables.value(words[index], read, error) &&
                  std::find(std::begin(integers), std::end(integers), read.vt) != std::end(integers) &&
                  SUCCEEDED(VariantChangeType(&read, &read, 0, VT_I4));
  if (ok) value = read.lVal;
  VariantClear(&read);
  if (!ok) failure = {E_INVALIDARG, std::string(what) + " is an integer: " + words[index].text};
  return ok;
}

// Nothing is stored under the name until the control has been created, so a failed create leaves
// the name free for another try.
bool ScriptRunner::create(const Words& words, Failure& failure) {
  const bool loading = words.size() == 5 && words[3].text == "load" && !words[3].quoted;
  if (words.size() != 3 && !loading) return usage("create NAME PROGID [load FILE]", failure);
  const std::string& name = words[1].text;
  if (controls.count(name) != 0) {
    failure = {E_INVALIDARG, "a control named " + name + " exists"};
    return false;
  }
  std::string error;
  TextPropertyBag* bag = nullptr;
  if (loading && (bag = TextPropertyBag::load(words[4].text, error)) == nullptr) {
    failure = {E_INVALIDARG, error};
    return false;
  }
  std::unique_ptr<HostedControl> created;
  const HRESULT hr = HostedControl::create(name, words[2].text, bag, output, created, error);
  // Gives up this function's own reference before the result is tested, so the success and failure
  // paths both release it.
  if (bag != nullptr) bag->Release();
  if (FAILED(hr)) {
    failure = {hr, error};
    return false;
  }
  // Has to be read before the move below, which leaves `created` null.
  const std::string classId = kvcom::toUtf8(kvcom::guidText(created->classId()));
  controls[name] = std::move(created);
  // Without this, a lookup after a later plain release would still say that the control was closed
  // from its window.
  closed.erase(name);
  output.line(name + " = " + words[2].text + " " + classId);
  return true;
}

bool ScriptRunner::members(const Words& words, Failure& failure) {
  if (words.size() != 2) return usage("members NAME", failure);
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  output.line(words[1].text + " members:");
  target->listMembers(output);
  return true;
}

bool ScriptRunner::ambient(const Words& words, Failure& failure) {
  if (words.size() != 4) return usage("ambient NAME PROPERTY VALUE", failure);
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  VARIANT value;
  VariantInit(&value);
  std::string error;
  if (!variables.value(words[3], value, error)) {
    failure = {E_INVALIDARG, error};
    return false;
  }
  // The line printed below is built from `value`, so it comes before VariantClear.
  const HRESULT hr = target->container().changeAmbient(words[2].text, value);
  if (SUCCEEDED(hr)) output.line(words[1].text + " ambient " + words[2].text + " := " + shownValue(value));
  VariantClear(&value);
  // Failures other than an unknown name carry no text; their record shows just the HRESULT.
  if (FAILED(hr)) failure = {hr, hr == DISP_E_UNKNOWNNAME ? "no ambient property " + words[2].text : std::string()};
  return SUCCEEDED(hr);
}

bool ScriptRunner::size(const Words& words, Failure& failure) {
  if (words.size() != 4) return usage("size NAME W H", failure);
  HostedControl* const target = control(words, failure);
  LONG width = 0;
  LONG height = 0;
  // The chain stops at the first failing step, and that step has already filled in `failure`.
  if (target == nullptr || !integer(words, 2, "the width", width, failure) ||
      !integer(words, 3, "the height", height, failure))
    return false;
  if (width < 1 || height < 1) {
    failure = {E_INVALIDARG, "a size is at least 1 x 1"};
    return false;
  }
  const HRESULT hr = target->container().resize(width, height);
  if (FAILED(hr)) {
    failure = {hr, "the control refuses its new place"};
    return false;
  }
  output.line(words[1].text + " size " + std::to_string(width) + " x " + std::to_string(height));
  return true;
}

bool ScriptRunner::release(const Words& words, Failure& failure) {
  if (words.size() != 2) return usage("release NAME", failure);
  // Called for its error text alone; the erase below destroys the control through its unique_ptr,
  // before the success line is printed.
  if (control(words, failure) == nullptr) return false;
  controls.erase(words[1].text);
  output.line(words[1].text + " released");
  return true;
}
