// FieldDescriptor.cpp - building a descriptor.
#include "surveillance/KVService/Common/FieldDescriptor.h"

#include <cstdio>

FieldDescriptor::FieldDescriptor(const char* name, uint32_t kind, void* field, bool required, uint32_t width)
    : kind(kind), field(field), width(width), name{}, required(required) {
  // `this->name` is the member buffer, which the parameter hides; a null name is stored as an
  // empty one.
  std::snprintf(this->name, sizeof this->name, "%s", name != nullptr ? name : "");
}
