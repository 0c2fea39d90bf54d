// ScopedEnv.h - sets or removes one environment variable for the life of a scope.
//
// Thread safety: none; the environment is process-wide, so no other thread may read it while a
// ScopedEnv is created or destroyed.
#pragma once

#include <optional>
#include <string>

class ScopedEnv {
 public:
  // Sets `name` to `value`, or removes it when `value` is null, then calls `afterChange` when
  // given (for a cache of the variable, e.g. PosixTzRule::resetForTests). The destructor puts
  // back the previous state and calls `afterChange` again.
  ScopedEnv(const char* name, const char* value, void (*afterChange)() = nullptr);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const char* value) const;

  std::string name;
  std::optional<std::string> previous;
  void (*afterChange)();
};
