// vecOfOsd.h - an ordered list of on-screen text lines, serialisable as one parameter group.
//
// Saved under "vecofosd_size" (the count) and, per entry i, the entry's seven keys named
// "vecofosdat<i>_<field>"; with an index n the keys are "vecofosd_size<n>" and
// "vecofosd<n>at<i>_<field>". The descriptor list is rebuilt at each save and load, so saving
// the same list twice gives the same keys.
//
// Thread safety: none; a value used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "surveillance/KVService/Common/JSerializableObject.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"

class vecOfOsd : public JSerializableObject {
 public:
  // Copies and assignment take the entries; the descriptor list is only filled during save and
  // load, as it points into the entries.
  vecOfOsd() = default;

  // A copy of the list.
  std::vector<KVMMOsd> items() const { return entries; }
  void assign(const std::vector<KVMMOsd>& list);
  void assign(const vecOfOsd& other);
  void add(const KVMMOsd& osd);
  // Removes every entry at `osd`'s iX and iY, then appends `osd`.
  void addOrReplace(const KVMMOsd& osd);
  // REQUIRES: i < size().
  const KVMMOsd& at(size_t i) const { return entries[i]; }
  KVMMOsd& at(size_t i) { return entries[i]; }
  size_t size() const { return entries.size(); }
  bool isEmpty() const { return entries.empty(); }
  void clear();
  // Same length and pairwise the same texts (KVMMOsd::sameText); nothing else is compared.
  bool equals(const vecOfOsd& other) const;

  // The count, then each entry's keys; always true.
  bool save(VariableList& out, int32_t index) override;
  // False, the list unchanged, without the count key; false with the list emptied when an entry
  // lacks any of its keys, or when the count exceeds what the parameters can hold (seven keys an
  // entry). A count below 0 loads as an empty list.
  bool load(const JParams& in, int32_t index) override;
  void describeFields() override {}

 private:
  // The descriptors of the count and of every entry, named for `index`.
  void describeEntries(int32_t index);
  // Empties the descriptor list and gives every entry its own keys back.
  void releaseEntries();

  std::vector<KVMMOsd> entries;
  int32_t count = 0;  // the count while saving
};
