// KVMMCycleParams.cpp - the parameter form of a cycle inside RPC requests.
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"

bool KVMMCycle::save(VariableList& out, int32_t) {
  clearFields();
  // The field descriptor takes a 4-byte integer, so the bool travels through a separate word;
  // load() converts it back.
  noAutoSwitchWord = noAutoSwitch ? 1 : 0;
  addField(FieldDescriptor("mode", FieldDescriptor::kInteger, &mode, true, 4));
  addField(FieldDescriptor("cyclename", FieldDescriptor::kString, name, true, 0));
  addField(FieldDescriptor("priority", FieldDescriptor::kInteger, &priority, true, 4));
  addField(FieldDescriptor("noAutoSwitch", FieldDescriptor::kInteger, &noAutoSwitchWord, true, 4));
  if (!osd.isUnset()) addField(FieldDescriptor("osd", FieldDescriptor::kObject, &osd, true, 0));
  const bool saved = JSerializableObject::save(out, -1);
  clearFields();

  // Items are laid out in three blocks with an unused index after each of the first two. For n =
  // 3, the mains take 0 to 2, the backups 4 to 6 and the dynamic text sources 8 to 10. The gap at
  // index n is what ends the scan for mains in load(), so both methods must keep the same
  // formulas.
  const int32_t n = static_cast<int32_t>(items.size());
  int32_t i = 0;
  for (cycleSource& entry : items) {
    entry.main.save(out, i);
    if (!entry.backup.isEmpty()) entry.backup.save(out, n + i + 1);
    if (!entry.dynOsd.isEmpty()) entry.dynOsd.save(out, 2 * n + i + 2);
    ++i;
  }
  return saved;
}

bool KVMMCycle::loadSource(const JParams& in, int32_t index, KVMMSource& source) {
  if (!source.load(in, index)) {
    // A failed load may leave the source partly filled; clearing it lets load() pass it on as "no
    // source".
    source.clear();
    return false;
  }
  if (source.description().type() == SharedCam::kLocal) {
    SharedCam::CameraDesc desc;
    source.getDesc(desc);
    desc.setSettingsMode(1);
    source.setDescOnly(desc);
  }
  return true;
}

bool KVMMCycle::load(const JParams& in, int32_t) {
  // Set before the fields are read, so that a request which leaves the name alone is treated as
  // carrying its own sources.
  copyTextField(name, sizeof name, "custom");
  clearFields();
  addField(FieldDescriptor("cyclename", FieldDescriptor::kString, name, false, 0));
  addField(FieldDescriptor("mode", FieldDescriptor::kInteger, &mode, true, 4));
  addField(FieldDescriptor("priority", FieldDescriptor::kInteger, &priority, false, 4));
  addField(FieldDescriptor("noAutoSwitch", FieldDescriptor::kInteger, &noAutoSwitchWord, true, 4));
  addField(FieldDescriptor("osd", FieldDescriptor::kObject, &osd, false, 0));
  const bool loaded = JSerializableObject::load(in, -1);
  clearFields();
  const bool isDefaultName = sameTextIgnoringCase(name, "default");
  // The name "default" is enough by itself: such a request is accepted even when other fields
  // could not be loaded.
  if (!loaded) return isDefaultName;
  noAutoSwitch = noAutoSwitchWord != 0;
  if (priority == 0xFFFFFFFFu) priority = 1;
  if (isDefaultName) return true;
  // Another name refers to a stored cycle, whose items come from the registry; sources in the
  // request are not read.
  if (!sameTextIgnoringCase(name, "custom")) return loadFromRegistry(name, false);

  std::vector<KVMMSource> mains;
  // The mains are read up to the first missing index before an item is added, because the backup
  // and dynamic text indexes depend on their number.
  for (;;) {
    KVMMSource source;
    if (!loadSource(in, static_cast<int32_t>(mains.size()), source)) break;
    mains.push_back(source);
  }
  const int32_t n = static_cast<int32_t>(mains.size());
  if (n == 0) return false;
  for (int32_t i = 0; i < n; ++i) {
    KVMMSource backup;
    KVMMSource dynOsd;
    // The results are ignored on purpose: both sources are optional, and a missing one stays
    // empty.
    loadSource(in, n + i + 1, backup);
    loadSource(in, 2 * n + i + 2, dynOsd);
    addItem(mains[static_cast<size_t>(i)], backup, dynOsd);
  }
  loadedFromParams = true;
  return true;
}
