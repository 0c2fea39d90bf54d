// KVMMCycleBackup.cpp - a cycle item's failover: moving to its backup and fallback source, each
// prepared first from the source that failed (a preset picture for its kind, or the backup
// notice on a source the user gave).
#include <string>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"

namespace {

constexpr uint32_t kNoticeBackColor = 6;
constexpr uint32_t kNoticeSize = 18;

// A source the user configured: neither empty nor a picture standing in for a failed source.
bool isUserSource(const KVMMSource& source) {
  return !source.isEmpty() && !isPresetOf({PresetFamily::kNetwork, PresetFamily::kFile, PresetFamily::kOpenChannel,
                                           PresetFamily::kClosedChannel},
                                          source);
}

// "Backup (<name>)" at the left of the bottom line, or of the top line when the monitor's own
// text sits at the bottom.
KVMMOsd backupNotice(const KVMMChannelManager& monitor, const char* failedName) {
  const KVMMOsd& monitorText = monitor.defaultOsd();
  const bool monitorTextAtBottom =
      monitorText.differentText(KVMMOsd::emptyOsd()) && monitorText.y() == KVMMOsd::kBottom;
  const std::string text = std::string("Backup (") + failedName + ")";
  return KVMMOsd(KVMMOsd::kLeft, monitorTextAtBottom ? KVMMOsd::kTop : KVMMOsd::kBottom, text.c_str(),
                 KVMMOsd::kAlertColor, kNoticeBackColor, static_cast<uint32_t>(monitor.noticeTransparency()),
                 kNoticeSize);
}

// The preset standing in for `failed` on an output of `outputFormat`; the idle picture when the
// family has none.
const KVMMSource& presetFor(const KVMMSource& failed, int32_t outputFormat) {
  const SharedCam::CameraDesc& desc = failed.description();
  PresetFamily family = PresetFamily::kNetwork;
  if (desc.type() == SharedCam::kLocal)
    family = KorvaneChannel::isOpen(desc.board()) ? PresetFamily::kOpenChannel : PresetFamily::kClosedChannel;
  else if (desc.type() == SharedCam::kFile)
    family = PresetFamily::kFile;
  const int32_t level = static_cast<int32_t>(desc.temporalLevel());
  const KVMMSource& preset = selectPreset(family, level, outputFormat);
  return preset.isEmpty() ? selectPreset(PresetFamily::kIdle, level, outputFormat) : preset;
}

}  // namespace

void KVMMCycle::cycleSource::switchToBackup(KVMMChannelManager* monitor, int32_t outputFormat) {
  if (current == Current::kMain) prepareBackup(monitor, outputFormat);
  current = Current::kBackup;
}

void KVMMCycle::cycleSource::switchToFallback(KVMMChannelManager* monitor, int32_t outputFormat) {
  if (current == Current::kBackup) prepareFallback(monitor, outputFormat);
  current = Current::kFallback;
}

void KVMMCycle::cycleSource::prepareBackup(KVMMChannelManager* monitor, int32_t outputFormat) {
  if (isUserSource(backup)) {
    backup.addOsd(backupNotice(*monitor, main.getName()));
    return;
  }
  backup.assign(presetFor(main, outputFormat));
  backup.setOsds(main.osds());
}

void KVMMCycle::cycleSource::prepareFallback(KVMMChannelManager* monitor, int32_t outputFormat) {
  if (isPresetOf({PresetFamily::kNetwork, PresetFamily::kFile, PresetFamily::kOpenChannel, PresetFamily::kClosedChannel,
                  PresetFamily::kIdle},
                 backup)) {
    fallback.assign(backup);
    fallback.setOsds(main.osds());
  } else if (isUserSource(fallback)) {
    fallback.addOsd(backupNotice(*monitor, backup.getName()));
  } else {
    fallback.assign(presetFor(backup, outputFormat));
    fallback.setOsds(backup.osds());
  }
}
