// TypeName.cpp - demangling of run-time type names.
#include "kvapi/kvutils/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

std::string typeNameFromInfo(const std::type_info& info, const char* key) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  std::string name = key;
  // On failure there is no demangled text, so the raw name is used.
  name += status == 0 ? demangled : info.name();
  // The demangler allocates its result with malloc; freeing null does nothing.
  std::free(demangled);
  return name;
}
