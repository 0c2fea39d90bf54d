// registry_state.cpp - handles, hive caching and the lock-reload-apply-save protocol.
#include "platform/registry/registry_state.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/kernel/handles_internal.h"
#include "platform/registry/hive_reader.h"
#include "platform/registry/hive_writer.h"
#include "platform/registry/test_hooks.h"

namespace {

// A thread's own state, given by a test; null for the process's.
thread_local std::unique_ptr<RegistryState> tThreadState;

std::string directoryFromEnvironment() {
  const auto variable = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    // A variable set to empty text counts as unset, so the next choice applies.
    return value ? value : "";
  };
  if (std::string dir = variable("KV_REGISTRY_DIR"); !dir.empty()) return dir;
  if (std::string state = variable("XDG_STATE_HOME"); !state.empty()) return state + "/korvane";
  return variable("HOME") + "/.local/state/korvane";
}

// What an open key's handle refers to.
struct KeyObject : kvkernel::KernelObject {
  // Holds a path rather than a pointer into the tree, because a reload replaces the tree's nodes.
  KeyObject(HKEY root, KeyPath path)
      : KernelObject(kvkernel::ObjectKind::RegistryKey), root(root), path(std::move(path)) {}
  const HKEY root;
  const KeyPath path;
};

std::shared_ptr<KeyObject> keyObjectOf(HKEY handle) {
  return kvkernel::objectOf<KeyObject>(handle, kvkernel::ObjectKind::RegistryKey);
}

// Covers the two roots without a hive as well, so closing those succeeds although other calls on
// them fail.
bool isRootValue(HKEY handle) { return handle >= HKEY_CLASSES_ROOT && handle <= HKEY_DYN_DATA; }

// Used for the protected set, whose lookups compare exactly; handles keep their names as given.
KeyPath foldPath(const KeyPath& path) {
  KeyPath folded;
  for (const std::u16string& name : path) folded.push_back(foldName(name));
  return folded;
}

}  // namespace

RegistryState& RegistryState::current() {
  // Built on the first call, which is when the environment is read for the store directory.
  static RegistryState process;
  return tThreadState ? *tThreadState : process;
}

