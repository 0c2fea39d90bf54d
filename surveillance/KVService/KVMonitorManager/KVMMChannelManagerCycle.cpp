// KVMMChannelManagerCycle.cpp - the current cycle of a channel manager: loading and unloading it,
// its texts on the output, and the file player of the shown source.
#include <cstring>
#include <string>

#include "kvapi/kvstream/core/ASFPlayer.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedFileCam.h"

namespace {

// Moves the channel manager from one cycle to the next and derives from the current cycle what the
// output shows. loadCycle first has unloadCurrent close the old cycle's sources and delete it,
// then takes the new cycle over, switches it to its starting item and publishes that item's
// dynamic-OSD source. refreshOsd and currentPlayer read the cycle that is current at the time,
// where a null `current` stands for the no-cycle constant.
constexpr size_t kCycleNameOffset = 268;

bool isAnyPreset(const KVMMSource& source) {
  return isPresetOf({PresetFamily::kNetwork, PresetFamily::kFile, PresetFamily::kOpenChannel, PresetFamily::kIdle,
                     PresetFamily::kFormatMismatch, PresetFamily::kClosedChannel},
                    source);
}

}  // namespace

void KVMMChannelManager::writeStatusCycleName(const char* cycleName) {
  if (statusRecord == nullptr) return;
  char* field = reinterpret_cast<char*>(statusRecord + kCycleNameOffset);
  // Keeps at most 251 characters plus the terminator. The name must not be null; callers pass ""
  // or a cycle's own name.
  const size_t length = strnlen(cycleName, kNameCapacity - 1);
  std::memcpy(field, cycleName, length);
  field[length] = '\0';
}

void KVMMChannelManager::closeItemSources(KVMMCycle::cycleSource& item) {
  closeSource(item.main, true);
  closeSource(item.backup, true);
  closeSource(item.fallback, true);
  closeDynamicSource(item.dynOsd);
}

void KVMMChannelManager::unloadCurrent() {
  if (current == nullptr) return;  // the no-cycle constant has nothing open
  KVMMCycle::cycleSource* shown = current->currentItem();
  const int32_t mode = current->getMode();
  if (mode == KVMMCycle::kPersistent) {
    if (shown != nullptr) {
      output->reset();
      dynOsd->setSource(nullptr, 0);
    }
    // A persistent cycle can have sources open in all its items, so all are closed, not just the
    // shown one.
    for (size_t i = 0; i < current->itemCount(); ++i) closeItemSources(current->item(i));
  } else if ((mode == KVMMCycle::kSequential || mode == KVMMCycle::kOverlap) && shown != nullptr) {
    output->reset();
    dynOsd->setSource(nullptr, 0);
    closeItemSources(*shown);
    // An overlap cycle keeps the previous item open until a link of the new one is up, so two
    // items may need closing.
    if (mode == KVMMCycle::kOverlap && current->previousItem() != nullptr) closeItemSources(*current->previousItem());
  }
  // Whatever the mode left open (an overlap cycle moved on before a link-up) must not outlive
  // the items that its activation contexts name.
  for (size_t i = 0; i < current->itemCount(); ++i) {
    KVMMCycle::cycleSource& item = current->item(i);
    for (KVMMSource* source : {&item.main, &item.backup, &item.fallback, &item.dynOsd})
      if (source->sharedCamera() != nullptr) closeSource(*source, true);
  }
  current->update();
  // Cleared before the delete, because linkDown compares this address on camera threads and the
  // source lives inside the cycle. It must not be cleared earlier: closeDynamicSource needs it to
  // recognise the shown source.
  currentDynOsd.store(nullptr);
  delete current;
  current = nullptr;
}

bool KVMMChannelManager::loadCycle(KVMMCycle* cycle) {
  unloadCurrent();
  writeStatusCycleName("");
  if (cycle == nullptr) {
    output->setLabel(name);
    return true;
  }
  writeStatusCycleName(cycle->getName());
  if (cycle->itemCount() == 0) {
    output->setLabel(name);
    return false;
  }
  // From here the manager owns the cycle; on the return above it still belongs to the caller.
  current = cycle;
  KVMMCycle::cycleSource* shown = cycle->currentItem();
  if (shown != nullptr)
    cycle->setCurrentIndex(cycle->previousItemIndex());  // so that the switch activates it anew
  else
    shown = &cycle->item(0);
  cycle->switchTo(shown, this);
  cycle->startClock();
  noteCurrentItem();
  return true;
}

void KVMMChannelManager::refreshOsd() {
  vecOfOsd list;
  const KVMMCycle& cycle = currentCycle();
  if (current != nullptr) current->collectOsds(list);
  // Texts of a cycle loaded from parameters replace the default text; other cycles add to it. Two
  // cycle texts thus give a list of two in the first case and three in the second, if a default
  // text is set.
  const bool cycleTextsOnly = current != nullptr && cycle.getLoadedFromParams() && list.size() != 0;
  if (defaultText.text()[0] != '\0' && !cycleTextsOnly) list.add(defaultText);
  output->setOsdList(list);
}

void KVMMChannelManager::currentPlayer(ASFPlayer*& player, std::string& playerName) const {
  player = nullptr;
  playerName.clear();
  // The no-cycle test comes first because `current` is null in that case and must not be followed.
  if (currentCycle().isNoCycle() || current->currentItem() == nullptr) return;
  const KVMMSource& shown = current->currentItem()->currentSource();
  if (isAnyPreset(shown)) return;
  auto* file = dynamic_cast<SharedFileCam*>(shown.sharedCamera());
  // The cast gives null both for a source without a camera and for a camera that is not a file
  // camera.
  if (file == nullptr) return;
  player = file->getPlayer();
  if (player != nullptr) playerName = shown.getName();
}
