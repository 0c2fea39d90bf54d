// vecOfOsd.cpp - the list operations and its parameter form.
#include "surveillance/KVService/KVMonitorManager/vecOfOsd.h"

#include <algorithm>
#include <string>

// Holds the text entries and maps them to named parameters through a temporary descriptor list.
// save() and load() fill that list with pointers to the count and the entries, let the base class
// do the transfer, and then empty it again. The entries must therefore not be added, removed or
// moved between describeEntries() and releaseEntries().
void vecOfOsd::assign(const std::vector<KVMMOsd>& list) { entries = list; }

void vecOfOsd::assign(const vecOfOsd& other) { *this = other; }

void vecOfOsd::add(const KVMMOsd& osd) { entries.push_back(osd); }

void vecOfOsd::addOrReplace(const KVMMOsd& osd) {
  // A replaced entry does not keep its place: the new one goes to the end of the list.
  std::erase_if(entries, [&](const KVMMOsd& entry) { return entry.x() == osd.x() && entry.y() == osd.y(); });
  entries.push_back(osd);
}

void vecOfOsd::clear() { entries.clear(); }

bool vecOfOsd::equals(const vecOfOsd& other) const {
  if (entries.size() != other.entries.size()) return false;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].sameText(other.entries[i])) return false;
  return true;
}

void vecOfOsd::describeEntries(int32_t index) {
  // "vecofosdat%d_" or "vecofosd%uat%d_"
  const std::string group =
      index == -1 ? "vecofosdat" : "vecofosd" + std::to_string(static_cast<uint32_t>(index)) + "at";
  for (size_t i = 0; i < entries.size(); ++i) {
    // The prefix carries both numbers: entry 0 is "vecofosdat0_" without an index and
    // "vecofosd2at0_" with index 2.
    entries[i].describeFieldsWithPrefix((group + std::to_string(i) + "_").c_str());
    addField(FieldDescriptor("", FieldDescriptor::kObject, &entries[i], true, 0));
  }
}

void vecOfOsd::releaseEntries() {
  clearFields();
  for (KVMMOsd& entry : entries) entry.describeFields();
}

namespace {

constexpr size_t kKeysPerEntry = 7;

// "vecofosd_size", or with an index "vecofosd_size<index>".
FieldDescriptor sizeField(int32_t* count, int32_t index) {
  const std::string name =
      index == -1 ? "vecofosd_size" : "vecofosd_size" + std::to_string(static_cast<uint32_t>(index));
  return FieldDescriptor(name.c_str(), FieldDescriptor::kInteger, count, true, 4);
}

}  // namespace

bool vecOfOsd::save(VariableList& out, int32_t index) {
  clearFields();
  count = static_cast<int32_t>(entries.size());
  addField(sizeField(&count, index));
  describeEntries(index);
  // The index is already part of every name, so the base class gets -1.
  const bool saved = JSerializableObject::save(out, -1);
  releaseEntries();
  return saved;
}

bool vecOfOsd::load(const JParams& in, int32_t index) {
  clearFields();
  int32_t read = 0;
  addField(sizeField(&read, index));
  // The first pass reads only the count, as the entries cannot be described before their number is
  // known.
  if (!JSerializableObject::load(in, -1)) {
    clearFields();
    return false;
  }
  clearFields();
  // Each entry needs seven keys: a count that the parameters cannot fill fails before anything
  // is allocated for it.
  const size_t wanted = static_cast<size_t>(std::max(read, 0));
  // With 20 names present, 20 / 7 allows two entries, so a count of 3 is refused.
  if (wanted > in.getNames().size() / kKeysPerEntry) {
    entries.clear();
    return false;
  }
  // The entries must exist before they are described, because the descriptors point into them and
  // the second pass writes there.
  entries.assign(wanted, KVMMOsd::emptyOsd());
  describeEntries(index);
  bool loaded = true;
  if (!entries.empty()) loaded = JSerializableObject::load(in, -1);
  // One incomplete entry discards all of them, so no partly loaded list remains.
  if (!loaded) entries.clear();
  releaseEntries();
  return loaded;
}
