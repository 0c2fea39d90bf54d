// JMixer.cpp - the logical lines of the sound-card mixer over its device and control objects.
#include "kvapi/kvutils/jmixer/JMixer.h"

#include <algorithm>
#include <cmath>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jmixer/JMixerError.h"
#include "kvapi/kvutils/jmixer/JMuteControl.h"
#include "kvapi/kvutils/jmixer/JMuxControl.h"
#include "kvapi/kvutils/jmixer/JVolumeControl.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"

namespace {

// Maps line values 1 to 9 onto the speakers and wave-input destinations of one device and works
// their sources, volumes and mutes. Opening caches both destinations with their sources and
// settles the mode, on which the recording methods then branch: a mux is set by line type, while
// per-source switches are reached through the cached line identifiers. Volume and mute calls leave
// the cache aside and bind by line type each time.
constexpr uint32_t kNoSource = 0xFFFF;

MixerLineEntry entryOf(int32_t value, const MIXERLINEA& line) {
  MixerLineEntry entry;
  entry.value = value;
  // The length is bounded by the array size, so a name that fills szName without a terminator is
  // not read past its end.
  entry.name.assign(line.szName, strnlen(line.szName, sizeof(line.szName)));
  entry.id = line.dwLineID;
  entry.channels = line.cChannels;
  return entry;
}

// The destination of line value `line` (1 to 9); other values throw "invalid line type".
uint32_t destinationOf(int32_t line) {
  if (line >= 1 && line <= 5) return kLineDstSpeakers;
  if (line >= 6 && line <= 9) return kLineDstWaveIn;
  throw new JTextError("invalid line type", __FILE__, __LINE__);
}

}  // namespace

JMixer::JMixer() : mode(kNotOpened) {}

JMixer::JMixer(UINT id) : JMixer() { open(id); }

JMixer::~JMixer() { close(); }

uint32_t JMixer::sourceTypeOf(int32_t line) {
  switch (line) {
    case 2: return kLineSrcWaveOut;
    case 3:
    case 7: return kLineSrcLine;
    case 4:
    case 8: return kLineSrcMicrophone;
    case 5:
    case 9: return kLineSrcCompactDisc;
    default: return kNoSource;
  }
}

int32_t JMixer::lineOf(uint32_t lineType) {
  switch (lineType) {
    case kLineDstSpeakers: return 1;
    case kLineSrcWaveOut: return 2;
    case kLineSrcLine: return 3;
    case kLineSrcMicrophone: return 4;
    case kLineSrcCompactDisc: return 5;
    case kLineDstWaveIn: return 6;
    default: return -1;
  }
}

void JMixer::open(UINT id) {
  // The lists below are only appended to, so without this a second open would add to the lines of
  // the first device.
  close();
  try {
    device.open(id);
    for (const MIXERLINEA& destination : device.enumDestinationLines()) {
      const DWORD type = OSDefineToLineType(destination.dwComponentType);
      if (type == kLineDstSpeakers) {
        playbackDestination = entryOf(1, destination);
        for (const MIXERLINEA& source : device.enumSourceLines(destination))
          playbackSources.push_back(entryOf(lineOf(OSDefineToLineType(source.dwComponentType)), source));
      } else if (type == kLineDstWaveIn) {
        recordingDestination = entryOf(6, destination);
        for (const MIXERLINEA& source : device.enumSourceLines(destination))
          recordingSources.push_back(entryOf(lineOf(OSDefineToLineType(source.dwComponentType)), source));
        for (const MIXERCONTROLA& control : device.enumLineControls(destination)) {
          const DWORD controlType = OSDefineToControlType(control.dwControlType);
          mode = controlType == kControlMixer ? kMixer : controlType == kControlMux ? kMux : kSwitches;
        }
      }
    }
  } catch (JError* error) {
    // An error while the recording sources are read can leave the device open with mode still
    // kNotOpened; the select methods then return without writing a switch.
    logCatch(error, __FILE__, __LINE__);
  }
}

