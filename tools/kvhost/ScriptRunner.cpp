// ScriptRunner.cpp - the script commands.
#include "tools/kvhost/ScriptRunner.h"

#include "common/ValueText.h"
#include "common/VariantTypeName.h"
#include "kvapi/kvutils/TextFormat.h"
#include "platform/com/RegistryText.h"
#include "platform/com/Utf8.h"
#include "platform/kernel/sync.h"
#include "tools/kvhost/MemberCall.h"
#include "tools/kvhost/MessagePump.h"
#include "tools/kvhost/ScriptLiteral.h"

namespace {

const HRESULT kTimedOut = HRESULT_FROM_WIN32(WAIT_TIMEOUT);

// '<text>' (<type>) of a value.
std::string shownValue(const VARIANT& value) {
  return "'" + kvcom::toUtf8(valueText(value)) + "' (" + variantTypeName(value.vt) + ")";
}

// The literals words[first...] as values, or false with `error` set.
bool literals(const std::vector<ScriptWord>& words, size_t first, std::vector<VARIANT>& values, std::string& error) {
  for (size_t i = first; i < words.size(); ++i) {
    VARIANT value;
    VariantInit(&value);
    if (!scriptLiteral(words[i], value, error)) return false;
    values.push_back(value);
  }
  return true;
}

void clearAll(std::vector<VARIANT>& values) {
  for (VARIANT& value : values) VariantClear(&value);
}

}  // namespace

ScriptRunner::ScriptRunner(HostOutput& output, bool stopOnError) : output(output), stopOnError(stopOnError) {}

ScriptRunner::~ScriptRunner() { controls.clear(); }

int ScriptRunner::run(std::istream& input) {
  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    std::string error;
    Failure failure{S_OK, {}};
    const std::optional<Words> words = splitScriptLine(line, error);
    bool done = false;
    if (!words)
      failure = {E_INVALIDARG, error};
    else
      done = words->empty() || runCommand(*words, failure);
    pumpPending();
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
  const std::string& command = words[0].text;
  if (words[0].quoted) {
    failure = {E_INVALIDARG, "a command is a word"};
    return false;
  }
  if (command == "create") return create(words, failure);
  if (command == "set") return setOrGet(words, true, failure);
  if (command == "get") return setOrGet(words, false, failure);
  if (command == "call") return call(words, failure);
  if (command == "members") return members(words, failure);
  if (command == "wait") return wait(words, failure);
  if (command == "release") return release(words, failure);
  failure = {E_INVALIDARG, "unknown command " + command};
  return false;
}

HostedControl* ScriptRunner::control(const Words& words, Failure& failure) {
  if (words.size() < 2) {
    failure = {E_INVALIDARG, "no control name"};
    return nullptr;
  }
  const auto found = controls.find(words[1].text);
  if (found == controls.end()) {
    failure = {E_INVALIDARG, "no control named " + words[1].text};
    return nullptr;
  }
  return found->second.get();
}

bool ScriptRunner::create(const Words& words, Failure& failure) {
  if (words.size() != 3) {
    failure = {E_INVALIDARG, "usage: create NAME PROGID"};
    return false;
  }
  const std::string& name = words[1].text;
  if (controls.count(name) != 0) {
    failure = {E_INVALIDARG, "a control named " + name + " exists"};
    return false;
  }
  std::unique_ptr<HostedControl> created;
  std::string error;
  const HRESULT hr = HostedControl::create(name, words[2].text, output, created, error);
  if (FAILED(hr)) {
    failure = {hr, error};
    return false;
  }
  const std::string classId = kvcom::toUtf8(kvcom::guidText(created->classId()));
  controls[name] = std::move(created);
  output.line(name + " = " + words[2].text + " " + classId);
  return true;
}

bool ScriptRunner::setOrGet(const Words& words, bool put, Failure& failure) {
  if (words.size() != (put ? 4u : 3u)) {
    failure = {E_INVALIDARG, put ? "usage: set NAME PROPERTY VALUE" : "usage: get NAME PROPERTY"};
    return false;
  }
  return invoke(words, put ? CallKind::PropertyPut : CallKind::PropertyGet, failure,
                [put](const std::vector<VARIANT>& arguments, const VARIANT& result) {
                  return put ? " := " + shownValue(arguments[0]) : " = " + shownValue(result);
                });
}

bool ScriptRunner::call(const Words& words, Failure& failure) {
  if (words.size() < 3) {
    failure = {E_INVALIDARG, "usage: call NAME METHOD ARGS..."};
    return false;
  }
  return invoke(words, CallKind::Method, failure, [](const std::vector<VARIANT>&, const VARIANT& result) {
    return result.vt == VT_EMPTY ? std::string(" done") : " = " + shownValue(result);
  });
}

bool ScriptRunner::invoke(const Words& words, CallKind kind, Failure& failure, const ShownCall& shown) {
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  std::vector<VARIANT> arguments;
  std::string error;
  if (!literals(words, 3, arguments, error)) {
    clearAll(arguments);
    failure = {E_INVALIDARG, error};
    return false;
  }
  VARIANT result;
  VariantInit(&result);
  CallFailure callFailure;
  const HRESULT hr = callMember(target->dispatch(), words[2].text, kind, arguments, result, callFailure);
  if (SUCCEEDED(hr))
    output.line(words[1].text + "." + words[2].text + shown(arguments, result));
  else
    failure = {hr, callFailure.text};
  clearAll(arguments);
  VariantClear(&result);
  return SUCCEEDED(hr);
}

bool ScriptRunner::members(const Words& words, Failure& failure) {
  if (words.size() != 2) {
    failure = {E_INVALIDARG, "usage: members NAME"};
    return false;
  }
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  output.line(words[1].text + " members:");
  target->listMembers(output);
  return true;
}

bool ScriptRunner::wait(const Words& words, Failure& failure) {
  if (words.size() != 4) {
    failure = {E_INVALIDARG, "usage: wait NAME EVENT TIMEOUT"};
    return false;
  }
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  VARIANT timeout;
  VariantInit(&timeout);
  std::string error;
  if (!scriptLiteral(words[3], timeout, error) || timeout.vt != VT_I4 || timeout.lVal < 0) {
    VariantClear(&timeout);
    failure = {E_INVALIDARG, "the time-out is a count of milliseconds"};
    return false;
  }
  HostEventSink* const sink = target->events();
  if (sink == nullptr) {
    failure = {CONNECT_E_NOCONNECTION, words[1].text + " is hosted without events"};
    return false;
  }
  const std::string& event = words[2].text;
  if (!pumpUntil([&] { return sink->takeEvent(event); }, static_cast<DWORD>(timeout.lVal))) {
    failure = {kTimedOut, "no " + event + " within " + words[3].text + " ms"};
    return false;
  }
  output.line(words[1].text + "." + event + " received");
  return true;
}

bool ScriptRunner::release(const Words& words, Failure& failure) {
  if (words.size() != 2) {
    failure = {E_INVALIDARG, "usage: release NAME"};
    return false;
  }
  if (control(words, failure) == nullptr) return false;
  controls.erase(words[1].text);
  output.line(words[1].text + " released");
  return true;
}
