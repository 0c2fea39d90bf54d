// registry_state.h - the registry's state: the hives held in memory, the store directory, the
// protected keys, and the protocol every call follows.
//
// A read re-reads a hive whose file another process replaced, then runs. A change runs as
// lock -> re-read the hive if its file changed -> apply -> save -> unlock, so that concurrent
// writers never lose each other's keys.
//
// An open key is a kernel handle (handles_internal.h) to an object that names the key by root and
// path: DuplicateHandle copies it, and it still finds its key after the hive is re-read.
//
// Thread safety: read, change, reset and protect take the state's mutex; an operation runs
// inside it and may call openHandle and isProtected only.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/registry/key_tree.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_files.h"

// What an operation sees of the key it runs on.
struct KeyAccess {
  RegKey& hiveTop;
  RegKey& key;
  HKEY root;
  const KeyPath& path;   // from the root to `key`
  bool changed = false;  // set by an operation that changed the hive
};
using KeyOperation = std::function<LONG(KeyAccess&)>;

class RegistryState {
 public:
  // The calling thread's state: the process's, unless a test gave the thread one of its own.
  static RegistryState& current();

  RegistryState();

  // Runs `operation` on the key of `handle`. Returns ERROR_INVALID_HANDLE for a handle that is
  // neither a root with a hive nor an open key, ERROR_KEY_DELETED when the key is gone, the error of
  // reading its hive, or the operation's result.
  LONG read(HKEY handle, const KeyOperation& operation);
  // As read, under the store lock. When the operation sets `changed`, the hive is saved before
  // the lock is released; a failed save returns its error and drops the hive from memory, so
  // that memory never holds what the file does not.
  LONG change(HKEY handle, const KeyOperation& operation);
  // A new handle to the key at `path` beneath `root`, never equal to a root; 0 when the kernel's
  // handle table is full. REQUIRES: inside an operation.
  static HKEY openHandle(HKEY root, KeyPath path);
  // Whether tests protect the key at `path` beneath `root`. REQUIRES: inside an operation.
  bool isProtected(HKEY root, const KeyPath& path) const;
  // Closes an open key; a root closes as a no-op. ERROR_INVALID_HANDLE for any other handle.
  static LONG closeHandle(HKEY handle);

  // Drops every hive and protection and uses `directory` (empty: the environment's).
  void reset(const std::string& directory);
  void protect(HKEY root, const KeyPath& path);

 private:
  struct Hive {
    Hive(HKEY root, const char* name) : root(root), name(name) {}
    HKEY root;
    const char* name;
    RegKey tree;
    StoreFile file;
    bool loaded = false;
  };

  LONG run(HKEY handle, const KeyOperation& operation, bool changes);
  LONG apply(Hive& hive, const KeyPath& path, const KeyOperation& operation);
  LONG refresh(Hive& hive);
  Hive* hiveOf(HKEY root);
  std::string pathOf(const Hive& hive) const;

  mutable std::mutex mutex;
  std::string storeDirectory;
  StoreLock storeLock;
  std::array<Hive, 5> hives;
  std::set<std::pair<HKEY, KeyPath>> protectedKeys;  // folded paths
};