void JMixer::close() {
  device.close();
  playbackDestination = recordingDestination = MixerLineEntry{};
  playbackSources.clear();
  recordingSources.clear();
  mode = kNotOpened;
}

std::string JMixer::getProductName() const { return device.getDevCaps().szPname; }

const MixerLineEntry& JMixer::findSrc(int32_t line) const {
  const uint32_t kind = sourceTypeOf(line);
  if (kind != kNoSource)
    for (const MixerLineEntry& entry : recordingSources)
      if (sourceTypeOf(entry.value) == kind) return entry;
  throw new JMixerError("destination line not found", "findSrc", __FILE__, __LINE__);
}

bool JMixer::isAvailable(int32_t line) {
  if (!isOpen()) throw new JMixerError("mixer not open!", "isAvailable", __FILE__, __LINE__);
  try {
    const auto found = std::find_if(playbackSources.begin(), playbackSources.end(),
                                    [&](const MixerLineEntry& entry) { return entry.value == line; });
    if (found == playbackSources.end())
      throw new JMixerError("destination line not found", "findSrc", __FILE__, __LINE__);
    return true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  try {
    findSrc(line);
    return true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  return false;
}

// The switch is looked up under the recording destination, so `entry` must come from
// recordingSources.
bool JMixer::setSwitch(const MixerLineEntry& entry, uint32_t switchType, bool state) {
  JSwitchControl control(switchType);
  control.bindLineByID(device, recordingDestination.id, entry.id);
  if (!control.isValid()) return false;
  control.setState(state);
  return true;
}

// The two kinds have opposite senses: selecting writes false to a mute switch but true to an
// on-off switch. The on-off switch is tried only where no valid mute switch exists.
uint32_t JMixer::switchSource(const MixerLineEntry& entry, bool selected) {
  if (setSwitch(entry, kControlMute, !selected)) return kControlMute;
  if (setSwitch(entry, kControlOnOff, selected)) return kControlOnOff;
  return 0;
}

// Must try the kinds in the same order as switchSource, or it would read a different switch from
// the one written. A source with neither counts as not selected.
bool JMixer::switchSelected(const MixerLineEntry& entry) {
  JSwitchControl mute(kControlMute);
  mute.bindLineByID(device, recordingDestination.id, entry.id);
  if (mute.isValid()) return !mute.getState();
  JSwitchControl onOff(kControlOnOff);
  onOff.bindLineByID(device, recordingDestination.id, entry.id);
  return onOff.isValid() && onOff.getState();
}

void JMixer::selectRecordingSource(int32_t line, bool exclusive) {
  if (mode == kMux) {
    JMuxControl mux;
    mux.bindWaveIn(device);
    // Picking a mux item clears the others, so `exclusive` makes no difference here.
    mux.selectByType(sourceTypeOf(line));
    return;
  }
  if (mode != kSwitches) return;
  const MixerLineEntry& selected = findSrc(line);
  const uint32_t used = switchSource(selected, true);
  if (used == 0 || !exclusive) return;
  // The state written is the one that deselects for the kind in use: true for mute, false for
  // on-off. Identifiers are compared because several sources can share one value, such as -1 for
  // unknown types.
  for (const MixerLineEntry& other : recordingSources)
    if (other.id != selected.id) setSwitch(other, used, used == kControlMute);
}

bool JMixer::isRecordingSourceSelected(int32_t line) {
  if (mode == kMux) {
    JMuxControl mux;
    mux.bindWaveIn(device);
    return mux.itemType(mux.selectedIndex()) == sourceTypeOf(line);
  }
  if (mode == kMixer) return false;
  // A closed mixer also gets here; its source list is empty, so findSrc throws.
  return switchSelected(findSrc(line));
}

void JMixer::selectRecordingSources(const std::vector<int32_t>& lines, bool exclusive) {
  if (mode == kMux) {
    // A mux holds one source, so only the first line is used and the rest are ignored.
    if (!lines.empty()) selectRecordingSource(lines.front(), exclusive);
    return;
  }
  if (mode != kSwitches) return;
  std::vector<uint32_t> chosen;
  for (const int32_t line : lines) {
    chosen.push_back(findSrc(line).id);
    // Passes false so that lines of one call do not switch each other off: with 7 and 8, an
    // exclusive 8 would deselect 7. An unknown line throws from findSrc after the lines before it
    // have been switched.
    selectRecordingSource(line, false);
  }
  if (!exclusive) return;
  // An empty `lines` with `exclusive` set deselects every recording source.
  for (const MixerLineEntry& entry : recordingSources)
    if (std::find(chosen.begin(), chosen.end(), entry.id) == chosen.end()) switchSource(entry, false);
}

void JMixer::deselectRecordingSource(int32_t line) {
  // A mux selection can only be replaced by another one, so there is nothing to switch off.
  if (mode == kMux || mode == kMixer) return;
  switchSource(findSrc(line), false);
}

void JMixer::deselectRecordingSources(const std::vector<int32_t>& lines) {
  for (const int32_t line : lines) deselectRecordingSource(line);
}

void JMixer::selectAllRecordingSources() {
  if (mode != kSwitches) return;
  for (const MixerLineEntry& entry : recordingSources) switchSource(entry, true);
}

void JMixer::deselectAllRecordingSources() {
  if (mode != kSwitches) return;
  for (const MixerLineEntry& entry : recordingSources) switchSource(entry, false);
}

// The answers follow the order of `lines`. In mux and mixer modes the result is empty whatever was
// asked, so callers must check its size before indexing.
std::vector<bool> JMixer::areRecordingSourcesSelected(const std::vector<int32_t>& lines) {
  std::vector<bool> answers;
  if (mode == kMux || mode == kMixer) return answers;
  for (const int32_t line : lines) answers.push_back(isRecordingSourceSelected(line));
  return answers;
}

namespace {

// Binds `volume` to line `line` (1 to 9) of `device`.
void bindVolume(JVolumeControl& volume, JMixerDevice& device, int32_t line) {
  const uint32_t destination = destinationOf(line);
  // The two masters are destinations themselves and pass source 0; sourceTypeOf would give 0xFFFF
  // for them.
  const bool master = line == 1 || line == 6;
  volume.bindLine(device, destination, master ? 0 : JMixer::sourceTypeOf(line));
}

}  // namespace

int32_t JMixer::getVolume(int32_t line, int channelMode) {
  JVolumeControl volume(channelMode);
  bindVolume(volume, device, line);
  const DWORD raw = volume.getVolume();
  // The bound is a signed LONG; going through DWORD keeps a maximum above 0x7FFFFFFF from turning
  // negative.
  const double maximum = static_cast<DWORD>(volume.maximum());
  if (maximum == 0) return 0;
  // Adding a half before truncating rounds to the nearest percent: 49151 of 65535 is 74.9996,
  // which becomes 75 instead of 74.
  return static_cast<int32_t>(std::trunc(raw * 100.0 / maximum + 0.5));
}

void JMixer::setVolume(int32_t line, int32_t percent, int channelMode) {
  JVolumeControl volume(channelMode);
  bindVolume(volume, device, line);
  // With a maximum of 65535, 50 percent gives 32767.5, rounded to 32768, and getVolume turns that
  // back into 50.
  const double maximum = static_cast<DWORD>(volume.maximum());
  // Through a signed width, so that a percent below 0 gives a value the control refuses instead of
  // an undefined conversion.
  volume.setVolume(static_cast<DWORD>(static_cast<int64_t>(std::trunc(maximum * percent * 0.01 + 0.5))));
}

namespace {

void bindMute(JMuteControl& mute, JMixerDevice& device, int32_t line) {
  if (line < 1 || line > 5) throw new JTextError("invalid line type", __FILE__, __LINE__);
  mute.bindSpeakers(device, line == 1 ? 0 : JMixer::sourceTypeOf(line));
}

}  // namespace

bool JMixer::setMute(int32_t line, bool muted) {
  JMuteControl mute;
  bindMute(mute, device, line);
  return mute.setState(muted);
}

bool JMixer::isMuted(int32_t line) {
  JMuteControl mute;
  bindMute(mute, device, line);
  return mute.getState();
}
