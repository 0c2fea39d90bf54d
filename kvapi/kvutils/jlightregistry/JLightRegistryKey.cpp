// JLightRegistryKey.cpp - the light registry's tree, its keys and their values and lists.
#include "kvapi/kvutils/jlightregistry/JLightRegistryKey.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jregistry/JLightRegistryNode.h"

namespace {

// Keeps a registry-like tree of nodes in memory, reached through key objects that each refer to
// one node and are counted in it. A node belongs to its parent's map until deleteFrom unlinks it;
// if keys still refer to it then, the last dropReference frees it. Paths are walked one component
// at a time by findNode and createFrom. Reads go through findValue and typedValue, writes through
// store. One process-wide lock guards tree and counts, and methods call each other while holding
// it, so the mutex must let its owner lock it again.
JMutex& treeLock() {
  static JMutex lock;
  return lock;
}

// Built on first use. No parent map holds it, so deleteFrom cannot mark it deleted and
// dropReference does not try to free it.
JLightRegistryNode& rootNode() {
  static JLightRegistryNode root{"HKEY_LOCAL_MACHINE", {}, {}, 0, false};
  return root;
}

JLightRegistryNode* rootFor(HKEY root) {
  // Raised while the caller's argument is evaluated, before the key lets go of its node, so a
  // wrong root leaves the key as it was.
  if (root != HKEY_LOCAL_MACHINE) throw new JTextError("Light key only support HKEY_LOCAL_MACHINE", __FILE__, __LINE__);
  return &rootNode();
}

const char* orEmpty(const char* text) { return text ? text : ""; }

// Splits off the first component of `rest`; false when none is left (after the last one).
bool nextComponent(std::string_view& rest, std::string_view& component, bool& more) {
  if (!more) return false;
  const size_t slash = rest.find('\\');
  // The flag marks the end, not an empty rest: "A\" yields "A" and then an empty component, and an
  // empty path yields one empty component.
  more = slash != std::string_view::npos;
  component = rest.substr(0, slash);
  rest = more ? rest.substr(slash + 1) : std::string_view();
  return true;
}

// The node `path` names beneath `start`: null when a component is missing and `quiet`, else
// "Light subkey '<path from the missing component on>' of '<node>' not found".
JLightRegistryNode* findNode(JLightRegistryNode* start, std::string_view path, bool quiet) {
  JLightRegistryNode* current = start;
  std::string_view rest = path, component;
  bool more = true;
  // `remaining` still starts at the component being looked up, for the message: if B is missing in
  // "A\B\C", it reports 'B\C' of 'A'.
  for (std::string_view remaining = rest; nextComponent(rest, component, more); remaining = rest) {
    const auto found = current->subKeys.find(std::string(component));
    if (found == current->subKeys.end()) {
      if (quiet) return nullptr;
      throw new JTextError(__FILE__, __LINE__, "Light subkey '%.*s' of '%s' not found",
                           static_cast<int>(remaining.size()), remaining.data(), current->name.c_str());
    }
    current = found->second.get();
  }
  return current;
}

// A node still in the tree stays at count zero because its parent's map owns it; only an unlinked
// one is freed here. The caller must hold treeLock.
void dropReference(JLightRegistryNode* node) {
  if (node != nullptr && --node->referenceCount == 0 && node->deleted) delete node;
}

void copyName(char (&field)[256], const std::string& name) {
  // A 300-character name is cut to its first 255, leaving room for the terminator.
  const size_t length = std::min(name.size(), sizeof field - 1);
  std::memcpy(field, name.data(), length);
  field[length] = '\0';
}

template <class Info>
void toArray(std::vector<Info>&& entries, Info** list, int* count) {
  *list = nullptr;
  *count = 0;
  // No entries leave a null list and count 0; otherwise the caller owns the array and releases it
  // with delete[].
  if (entries.empty()) return;
  *list = new Info[entries.size()];
  std::move(entries.begin(), entries.end(), *list);
  *count = static_cast<int>(entries.size());
}

}  // namespace

// The copy shares the node, so changes made through one key are seen through the other.
JLightRegistryKey::JLightRegistryKey(const JLightRegistryKey& other) : JRegistryKey(other) {
  JAutoLock lock(treeLock());
  refer(other.node);
}

JLightRegistryKey::~JLightRegistryKey() {
  JAutoLock lock(treeLock());
  dropReference(node);
}

JLightRegistryNode* JLightRegistryKey::requireNode() const {
  if (node == nullptr) throw new JTextError("Invalid light key", __FILE__, __LINE__);
  return node;
}

void JLightRegistryKey::refer(JLightRegistryNode* target) {
  // Counted before the old node is dropped, so referring again to the same deleted node cannot
  // free it in between.
  if (target != nullptr) ++target->referenceCount;
  dropReference(std::exchange(node, target));
}

