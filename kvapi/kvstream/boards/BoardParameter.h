// BoardParameter.h - one tuning parameter of a board chip, and the parameters of one chip.
//
// A parameter is read and set by name through the text control of the channel that owns it:
// "<board>.<chip>.<name>?" and "<board>.<chip>.<name>=<value>" (BoardParameterControl.h answers
// them). The second-generation driver builds one BoardParameterSet per chip at construction from
// the descriptors the board reports: kind 1 a BinaryBoardParameter, kinds 2 and 3 a
// RangeBoardParameter. The channel owns its sets (keyed by chip name) and each set its parameters.
//
// Thread safety: none of its own; a set is built on the driver's constructing thread and then only
// read. get and set are as safe as the channel's text control.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class VideoCtl;
class BoardParameterSet;

class BoardParameter {
 public:
  BoardParameter(BoardParameterSet* set, std::string name, std::string secondText);
  virtual ~BoardParameter() = default;
  BoardParameter(const BoardParameter&) = delete;
  BoardParameter& operator=(const BoardParameter&) = delete;

  // Sets the parameter to its stored value.
  virtual int32_t apply() = 0;

  // The text-control result of the read; on 0 `*value` holds the value, otherwise it is untouched.
  int32_t get(int32_t* value) const;
  // The text-control result of setting `value`.
  int32_t set(int32_t value) const;

  BoardParameterSet* getSet() const { return parameterSet; }
  const std::string& getName() const { return name; }
  const std::string& getSecondText() const { return secondText; }

 private:
  BoardParameterSet* parameterSet;  // not owned
  std::string name;
  std::string secondText;
};

// A switch: apply sets 1 or 0.
class BinaryBoardParameter : public BoardParameter {
 public:
  BinaryBoardParameter(BoardParameterSet* set, std::string name, std::string secondText, bool value);
  int32_t apply() override;
  bool getValue() const { return value; }

 private:
  bool value;
};

// A value with two bounds (stored, not checked): apply sets the default.
class RangeBoardParameter : public BoardParameter {
 public:
  RangeBoardParameter(BoardParameterSet* set, std::string name, std::string secondText, int32_t firstBound,
                      int32_t secondBound, int32_t defaultValue);
  int32_t apply() override;
  int32_t getFirstBound() const { return firstBound; }
  int32_t getSecondBound() const { return secondBound; }
  int32_t getDefault() const { return defaultValue; }

 private:
  int32_t firstBound;
  int32_t secondBound;
  int32_t defaultValue;
};

class BoardParameterSet {
 public:
  // `textControl`: the owning channel's; `boardName`: its text-control class name ("Korvane2").
  BoardParameterSet(VideoCtl* textControl, std::string boardName, int32_t chipIndex, std::string chipName);
  // Deletes every parameter.
  ~BoardParameterSet();
  BoardParameterSet(const BoardParameterSet&) = delete;
  BoardParameterSet& operator=(const BoardParameterSet&) = delete;

  // The parameter called `name`, null when none.
  BoardParameter* find(const std::string& name) const;
  // Takes `parameter` under its name. Returns false, and deletes it, when the name is taken.
  bool add(BoardParameter* parameter);
  // Every parameter name, in name order (the list is emptied first).
  void list(std::vector<std::string>* names) const;

  VideoCtl* getTextControl() const { return textControl; }
  const std::string& getBoardName() const { return boardName; }
  int32_t getChipIndex() const { return chipIndex; }
  const std::string& getChipName() const { return chipName; }

 private:
  VideoCtl* textControl;  // not owned
  std::string boardName;
  int32_t chipIndex;
  std::string chipName;
  std::map<std::string, BoardParameter*> parameters;  // owned
};
