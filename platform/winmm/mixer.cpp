// mixer.cpp - the mixer calls over the simulated devices of mixer_state.cpp.
#include "platform/winmm/mixer.h"

#include <algorithm>
#include <cstring>

#include "platform/winmm/mixer_state_internal.h"

namespace {

// REQUIRES: the state's lock is held. The device that `object` names (mixer.h).
MMRESULT resolveObject(MixerState& state, HMIXEROBJ object, DWORD flags, SimDevice** device) {
  // The pointer is looked up by value and dereferenced only once it is known to be open, because
  // it may be a device number in disguise. An open handle wins whatever the flags say.
  if (state.open.count(object)) {
    // A handle stores an index and not a pointer, so it is checked against the current device list
    // on each use.
    if (object->device >= state.devices.size()) return MMSYSERR_INVALHANDLE;
    *device = &state.devices[object->device];
    return MMSYSERR_NOERROR;
  }
  // From here on the object can only be a device number, which is accepted solely when the type
  // bits are zero.
  if ((flags & MIXER_OBJECTF_TYPEMASK) != MIXER_OBJECTF_MIXER) return MMSYSERR_INVALHANDLE;
  // The pointer's value is the number itself: a null object names device 0.
  const uintptr_t id = reinterpret_cast<uintptr_t>(object);
  if (id >= state.devices.size()) return MMSYSERR_BADDEVICEID;
  *device = &state.devices[id];
  return MMSYSERR_NOERROR;
}

// Searches each destination and then its sources. The pointer returned points into the device, so
// it is to be used only while the state's lock is held.
SimLine* lineById(SimDevice& device, DWORD id) {
  for (SimDestination& dest : device.destinations) {
    if (dest.line.desc.dwLineID == id) return &dest.line;
    for (SimLine& source : dest.sources)
      if (source.desc.dwLineID == id) return &source;
  }
  return nullptr;
}

// Two passes, so that a destination of the type wins over any source. Several sources may share a
// type; the first in destination order is returned, so a microphone under destination 0 hides one
// under destination 1.
SimLine* lineByType(SimDevice& device, DWORD type) {
  for (SimDestination& dest : device.destinations)
    if (dest.line.desc.dwComponentType == type) return &dest.line;
  for (SimDestination& dest : device.destinations)
    for (SimLine& source : dest.sources)
      if (source.desc.dwComponentType == type) return &source;
  return nullptr;
}

// Sets `owner` only on a match, so callers test the result before they use the line.
SimControl* controlById(SimDevice& device, DWORD id, SimLine** owner) {
  auto search = [&](SimLine& line) -> SimControl* {
    for (SimControl& control : line.controls)
      if (control.desc.dwControlID == id) {
        *owner = &line;
        return &control;
      }
    return nullptr;
  };
  for (SimDestination& dest : device.destinations) {
    if (SimControl* found = search(dest.line)) return found;
    for (SimLine& source : dest.sources)
      if (SimControl* found = search(source)) return found;
  }
  return nullptr;
}

// The control of a details request, with its shape checked (mixer.h).
MMRESULT requestedControl(SimDevice& device, const MIXERCONTROLDETAILS* details, SimControl** control) {
  // The null check sits here, so the get and set calls can hand over `details` unchecked.
  if (details == nullptr || details->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
  SimLine* line = nullptr;
  SimControl* found = controlById(device, details->dwControlID, &line);
  if (found == nullptr) return MIXERR_INVALCONTROL;
  // The channel count is compared with that of the owning line, not of the control, which may
  // store fewer channels.
  if (details->cChannels != 1 && details->cChannels != line->desc.cChannels) return MMSYSERR_INVALPARAM;
  const bool multiple = found->desc.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE;
  // The item count must match exactly, and be 0 for a control without multiple items, because the
  // callers step through the buffer by the control's own item count.
  if (details->cMultipleItems != (multiple ? found->desc.cMultipleItems : 0)) return MMSYSERR_INVALPARAM;
  if (details->paDetails == nullptr) return MMSYSERR_INVALPARAM;
  *control = found;
  return MMSYSERR_NOERROR;
}

// Whether `word` may be stored in `control`; booleans are stored as 0 or 1.
bool acceptWord(const SimControl& control, uint32_t* word) {
  const DWORD type = control.desc.dwControlType;
  const DWORD units = type & MIXERCONTROL_CT_UNITS_MASK;
  // Normalised in place through the pointer, so the caller stores the changed word: 5 becomes 1.
  // Bounds do not apply to booleans.
  if (units == MIXERCONTROL_CT_UNITS_BOOLEAN) {
    *word = *word != 0;
    return true;
  }
  // Only faders, sliders and numbers are held to bounds; other classes take any word.
  const DWORD kind = type & MIXERCONTROL_CT_CLASS_MASK;
  if (kind != MIXERCONTROL_CT_CLASS_FADER && kind != MIXERCONTROL_CT_CLASS_SLIDER &&
      kind != MIXERCONTROL_CT_CLASS_NUMBER)
    return true;
  // Signed units need a signed comparison: 0xFFFFFFFF is -1 and fits bounds of -10 to 10, but as
  // an unsigned word it would exceed the maximum.
  if (units == MIXERCONTROL_CT_UNITS_SIGNED || units == MIXERCONTROL_CT_UNITS_DECIBELS) {
    const LONG value = static_cast<LONG>(*word);
    return value >= control.desc.Bounds.lMinimum && value <= control.desc.Bounds.lMaximum;
  }
  return *word >= control.desc.Bounds.dwMinimum && *word <= control.desc.Bounds.dwMaximum;
}

}  // namespace

UINT mixerGetNumDevs() {
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  return static_cast<UINT>(state.devices.size());
}

MMRESULT mixerOpen(LPHMIXER mixer, UINT_PTR id, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  constexpr DWORD kCallbackTypeMask = 0x00070000;
  if (mixer == nullptr) return MMSYSERR_INVALPARAM;
  if (callback != 0 || (flags & kCallbackTypeMask) != 0) return MMSYSERR_INVALFLAG;
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  // Tested before the id, so that having no devices gives MMSYSERR_NODRIVER and not
  // MMSYSERR_BADDEVICEID.
  if (state.devices.empty()) return MMSYSERR_NODRIVER;
  UINT device = 0;
  // The cast serves only the lookup; the pointer is followed only if it is found in the open set.
  auto* asHandle = reinterpret_cast<MixerHandle*>(id);
  if (state.open.count(asHandle))
    device = asHandle->device;
  else if (id < state.devices.size())
    device = static_cast<UINT>(id);
  else
    return MMSYSERR_BADDEVICEID;
  // Each open makes a separate handle, even when `id` was itself a handle, so closing one leaves
  // the other usable. It belongs to the open set until mixerClose deletes it.
  auto* handle = new MixerHandle{device};
  state.open.insert(handle);
  *mixer = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  // The erase decides whether the handle is ours to delete: a second close finds nothing and
  // returns before the delete.
  if (state.open.erase(mixer) == 0) return MMSYSERR_INVALHANDLE;
  delete mixer;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size) {
  if (caps == nullptr || size == 0) return MMSYSERR_INVALPARAM;
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  SimDevice* device = nullptr;
  // These flags let resolveObject take either an open handle or a device number.
  if (const MMRESULT r = resolveObject(state, reinterpret_cast<HMIXEROBJ>(id), MIXER_OBJECTF_MIXER, &device)) return r;
  // A smaller `size` gets a truncated record rather than an error; a larger one gets no more than
  // the structure.
  std::memcpy(caps, &device->caps, std::min<size_t>(size, sizeof(MIXERCAPSA)));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags) {
  if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  SimDevice* device = nullptr;
  if (const MMRESULT r = resolveObject(state, object, flags, &device)) return r;
  const SimLine* found = nullptr;
  // The caller's record is both query and result: the fields that select the line are read here,
  // before the whole record is overwritten on success. An index out of range leaves `found` null
  // and ends as MIXERR_INVALLINE.
  switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (line->dwDestination < device->destinations.size()) found = &device->destinations[line->dwDestination].line;
      break;
    case MIXER_GETLINEINFOF_SOURCE:
      if (line->dwDestination < device->destinations.size()) {
        const SimDestination& dest = device->destinations[line->dwDestination];
        if (line->dwSource < dest.sources.size()) found = &dest.sources[line->dwSource];
      }
      break;
    case MIXER_GETLINEINFOF_LINEID: found = lineById(*device, line->dwLineID); break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE: found = lineByType(*device, line->dwComponentType); break;
    default: return MMSYSERR_INVALFLAG;
  }
  if (found == nullptr) return MIXERR_INVALLINE;
  *line = found->desc;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags) {
  if (controls == nullptr || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || controls->pamxctrl == nullptr ||
      controls->cbmxctrl < sizeof(MIXERCONTROLA))
    return MMSYSERR_INVALPARAM;
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  SimDevice* device = nullptr;
  if (const MMRESULT r = resolveObject(state, object, flags, &device)) return r;
  // Steps by the caller's record size and not by sizeof, so callers may use larger records: with
  // cbmxctrl 200, record 2 starts at byte 400.
  auto record = [&](DWORD index) {
    return reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<BYTE*>(controls->pamxctrl) + index * controls->cbmxctrl);
  };
  switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
      const SimLine* line = lineById(*device, controls->dwLineID);
      if (line == nullptr) return MIXERR_INVALLINE;
      // The count must be exact, which also means that a line without controls gives
      // MMSYSERR_INVALPARAM here.
      if (controls->cControls == 0 || controls->cControls != line->controls.size()) return MMSYSERR_INVALPARAM;
      for (DWORD i = 0; i < controls->cControls; ++i) *record(i) = line->controls[i].desc;
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
      // The incoming dwLineID is not consulted; the identifier of the line that owns the control
      // is written back to it.
      SimLine* line = nullptr;
      const SimControl* control = controlById(*device, controls->dwControlID, &line);
      if (control == nullptr) return MIXERR_INVALCONTROL;
      controls->dwLineID = line->desc.dwLineID;
      *record(0) = control->desc;
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
      const SimLine* line = lineById(*device, controls->dwLineID);
      if (line == nullptr) return MIXERR_INVALLINE;
      // Searches this line only and takes its first control of the type. The type is read from the
      // union that ONEBYID uses for the control identifier.
      for (const SimControl& control : line->controls)
        if (control.desc.dwControlType == controls->dwControlType) {
          *record(0) = control.desc;
          return MMSYSERR_NOERROR;
        }
      return MIXERR_INVALCONTROL;
    }
    default: return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  SimDevice* device = nullptr;
  if (const MMRESULT r = resolveObject(state, object, flags, &device)) return r;
  SimControl* control = nullptr;
  if (const MMRESULT r = requestedControl(*device, details, &control)) return r;
  auto* out = static_cast<BYTE*>(details->paDetails);
  const DWORD channels = details->cChannels;
  switch (flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) {
    case MIXER_GETCONTROLDETAILSF_VALUE:
      if (details->cbDetails < sizeof(uint32_t)) return MMSYSERR_INVALPARAM;
      for (DWORD item = 0; item < control->items; ++item)
        for (DWORD channel = 0; channel < channels; ++channel) {
          // Words are stored item by item, with an item's channels together: with two channels,
          // item 1 starts at word 2. The min repeats the last stored channel when the request has
          // more, so a one-channel control on a stereo line gives both channels the same value.
          const uint32_t word = control->words[item * control->channels + std::min(channel, control->channels - 1)];
          // Copied bytewise, as the caller's buffer and stride need not be aligned for a 32-bit
          // word.
          std::memcpy(out + (item * channels + channel) * details->cbDetails, &word, sizeof(word));
        }
      return MMSYSERR_NOERROR;
    case MIXER_GETCONTROLDETAILSF_LISTTEXT:
      // Only controls with list texts can answer. Each text belongs to an item, so it is repeated
      // for every channel asked for.
      if (control->texts.empty() || details->cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA))
        return MMSYSERR_INVALPARAM;
      for (DWORD item = 0; item < control->items; ++item)
        for (DWORD channel = 0; channel < channels; ++channel)
          std::memcpy(out + (item * channels + channel) * details->cbDetails, &control->texts[item],
                      sizeof(MIXERCONTROLDETAILS_LISTTEXTA));
      return MMSYSERR_NOERROR;
    default: return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
  // Checked before the object, so an unknown query flag is reported even when the handle is bad
  // too.
  if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  SimDevice* device = nullptr;
  if (const MMRESULT r = resolveObject(state, object, flags, &device)) return r;
  SimControl* control = nullptr;
  if (const MMRESULT r = requestedControl(*device, details, &control)) return r;
  if (details->cbDetails < sizeof(uint32_t)) return MMSYSERR_INVALPARAM;
  const auto* in = static_cast<const BYTE*>(details->paDetails);
  // Changes go to a copy, so a word rejected halfway leaves the control's stored values as they
  // were.
  std::vector<uint32_t> words = control->words;
  for (DWORD item = 0; item < control->items; ++item)
    for (DWORD channel = 0; channel < control->channels; ++channel) {
      // With one channel supplied, its value is spread over all the control's channels. Otherwise
      // channels match one to one: with two channels and 4-byte records, item 1 channel 1 is read
      // at byte 12.
      const DWORD from = details->cChannels == 1 ? 0 : channel;
      uint32_t word = 0;
      std::memcpy(&word, in + (item * details->cChannels + from) * details->cbDetails, sizeof(word));
      if (!acceptWord(*control, &word)) return MIXERR_INVALVALUE;
      words[item * control->channels + channel] = word;
    }
  const DWORD type = control->desc.dwControlType;
  if ((type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST &&
      (type & MIXERCONTROL_CT_SUBCLASS_MASK) == MIXERCONTROL_CT_SC_LIST_SINGLE) {
    DWORD selected = 0;
    // Counts the selected items by each item's first channel. It has to wait for the full loop
    // above, since a selection is valid only as a whole: none or two selected items are both
    // refused.
    for (DWORD item = 0; item < control->items; ++item) selected += words[item * control->channels] != 0;
    if (selected != 1) return MIXERR_INVALVALUE;
  }
  // Reached only after every check has passed, so a write takes effect completely or not at all.
  control->words = std::move(words);
  return MMSYSERR_NOERROR;
}
