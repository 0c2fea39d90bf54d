// ScriptRunner_Calls.cpp - property puts and gets and method calls, with variables and
// out-parameters.
#include <deque>

#include "platform/com/automation/ValueSlot.h"
#include "tools/kvhost/PrerequisiteHints.h"
#include "tools/kvhost/ScriptRunner.h"

namespace {

// An argument "&VAR".
bool isOutWord(const ScriptWord& word) { return !word.quoted && word.text.size() > 1 && word.text[0] == '&'; }

// The values a call's out-parameters point at, by the name of the variable each one sets.
struct OutSlots {
  // A deque because the arguments hold pointers to these values: emplace_back on a deque leaves
  // existing elements in place, whereas a growing vector would move them and leave earlier
  // arguments dangling.
  std::deque<VARIANT> values;
  // Runs parallel to `values`: names[i] is the variable to set from values[i].
  std::vector<std::string> names;

  // The slots own whatever the called method wrote into them, such as a BSTR. Clearing them here
  // covers the success and failure paths of the caller.
  ~OutSlots() {
    for (VARIANT& value : values) VariantClear(&value);
  }
  // A reference of `declared` (VT_BYREF | a type) to a new empty value, into `argument`.
  bool add(const std::string& name, VARTYPE declared, VARIANT& argument) {
    // For a declared type VT_BYREF | VT_BSTR the base is VT_BSTR. A parameter without VT_BYREF, or
    // with no type behind it, is refused before a slot is created.
    const VARTYPE base = declared & ~VT_BYREF;
    if ((declared & VT_BYREF) == 0 || base == VT_EMPTY) return false;
    VARIANT& slot = values.emplace_back();
    VariantInit(&slot);
    names.push_back(name);
    argument.vt = declared;
    // A VARIANT parameter points at the whole slot, which stays VT_EMPTY until the method fills it
    // in.
    if (base == VT_VARIANT) {
      argument.pvarVal = &slot;
      return true;
    }
    // Other types point at the data inside the slot. The method writes only that data, so the slot
    // must be given its type here for later printing, copying and clearing to read it correctly.
    slot.vt = base;
    argument.byref = kvcom::valueOf(slot);
    return true;
  }
};

}  // namespace

bool ScriptRunner::set(const Words& words, Failure& failure) {
  if (words.size() != 4) return usage("set NAME PROPERTY VALUE", failure);
  return invoke(words, CallKind::PropertyPut, nullptr, failure);
}

bool ScriptRunner::get(const Words& words, Failure& failure) {
  if (words.size() != 3) return usage("get NAME PROPERTY", failure);
  return invoke(words, CallKind::PropertyGet, nullptr, failure);
}

bool ScriptRunner::call(const Words& words, Failure& failure) {
  if (words.size() < 3) return usage("call NAME METHOD ARGS...", failure);
  return invoke(words, CallKind::Method, nullptr, failure);
}

bool ScriptRunner::let(const Words& words, Failure& failure) {
  const bool getting = words.size() == 6 && words[3].text == "get";
  const bool calling = words.size() >= 6 && words[3].text == "call";
  if (words[1].quoted || words[2].text != "=" || (!getting && !calling))
    return usage("let VAR = call NAME METHOD ARGS... | let VAR = get NAME PROPERTY", failure);
  // Drops "let VAR =" so that the rest has the layout invoke expects: "let n = get doc Count"
  // becomes "get doc Count", with the control in word 1 and the member in word 2.
  const Words called(words.begin() + 3, words.end());
  VARIANT result;
  VariantInit(&result);
  const bool done = invoke(called, getting ? CallKind::PropertyGet : CallKind::Method, &result, failure);
  // A failed call leaves the variable as it was.
  if (done) variables.set(words[1].text, result);
  VariantClear(&result);
  return done;
}

// Shared by set, get, call and let. `kept`, when not null, must already be initialised, because
// VariantCopy clears its destination before copying.
bool ScriptRunner::invoke(const Words& words, CallKind kind, VARIANT* kept, Failure& failure) {
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  const std::string& member = words[2].text;
  std::vector<VARIANT> arguments;
  OutSlots outs;
  std::vector<VARTYPE> declared;
  std::string error;
  for (size_t i = 3; i < words.size() && error.empty(); ++i) {
    VARIANT& argument = arguments.emplace_back();
    VariantInit(&argument);
    if (!isOutWord(words[i])) {
      variables.value(words[i], argument, error);
      continue;
    }
    // Looked up on meeting an &VAR, so a call with plain values does not ask for parameter types
    // here.
    if (declared.empty()) declared = target->parameterTypes(member);
    // Arguments start at word 3. In "call doc Find "a" &n" the word &n is word 4, so it has index
    // 1 and is checked against the second declared parameter; an error calls it argument 2.
    const size_t index = i - 3;
    if (kind != CallKind::Method || index >= declared.size() ||
        !outs.add(words[i].text.substr(1), declared[index], argument))
      error = "argument " + std::to_string(index + 1) + " of " + member + " is not an out-parameter";
  }
  if (!error.empty()) {
    clearValues(arguments);
    failure = {E_INVALIDARG, error};
    return false;
  }
  VARIANT result;
  VariantInit(&result);
  CallFailure callFailure;
  const HRESULT hr = callMember(target->dispatch(), member, kind, arguments, result, callFailure);
  if (SUCCEEDED(hr)) {
    std::string line = words[1].text + "." + member;
    // A put has exactly one argument, which set ensures by requiring four words, so arguments[0]
    // exists.
    if (kind == CallKind::PropertyPut)
      line += " := " + shownValue(arguments[0]);
    else
      line += result.vt == VT_EMPTY ? std::string(" done") : " = " + shownValue(result);
    // Variables are set from out-parameters only when the call succeeded; after a failure they
    // keep their values.
    for (size_t i = 0; i < outs.names.size(); ++i) {
      variables.set(outs.names[i], outs.values[i]);
      line += ", " + outs.names[i] + " = " + shownValue(outs.values[i]);
    }
    output.line(line);
    const std::string hint = prerequisiteHint(target->progId(), words[1].text, member, result);
    if (!hint.empty()) output.line(hint);
    if (kept != nullptr) VariantCopy(kept, &result);
  } else {
    failure = {hr, callFailure.text};
  }
  // `outs` is still alive here, so references held by the arguments point at existing slots while
  // they are cleared.
  clearValues(arguments);
  VariantClear(&result);
  return SUCCEEDED(hr);
}