bool JLightRegistryKey::open(HKEY root, const char* path, uint32_t, bool quiet) {
  return openFrom(rootFor(root), path, quiet);
}

bool JLightRegistryKey::open(const JLightRegistryKey& parent, const char* path, uint32_t, bool quiet) {
  JAutoLock lock(treeLock());
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy keeps the parent's node
  JLightRegistryKey start(parent);  // while this key lets go of its own
  // With key.open(key, "Sub") the parent loses its node here too, which is why the lookup goes on
  // from `start`.
  refer(nullptr);
  return openFrom(start.requireNode(), path, quiet);
}

// Lets go of the old node first, so a failed lookup, quiet or not, leaves the key without one.
// `start` must be kept alive by something other than this key, since that release may free a
// deleted node.
bool JLightRegistryKey::openFrom(JLightRegistryNode* start, const char* path, bool quiet) {
  JAutoLock lock(treeLock());
  refer(nullptr);
  JLightRegistryNode* found = findNode(start, orEmpty(path), quiet);
  if (found == nullptr) return false;
  refer(found);
  return true;
}

bool JLightRegistryKey::create(HKEY root, const char* path, uint32_t) { return createFrom(rootFor(root), path); }

bool JLightRegistryKey::create(const JLightRegistryKey& parent, const char* path, uint32_t) {
  JAutoLock lock(treeLock());
  JLightRegistryKey start(parent);  // NOLINT(performance-unnecessary-copy-initialization): as in open
  refer(nullptr);
  return createFrom(start.requireNode(), path);
}

// Makes the missing components on the way down and returns true if at least one was new: with only
// A present, "A\B\C" adds B and C, and a second call returns false.
bool JLightRegistryKey::createFrom(JLightRegistryNode* start, const char* path) {
  JAutoLock lock(treeLock());
  refer(nullptr);
  JLightRegistryNode* current = start;
  bool added = false;
  std::string_view rest = orEmpty(path), component;
  bool more = true;
  for (std::string_view remaining = rest; nextComponent(rest, component, more); remaining = rest) {
    // Only `start` can be deleted, as the nodes below it are reached through maps that still hold
    // them. A child added here would hang from a node no path leads to, and dropReference would
    // free it along with that node.
    if (current->deleted)
      throw new JTextError(__FILE__, __LINE__, "Cannot create subkey '%.*s' of deleted key '%s'",
                           static_cast<int>(remaining.size()), remaining.data(), current->name.c_str());
    auto& slot = current->subKeys[std::string(component)];
    // The map's [] has just inserted an empty pointer if the name was missing, so null means a new
    // node.
    if (!slot) {
      slot = std::make_unique<JLightRegistryNode>();
      slot->name = std::string(component);
      added = true;
    }
    current = slot.get();
  }
  refer(current);
  return added;
}

bool JLightRegistryKey::deleteKey(const char* subKey) { return deleteFrom(requireNode(), subKey); }

bool JLightRegistryKey::deleteKey(HKEY root, const char* subKey) { return deleteFrom(rootFor(root), subKey); }

