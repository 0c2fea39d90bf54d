// FieldDescriptor.h - one described member of a serialisable object: its kind, where it lives and
// the key stem it travels under.
//
// A descriptor points into the object that registered it; it is only valid while that object
// lives and is never shared between objects (see JSerializableObject.h).
//
// Thread safety: a plain value; used by the thread that uses its object.
#pragma once

#include <cstdint>

struct FieldDescriptor {
  // Kinds; 3 and 5 are also the JVariant type codes of the values they travel as.
  static constexpr uint32_t kInteger = 3;
  static constexpr uint32_t kString = 5;
  static constexpr uint32_t kObject = 6;
  // Room of every string member: 255 characters and the terminator.
  static constexpr uint32_t kTextCapacity = 256;
  static constexpr uint32_t kNameCapacity = 256;

  // `name` is copied, cut to 255 characters. `field` points to an int32_t (or uint32_t) for
  // kInteger, a char[kTextCapacity] for kString, a JSerializableObject for kObject.
  FieldDescriptor(const char* name, uint32_t kind, void* field, bool required, uint32_t width);

  uint32_t kind;
  void* field;
  uint32_t width;  // 4 for integers, 0 otherwise
  char name[kNameCapacity];
  bool required;
};
