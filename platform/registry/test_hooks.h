// test_hooks.h - seams for the registry's tests: the store directory, protected keys, a state
// of a thread's own.
//
// Product code never includes this header. Each hook acts on the calling thread's state.
#pragma once

#include <string>

#include "platform/registry/registry.h"

namespace kvtest {

// Drops the registry's in-memory state (hives, protections) and points the store at `directory`
// (empty: the directory the environment names), as a restart of the process would. Open keys
// stay open and go on naming their paths.
void resetRegistry(const std::string& directory);

// From now on, opening or creating the key at `path` beneath `root` with any write access fails
// with ERROR_ACCESS_DENIED; read access still works.
void protectRegistryKey(HKEY root, const std::u16string& path);

// With true the calling thread gets a registry state of its own, apart from the process's, with
// its own hives and store lock, as a second process would have; with false it returns to the
// process's state.
void useSeparateRegistryState(bool separate);

}  // namespace kvtest
