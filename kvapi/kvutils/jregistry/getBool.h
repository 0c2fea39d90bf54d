// getBool.h - a registry number read as a boolean, for every key class with the DWORD getters.
//
// Written once for the system keys (JSystemRegistryKey) and the light keys, which share no base
// class: `Key` needs getDWORD(name) and getDWORD(name, uint32_t* out).
#pragma once

#include <cstdint>

// Whether the number `name` is not 0. Raises what key.getDWORD(name) raises, for a missing value
// too.
template <class Key>
bool getBool(const Key& key, const char* name) {
  return key.getDWORD(name) != 0;
}

// Quiet form: false, with *out untouched, when the value is missing; otherwise true and *out set
// to whether the number is not 0.
template <class Key>
bool getBool(const Key& key, const char* name, bool* out) {
  uint32_t number = 0;
  if (!key.getDWORD(name, &number)) return false;
  *out = number != 0;
  return true;
}
