/*
 * Constructor and destructor both change the variable through apply(), where null means remove.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

ScopedEnv::ScopedEnv(const char* name, const char* value, void (*afterChange)())
    : name(name), afterChange(afterChange) {
  // Copied before apply() because setenv may invalidate getenv's pointer; a variable that was
  // unset leaves previous without a value.
  if (const char* old = std::getenv(name)) previous = old;
  apply(value);
}

ScopedEnv::~ScopedEnv() { apply(previous ? previous->c_str() : nullptr); }

void ScopedEnv::apply(const char* value) const {
  if (value)
    ::setenv(name.c_str(), value, 1);
  else
    ::unsetenv(name.c_str());
  if (afterChange) afterChange();
}