// Deletes the whole subtree from the bottom up: a temporary key on the target deletes each child
// through this same method, then the target is unlinked from its parent. A missing path returns
// false.
bool JLightRegistryKey::deleteFrom(JLightRegistryNode* start, const char* subKey) {
  JAutoLock lock(treeLock());
  const std::string_view path = orEmpty(subKey);
  JLightRegistryKey sub;
  if (sub.openFrom(start, subKey, true)) {
    std::vector<std::string> names;  // whole names: the 256-byte list entries would cut long ones
    // Collected first because each deletion erases from this map. A name holds no '\', as paths
    // are split there, so it is a path of one step.
    for (const auto& entry : sub.node->subKeys) names.push_back(entry.first);
    try {
      for (const std::string& name : names) sub.deleteKey(name.c_str());
    } catch (JError* error) {
      // Each level of the recursion logs and rethrows; children deleted before the error stay
      // deleted.
      logCaughtError(*error, __FILE__, __LINE__);
      throw;
    }
  }
  // Drops the helper's own reference, so the count tested below covers only other keys.
  sub.refer(nullptr);
  const size_t slash = path.rfind('\\');
  // "A\B\C" looks up "A\B" as the parent and erases "C" from it; a path without '\' is erased from
  // `start` itself.
  JLightRegistryNode* parent = slash == std::string_view::npos ? start : findNode(start, path.substr(0, slash), true);
  if (parent == nullptr) return false;
  const auto found = parent->subKeys.find(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
  if (found == parent->subKeys.end()) return false;
  JLightRegistryNode* target = found->second.get();
  if (!target->subKeys.empty())
    throw new JTextError(__FILE__, __LINE__, "Cannot delete key '%s' which has subkeys", target->name.c_str());
  // Keys still on the node can go on reading, overwriting and deleting its values, but store and
  // createFrom refuse to add to it.
  target->deleted = true;
  if (target->referenceCount > 0) (void)found->second.release();  // the keys that refer to it own it now
  parent->subKeys.erase(found);
  return true;
}

// The pointer leads into the node's map, so it may be used only while treeLock is held and the
// value is not erased. A null name means the same value as "".
const JLightRegistryValue* JLightRegistryKey::findValue(const char* name, bool quiet) const {
  const JLightRegistryNode* held = requireNode();
  const auto found = held->values.find(orEmpty(name));
  if (found != held->values.end()) return &found->second;
  if (quiet) return nullptr;
  throw new JTextError(__FILE__, __LINE__, "Light value '%s' of key '%s' not found", orEmpty(name), held->name.c_str());
}

// `quiet` covers only a missing value; a value of another type raises even then, so the getters
// returning bool can throw too.
const JLightRegistryValue* JLightRegistryKey::typedValue(const char* name, uint32_t type, bool quiet) const {
  const JLightRegistryValue* value = findValue(name, quiet);
  if (value != nullptr && value->type != type)
    throw new JTextError(__FILE__, __LINE__,
                         "Type mismatch for light value '%s' of key '%s' : expected %s, really is %s", orEmpty(name),
                         node->name.c_str(), lightTypeName(type), lightTypeName(value->type));
  return value;
}

// With null `data` this only reports type and size; otherwise `size` must be given and hold the
// room available. A 10-byte value read with *size 64 leaves 10 there. When the room is too small,
// *type is already set but *size is unchanged.
bool JLightRegistryKey::queryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size, bool quiet) const {
  JAutoLock lock(treeLock());
  const JLightRegistryValue* value = findValue(name, quiet);
  if (value == nullptr) return false;
  if (type != nullptr) *type = value->type;
  if (data != nullptr) {
    if (*size < value->size())
      throw new JTextError(__FILE__, __LINE__,
                           "Light value '%s' of key '%s' too big for output buffer : values size %d, available %d",
                           orEmpty(name), node->name.c_str(), static_cast<int>(value->size()), static_cast<int>(*size));
    value->copyTo(data);
  }
  if (size != nullptr) *size = value->size();
  return true;
}

uint32_t JLightRegistryKey::getDWORD(const char* name) const {
  JAutoLock lock(treeLock());
  // Not quiet, so typedValue raises instead of returning null and the result needs no check.
  return static_cast<uint32_t>(typedValue(name, REG_DWORD, false)->number);
}

bool JLightRegistryKey::getDWORD(const char* name, uint32_t* out) const {
  JAutoLock lock(treeLock());
  const JLightRegistryValue* value = typedValue(name, REG_DWORD, true);
  // A missing value leaves *out untouched; a null `out` makes the call a plain test for presence.
  if (value == nullptr) return false;
  if (out != nullptr) *out = static_cast<uint32_t>(value->number);
  return true;
}

uint64_t JLightRegistryKey::getQWORD(const char* name) const {
  JAutoLock lock(treeLock());
  return typedValue(name, REG_QWORD, false)->number;
}

bool JLightRegistryKey::getQWORD(const char* name, uint64_t* out) const {
  JAutoLock lock(treeLock());
  const JLightRegistryValue* value = typedValue(name, REG_QWORD, true);
  if (value == nullptr) return false;
  if (out != nullptr) *out = value->number;
  return true;
}

char* JLightRegistryKey::getStringBuffer(const char* name, char* buffer, int bufferSize) const {
  JAutoLock lock(treeLock());
  const JLightRegistryValue* value = typedValue(name, REG_SZ, false);
  const size_t stored = value->data.size();
  // Room including a terminator: the stored bytes "abc" with a final zero need 4, without one also
  // 4, and empty data needs 1. The last byte is then set to zero in each case.
  const size_t needed = stored > 0 && value->data.back() == 0 ? stored : stored + 1;
  // The sign is tested first because a negative size cast to size_t would pass as a huge one.
  if (bufferSize < 0 || static_cast<size_t>(bufferSize) < needed)
    throw new JTextError(__FILE__, __LINE__,
                         "Light value '%s' of key '%s' too big for output buffer : values size %d, available %d",
                         orEmpty(name), node->name.c_str(), static_cast<int>(needed), bufferSize);
  value->copyTo(reinterpret_cast<uint8_t*>(buffer));
  buffer[needed - 1] = '\0';
  return buffer;
}

std::string JLightRegistryKey::getString(const char* name) const {
  JAutoLock lock(treeLock());
  // Copied under the lock, since another thread may replace the value once it is released.
  return std::string(typedValue(name, REG_SZ, false)->text());
}

