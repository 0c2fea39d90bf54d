// JSerializableObject.cpp - the generic save and load over the descriptor list.
#include "surveillance/KVService/Common/JSerializableObject.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "surveillance/KVService/Common/TextField.h"

namespace {

// The name followed by the index as an unsigned number ("%s%u"), or the name alone for index -1;
// at most 255 characters.
std::string keyOf(const FieldDescriptor& field, int32_t index) {
  std::string key = field.name;
  // Name "Port" gives "Port2" for index 2 and "Port4294967294" for index -2; only -1 adds nothing.
  if (index != -1) key += std::to_string(static_cast<uint32_t>(index));
  if (key.size() >= FieldDescriptor::kNameCapacity) key.resize(FieldDescriptor::kNameCapacity - 1);
  return key;
}

// The leading decimal number of `text` (white space skipped, optional sign), its low 32 bits.
int32_t leadingInteger(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  // " 42abc" gives 42 and text without a number 0. "4294967295" gives the bits of -1, which a
  // uint32_t field reads as 4294967295 again.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

}  // namespace

bool JSerializableObject::save(VariableList& out, int32_t index) {
  if (fields.empty()) return false;
  for (const FieldDescriptor& field : fields) {
    const std::string key = keyOf(field, index);
    switch (field.kind) {
      case FieldDescriptor::kInteger: {
        // Copied as bytes because the member may be an int32_t or a uint32_t; an unsigned
        // 4294967295 travels as -1 and `load` restores the same bits.
        int32_t value;
        std::memcpy(&value, field.field, sizeof value);
        out.append(JVariant::fromInt64(key, value));
        break;
      }
      case FieldDescriptor::kString:
        out.append(JVariant::fromString(key, static_cast<const char*>(field.field)));
        break;
      case FieldDescriptor::kObject: static_cast<JSerializableObject*>(field.field)->save(out, index); break;
      default: break;
    }
  }
  // Links the whole list, not just this object's part, so variables saved earlier by other objects
  // lead on to these. A nested save has chained already, but without the fields that follow it.
  out.chain();
  return true;
}

bool JSerializableObject::load(const JParams& in, int32_t index) {
  if (fields.empty()) return false;
  for (const FieldDescriptor& field : fields) {
    if (field.kind == FieldDescriptor::kObject) {
      // An optional nested object may fail halfway; its fields loaded so far keep their new values
      // and the walk goes on.
      if (!static_cast<JSerializableObject*>(field.field)->load(in, index) && field.required) return false;
      continue;
    }
    // Unknown kinds are skipped before the `required` check, so they never fail a load.
    if (field.kind != FieldDescriptor::kInteger && field.kind != FieldDescriptor::kString) continue;
    const std::string key = keyOf(field, index);
    char* raw = nullptr;
    if (!in.getString(key, raw, false)) {
      if (field.required) return false;
      continue;
    }
    // Takes over the array that `getString` handed out, so it is freed at the end of each pass.
    const std::unique_ptr<char[]> text(raw);
    if (field.kind == FieldDescriptor::kInteger) {
      const int32_t value = leadingInteger(text.get());
      std::memcpy(field.field, &value, sizeof value);
    } else {
      copyTextField(static_cast<char*>(field.field), FieldDescriptor::kTextCapacity, text.get());
    }
  }
  return true;
}

void JSerializableObject::addField(const FieldDescriptor& descriptor) { fields.push_back(descriptor); }

void JSerializableObject::clearFields() { fields.clear(); }

void JSerializableObject::removeField(const char* name) {
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (std::strcmp(it->name, name) == 0) {
      // The erase invalidates the iterator, so the loop must end here.
      fields.erase(it);
      return;
    }
  }
}
