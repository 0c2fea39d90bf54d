// mixer_state.cpp - the simulated mixer devices: the default layout and its simulated form.
#include "platform/winmm/mixer_state_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using kvtest::MixerControlLayout;
using kvtest::MixerDestinationLayout;
using kvtest::MixerDeviceLayout;
using kvtest::MixerLineLayout;

// Turns layout descriptions into simulated mixer devices and keeps them in one state object for
// the process. For each destination, buildMixerDevice builds the line, then the sources with their
// controls, and last the destination's own controls, because a list control there takes its items
// from the finished sources. Control identifiers come from one running count per device, while
// line identifiers are computed from positions. mixerState fills itself with the default layout on
// first use, and findSimLine then finds lines by component type.
template <size_t N>
void copyName(CHAR (&target)[N], const std::string& name) {
  // One byte is kept for the terminator, so a 20-character name in a 16-byte array keeps its first
  // 15 characters.
  const size_t length = std::min(name.size(), N - 1);
  std::memcpy(target, name.data(), length);
  target[length] = '\0';
}

// Compares the class bits alone, so single-select and multiple-select lists both count, the mux
// among them.
bool isList(DWORD type) { return (type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST; }

bool isSingleSelect(DWORD type) {
  return isList(type) && (type & MIXERCONTROL_CT_SUBCLASS_MASK) == MIXERCONTROL_CT_SC_LIST_SINGLE;
}

SimControl buildControl(const MixerControlLayout& layout, const MIXERLINEA& line, const std::vector<SimLine>& itemLines,
                        DWORD id) {
  SimControl control{};
  MIXERCONTROLA& d = control.desc;
  d.cbStruct = sizeof(MIXERCONTROLA);
  d.dwControlID = id;
  d.dwControlType = layout.type;
  d.fdwControl = layout.flags;
  if (isList(layout.type)) {
    // A list needs the multiple flag even when the layout leaves it out, since the item count
    // below is taken from d.fdwControl and not from layout.flags.
    d.fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
    d.cMultipleItems = static_cast<DWORD>(itemLines.size());
    for (const SimLine& item : itemLines) {
      MIXERCONTROLDETAILS_LISTTEXTA text{};
      // The two parameters tie a list item to its source line: the line identifier first, then the
      // component type.
      text.dwParam1 = item.desc.dwLineID;
      text.dwParam2 = item.desc.dwComponentType;
      std::memcpy(text.szName, item.desc.szName, sizeof(text.szName));
      control.texts.push_back(text);
    }
  }
  // An unnamed control is called after its line, so one on "Wave" becomes "Wave control".
  const std::string name = layout.name.empty() ? std::string(line.szShortName) + " control" : layout.name;
  copyName(d.szShortName, name);
  copyName(d.szName, name);
  d.Bounds.lMinimum = layout.minimum;
  d.Bounds.lMaximum = layout.maximum;
  d.Metrics.cSteps = layout.steps;
  // Both counts are at least 1, so a list without items, or a line with 0 channels, still holds a
  // word.
  control.channels = (d.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : std::max<DWORD>(1, line.cChannels);
  control.items = (d.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? std::max<DWORD>(1, d.cMultipleItems) : 1;
  // A volume on a two-channel line gets 2 * 1 = 2 words; a uniform mux over three sources gets 1 *
  // 3 = 3.
  control.words.assign(control.channels * control.items, 0);
  // Surplus layout values are dropped, and words without a value keep the 0 assigned above.
  std::copy_n(layout.values.begin(), std::min(layout.values.size(), control.words.size()), control.words.begin());
  // Words are grouped by item, so the first `channels` words are item 0. A uniform mux over three
  // sources starts as 1, 0, 0.
  if (layout.values.empty() && isSingleSelect(layout.type) && !itemLines.empty())
    std::fill_n(control.words.begin(), control.channels, 1u);
  return control;
}

// Fills the description only. The caller adds the controls that cControls already counts, and sets
// cConnections for a destination; a source keeps 0 there.
SimLine buildLine(const MixerLineLayout& layout, DWORD destination, DWORD source, DWORD id, bool isSource) {
  SimLine line{};
  MIXERLINEA& d = line.desc;
  d.cbStruct = sizeof(MIXERLINEA);
  d.dwDestination = destination;
  d.dwSource = isSource ? source : 0;
  d.dwLineID = id;
  d.fdwLine = layout.flags | (isSource ? MIXERLINE_LINEF_SOURCE : 0);
  d.dwComponentType = layout.componentType;
  d.cChannels = layout.channels;
  d.cControls = static_cast<DWORD>(layout.controls.size());
  const std::string name = layout.name.empty() ? "Line " + std::to_string(id) : layout.name;
  copyName(d.szShortName, name);
  copyName(d.szName, name);
  return line;
}

MixerControlLayout control(DWORD type, DWORD flags = 0) {
  MixerControlLayout layout;
  layout.type = type;
  layout.flags = flags;
  // Boolean controls such as mute take the range 0 to 1 in place of the volume-like default of 0
  // to 65535.
  if ((type & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_BOOLEAN) {
    layout.maximum = 1;
    layout.steps = 0;
  }
  return layout;
}

MixerLineLayout line(DWORD type, const char* name, std::vector<MixerControlLayout> controls) {
  MixerLineLayout layout;
  layout.componentType = type;
  layout.name = name;
  layout.controls = std::move(controls);
  return layout;
}

}  // namespace

namespace kvtest {

MixerDeviceLayout defaultMixerDevice() {
  const MixerControlLayout volume = control(MIXERCONTROL_CONTROLTYPE_VOLUME);
  const MixerControlLayout mute = control(MIXERCONTROL_CONTROLTYPE_MUTE, MIXERCONTROL_CONTROLF_UNIFORM);
  MixerDestinationLayout speakers{line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers", {volume, mute}),
                                  {line(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", {volume, mute}),
                                   line(MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", {volume, mute}),
                                   line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", {volume, mute}),
                                   line(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", {volume, mute})}};
  // The mux lists these sources in order, so Line In is item 0 and starts selected.
  MixerDestinationLayout waveIn{line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording",
                                     {volume, control(MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLF_UNIFORM)}),
                                {line(MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", {volume}),
                                 line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", {volume}),
                                 line(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", {volume})}};
  MixerDeviceLayout device;
  device.destinations = {speakers, waveIn};
  return device;
}

}  // namespace kvtest

SimDevice buildMixerDevice(const MixerDeviceLayout& layout) {
  SimDevice device{};
  device.caps.wMid = 1;
  device.caps.wPid = 1;
  device.caps.vDriverVersion = 0x0100;
  copyName(device.caps.szPname, layout.productName);
  device.caps.cDestinations = static_cast<DWORD>(layout.destinations.size());
  DWORD nextControl = 1;
  for (DWORD d = 0; d < layout.destinations.size(); ++d) {
    const MixerDestinationLayout& destLayout = layout.destinations[d];
    SimDestination dest;
    dest.line = buildLine(destLayout.line, d, 0, d, false);
    dest.line.desc.cConnections = static_cast<DWORD>(destLayout.sources.size());
    for (DWORD s = 0; s < destLayout.sources.size(); ++s) {
      const MixerLineLayout& sourceLayout = destLayout.sources[s];
      // Adding 1 to the source index keeps the high word nonzero, so a source cannot share an
      // identifier with a destination, whose identifier is its plain index. Source 0 of
      // destination 1 gets 0x10001.
      SimLine source = buildLine(sourceLayout, d, s, ((s + 1) << 16) | d, true);
      for (const MixerControlLayout& c : sourceLayout.controls)
        source.controls.push_back(buildControl(c, source.desc, {}, nextControl++));
      dest.sources.push_back(std::move(source));
    }
    for (const MixerControlLayout& c : destLayout.line.controls)
      dest.line.controls.push_back(buildControl(c, dest.line.desc, dest.sources, nextControl++));
    device.destinations.push_back(std::move(dest));
  }
  return device;
}

// The static's initialization runs once even when threads race here, so filling the device list
// needs no lock. The object is never deleted and stays usable while other statics are destroyed at
// exit.
MixerState& mixerState() {
  static MixerState* const state = [] {
    auto* made = new MixerState;
    made->devices.push_back(buildMixerDevice(kvtest::defaultMixerDevice()));
    return made;
  }();
  return *state;
}

SimLine* findSimLine(SimDevice& device, DWORD destinationType, DWORD sourceType) {
  for (SimDestination& dest : device.destinations) {
    if (dest.line.desc.dwComponentType != destinationType) continue;
    if (sourceType == 0) return &dest.line;
    for (SimLine& source : dest.sources)
      if (source.desc.dwComponentType == sourceType) return &source;
    // The search ends at the first destination of the type, even if a later one of the same type
    // has the source.
    return nullptr;
  }
  return nullptr;
}