RegistryState::RegistryState()
    : storeDirectory(directoryFromEnvironment()),
      hives{{{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
             {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
             {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
             {HKEY_USERS, "HKEY_USERS"},
             {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}}} {}

LONG RegistryState::read(HKEY handle, const KeyOperation& operation) { return run(handle, operation, false); }

LONG RegistryState::change(HKEY handle, const KeyOperation& operation) { return run(handle, operation, true); }

LONG RegistryState::run(HKEY handle, const KeyOperation& operation, bool changes) {
  // Held for the whole operation. The mutex is not recursive, so an operation must not call read
  // or change on the same state.
  std::lock_guard<std::mutex> guard(mutex);
  Hive* hive = hiveOf(handle);
  // This reference keeps the object, and the path borrowed from it below, alive if another thread
  // closes the handle during the call.
  const std::shared_ptr<KeyObject> open = hive ? nullptr : keyObjectOf(handle);
  if (open) hive = hiveOf(open->root);
  if (!hive) return ERROR_INVALID_HANDLE;
  // An empty path resolves to the top of the hive, so roots and opened keys share the code below.
  static const KeyPath kRootPath;
  const KeyPath& path = open ? open->path : kRootPath;
  if (!changes) return apply(*hive, path, operation);
  // Taken before the reload in apply and held past the save. Locking later would let another
  // process write in between, and this save would overwrite its keys.
  if (const LONG error = storeLock.lock(storeDirectory)) return error;
  const LONG result = apply(*hive, path, operation);
  storeLock.unlock();
  return result;
}

LONG RegistryState::apply(Hive& hive, const KeyPath& path, const KeyOperation& operation) {
  // Must come before the lookup, since a reload replaces the nodes that `key` would point to.
  if (const LONG error = refresh(hive)) return error;
  RegKey* key = findKeyPath(hive.tree, path);
  if (!key) return ERROR_KEY_DELETED;
  KeyAccess access{hive.tree, *key, hive.root, path};
  const LONG result = operation(access);
  // Saving depends on `changed`, not on the result: a key created when no handle was free is still
  // written, and the call returns the handle error.
  if (!access.changed) return result;
  if (const LONG error = hive.file.write(pathOf(hive), writeKeyFile(hive.tree), false)) {
    // Makes the next call read the file again instead of using the unsaved change.
    hive.loaded = false;
    return error;
  }
  return result;
}

LONG RegistryState::refresh(Hive& hive) {
  const std::string path = pathOf(hive);
  // A matching stamp means the file is the one last seen, so the tree in memory is used without
  // parsing.
  if (hive.loaded && stampOf(path) == hive.file.stamp()) return ERROR_SUCCESS;
  // Cleared before reading, so that any failure below leads to a fresh read next time and a partly
  // parsed tree is not used.
  hive.loaded = false;
  std::string text;
  const DWORD error = hive.file.read(path, &text);
  if (error == ERROR_FILE_NOT_FOUND) {
    // A missing file counts as an empty hive, and the first saved change creates it. The top key
    // needs the root's name because the writer starts its paths with it.
    hive.tree = RegKey{};
    hive.tree.name.assign(hive.name, hive.name + std::char_traits<char>::length(hive.name));
  } else if (error != ERROR_SUCCESS) {
    return error;
  } else if (!readKeyFile(text, &hive.tree)) {
    // Stops apply before the operation and the save, which is what leaves the unreadable file as
    // it was.
    return ERROR_BADDB;
  }
  hive.loaded = true;
  return ERROR_SUCCESS;
}

RegistryState::Hive* RegistryState::hiveOf(HKEY root) {
  const auto it = std::find_if(hives.begin(), hives.end(), [&](const Hive& h) { return h.root == root; });
  // Opened keys and the two roots without a hive give null; run tells them apart by looking for a
  // key object.
  return it == hives.end() ? nullptr : &*it;
}

std::string RegistryState::pathOf(const Hive& hive) const { return storeDirectory + "/" + hive.name + ".reg"; }

HKEY RegistryState::openHandle(HKEY root, KeyPath path) {
  return kvkernel::openHandle(std::make_shared<KeyObject>(root, std::move(path)));
}

bool RegistryState::isProtected(HKEY root, const KeyPath& path) const {
  // Matches that one path in any case; keys beneath a protected key are not covered.
  return protectedKeys.count({root, foldPath(path)}) != 0;
}

LONG RegistryState::closeHandle(HKEY handle) {
  if (isRootValue(handle)) return ERROR_SUCCESS;
  // The kind is checked first, so a handle to some other kernel object is refused and stays open.
  return keyObjectOf(handle) && kvkernel::closeHandle(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void RegistryState::reset(const std::string& directory) {
  std::lock_guard<std::mutex> guard(mutex);
  storeDirectory = directory.empty() ? directoryFromEnvironment() : directory;
  for (Hive& hive : hives) {
    hive.tree = RegKey{};
    // Needed along with the new directory: the next call then reads from there instead of keeping
    // the emptied tree.
    hive.loaded = false;
  }
  protectedKeys.clear();
}

void RegistryState::protect(HKEY root, const KeyPath& path) {
  std::lock_guard<std::mutex> guard(mutex);
  protectedKeys.insert({root, foldPath(path)});
}

void kvtest::resetRegistry(const std::string& directory) { RegistryState::current().reset(directory); }

void kvtest::protectRegistryKey(HKEY root, const std::u16string& path) {
  RegistryState::current().protect(root, splitKeyPath(path));
}

void kvtest::useSeparateRegistryState(bool separate) {
  // Asking again with true replaces the thread's state by a fresh one, without protections and
  // with the environment's directory. False destroys it, and the thread returns to the process's
  // state.
  tThreadState = separate ? std::make_unique<RegistryState>() : nullptr;
}