bool JLightRegistryKey::getString(const char* name, std::string& out) const {
  JAutoLock lock(treeLock());
  const JLightRegistryValue* value = typedValue(name, REG_SZ, true);
  if (value == nullptr) return false;
  out = value->text();
  return true;
}

uint32_t JLightRegistryKey::getBinaryBuffer(const char* name, void* buffer, uint32_t bufferSize) const {
  JAutoLock lock(treeLock());
  uint32_t type = 0;
  // Overwrites `bufferSize` with the value's size, which is returned. The copy comes before the
  // type check, so a mismatch is raised with the buffer already filled; the lock held across both
  // calls makes them see the same value.
  queryValue(name, &type, static_cast<uint8_t*>(buffer), &bufferSize, false);
  typedValue(name, REG_BINARY, false);
  return bufferSize;
}

std::vector<uint8_t> JLightRegistryKey::getBinary(const char* name) const {
  JAutoLock lock(treeLock());
  return typedValue(name, REG_BINARY, false)->data;
}

bool JLightRegistryKey::getBinary(const char* name, std::vector<uint8_t>& out) const {
  JAutoLock lock(treeLock());
  const JLightRegistryValue* value = typedValue(name, REG_BINARY, true);
  if (value == nullptr) return false;
  out = value->data;
  return true;
}

void JLightRegistryKey::store(const char* name, JLightRegistryValue&& value) {
  JAutoLock lock(treeLock());
  JLightRegistryNode* held = requireNode();
  const auto found = held->values.find(orEmpty(name));
  // An existing value is replaced, type included, even on a deleted key; only adding a new one is
  // refused there.
  if (found != held->values.end()) {
    found->second = std::move(value);
    return;
  }
  if (held->deleted)
    throw new JTextError(__FILE__, __LINE__, "Cannot create new value '%s' for deleted key '%s'", orEmpty(name),
                         held->name.c_str());
  held->values.emplace(orEmpty(name), std::move(value));
}

void JLightRegistryKey::setValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
  // The value is built before store takes the lock or touches the node, so an error in building it
  // leaves the old value in place.
  store(name, JLightRegistryValue::make(type, data, size));
}

void JLightRegistryKey::setDWORD(const char* name, uint32_t value) {
  setValue(name, REG_DWORD, reinterpret_cast<const uint8_t*>(&value), sizeof value);
}

void JLightRegistryKey::setQWORD(const char* name, uint64_t value) {
  setValue(name, REG_QWORD, reinterpret_cast<const uint8_t*>(&value), sizeof value);
}

void JLightRegistryKey::setString(const char* name, const char* text) {
  const char* stored = orEmpty(text);
  // The terminator is stored too: "abc" takes 4 bytes, and null text is stored as a single zero
  // byte.
  setValue(name, REG_SZ, reinterpret_cast<const uint8_t*>(stored), static_cast<uint32_t>(std::strlen(stored) + 1));
}

void JLightRegistryKey::setBinary(const char* name, const uint8_t* data, uint32_t size) {
  setValue(name, REG_BINARY, data, size);
}

bool JLightRegistryKey::deleteValue(const char* name) {
  JAutoLock lock(treeLock());
  return requireNode()->values.erase(orEmpty(name)) > 0;
}

std::vector<JRegistryKeyInfo> JLightRegistryKey::enumSubKeys() const {
  JAutoLock lock(treeLock());
  // requireNode raises for a key without a node, so `node` can be used directly below. The lock
  // keeps this size and the loop in step.
  std::vector<JRegistryKeyInfo> entries(requireNode()->subKeys.size());
  auto entry = entries.begin();
  for (const auto& [name, sub] : node->subKeys) copyName((entry++)->name, name);
  return entries;
}

// The array is filled from a snapshot after the lock is released, so later changes to the tree do
// not show in it.
void JLightRegistryKey::enumSubKeys(JRegistryKeyInfo** list, int* count) const { toArray(enumSubKeys(), list, count); }

std::vector<JRegistryValueInfo> JLightRegistryKey::enumValues() const {
  JAutoLock lock(treeLock());
  std::vector<JRegistryValueInfo> entries(requireNode()->values.size());
  auto entry = entries.begin();
  for (const auto& [name, value] : node->values) {
    copyName(entry->name, name);
    entry->type = value.type;
    // Read through size and copyTo as in queryValue, so a listing and a query give the same bytes.
    std::vector<uint8_t> bytes(value.size());
    value.copyTo(bytes.data());
    entry->setData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ++entry;
  }
  return entries;
}

void JLightRegistryKey::enumValues(JRegistryValueInfo** list, int* count) const { toArray(enumValues(), list, count); }
