// TaggedValue.h - a text or a NamedValue, with a tag telling which is set.
//
// Tag 0: empty; 1: the text is set; 2: the record is set.
//
// Thread safety: as a plain value.
#pragma once

#include <string>

#include "kvapi/kvutils/core/NamedValue.h"

class TaggedValue {
 public:
  TaggedValue() = default;
  explicit TaggedValue(std::string text) : tag(1), text(std::move(text)) {}
  explicit TaggedValue(const NamedValue& record) : tag(2), record(record) {}

  int getTag() const { return tag; }
  void setTag(int newTag) { tag = newTag; }
  const std::string& getText() const { return text; }
  NamedValue getRecord() const { return record; }

 private:
  int tag = 0;
  std::string text;
  NamedValue record;
};
