// NamedValue.h - a record of a name, an integer and a value text.
//
// Thread safety: as a plain value.
#pragma once

#include <string>

class NamedValue {
 public:
  NamedValue() = default;
  NamedValue(std::string name, int number, std::string value)
      : name(std::move(name)), number(number), value(std::move(value)) {}

  void setName(std::string newName) { name = std::move(newName); }
  void setValue(std::string newValue) { value = std::move(newValue); }
  std::string getName() const { return name; }
  std::string getValue() const { return value; }
  int getNumber() const { return number; }
  void setNumber(int newNumber) { number = newNumber; }

 private:
  std::string name;
  int number = 0;
  std::string value;
};
