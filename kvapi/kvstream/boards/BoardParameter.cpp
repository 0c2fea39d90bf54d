// BoardParameter.cpp - board parameters read and set through their channel's text control.
#include "kvapi/kvstream/boards/BoardParameter.h"

#include <cstdio>
#include <string>

#include "kvapi/kvstream/base/VideoCtl.h"

namespace {

// Gives each board parameter access to its chip through text commands. A parameter takes the board
// name, chip name and control from its set, so get, set and apply need that set alive; the set in
// turn owns its parameters and looks them up by name.
constexpr int32_t kReplySize = 256;

std::string command(const BoardParameterSet& set, const std::string& name) {
  return set.getBoardName() + "." + set.getChipName() + "." + name;
}

}  // namespace

BoardParameter::BoardParameter(BoardParameterSet* set, std::string n, std::string second)
    : parameterSet(set), name(std::move(n)), secondText(std::move(second)) {}

int32_t BoardParameter::get(int32_t* value) const {
  // Zero-filled, so the reply is a terminated string even if the control writes nothing into it.
  char reply[kReplySize] = {};
  const int32_t result =
      parameterSet->getTextControl()->control((command(*parameterSet, name) + "?").c_str(), reply, kReplySize);
  // A failed read returns before `*value` is touched, so the caller's old content survives.
  if (result != 0) return result;
  int32_t read = 0;
  if (std::sscanf(reply, "%d", &read) == 1) *value = read;
  return 0;
}

int32_t BoardParameter::set(int32_t value) const {
  char reply[kReplySize] = {};
  const std::string text = command(*parameterSet, name) + "=" + std::to_string(value);
  return parameterSet->getTextControl()->control(text.c_str(), reply, kReplySize);
}

BinaryBoardParameter::BinaryBoardParameter(BoardParameterSet* set, std::string name, std::string secondText, bool v)
    : BoardParameter(set, std::move(name), std::move(secondText)), value(v) {}

// Goes through the same text command as set, so the result is the control's own code.
int32_t BinaryBoardParameter::apply() { return set(value ? 1 : 0); }

RangeBoardParameter::RangeBoardParameter(BoardParameterSet* set, std::string name, std::string secondText,
                                         int32_t first, int32_t second, int32_t defaultV)
    : BoardParameter(set, std::move(name), std::move(secondText)),
      firstBound(first),
      secondBound(second),
      defaultValue(defaultV) {}

int32_t RangeBoardParameter::apply() { return set(defaultValue); }

// The control pointer is just stored here; it must still be valid whenever a parameter is read or
// set.
BoardParameterSet::BoardParameterSet(VideoCtl* control, std::string board, int32_t index, std::string chip)
    : textControl(control), boardName(std::move(board)), chipIndex(index), chipName(std::move(chip)) {}

BoardParameterSet::~BoardParameterSet() {
  // Pointers handed out by find end here; the virtual destructor lets each derived parameter be
  // deleted through its base.
  for (auto& entry : parameters) delete entry.second;
}

BoardParameter* BoardParameterSet::find(const std::string& name) const {
  const auto it = parameters.find(name);
  return it != parameters.end() ? it->second : nullptr;
}

bool BoardParameterSet::add(BoardParameter* parameter) {
  // emplace leaves an existing entry in place, so the first parameter of a name wins. After false
  // the caller's pointer is dead and must not be used.
  if (!parameters.emplace(parameter->getName(), parameter).second) {
    delete parameter;
    return false;
  }
  return true;
}

void BoardParameterSet::list(std::vector<std::string>* names) const {
  names->clear();
  for (const auto& entry : parameters) names->push_back(entry.first);
}
