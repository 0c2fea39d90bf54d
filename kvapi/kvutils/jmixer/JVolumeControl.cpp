// JVolumeControl.cpp - volume by channel mode, with the balance kept in mode 0.
#include "kvapi/kvutils/jmixer/JVolumeControl.h"

#include <algorithm>
#include <cmath>

#include "kvapi/kvutils/jmixer/JMixerError.h"

namespace {

// Reduces a fader of one or two channels to a single raw number and back. Both calls check the
// mode, read the current values and look at the channel count before the mode, so a one-channel
// control behaves the same in every valid mode. The setter edits the list it has read and writes
// it back whole.
void checkMode(int mode) {
  if (mode < 0 || mode > 2) throw new JMixerError("invalid volume control type", "volume", __FILE__, __LINE__);
}

[[noreturn]] void channelsNotImplemented() {
  throw new JMixerError("number of channels not implemented", "volume", __FILE__, __LINE__);
}

}  // namespace

DWORD JVolumeControl::getVolume() {
  checkMode(channelMode);
  const std::vector<DWORD> v = getValues();
  if (v.size() == 1) return v[0];
  if (v.size() != 2) channelsNotImplemented();
  if (channelMode == 1) return v[1];
  if (channelMode == 2) return v[0];
  return std::max(v[0], v[1]);
}

DWORD JVolumeControl::setVolume(DWORD value) {
  checkMode(channelMode);
  std::vector<DWORD> v = getValues();
  DWORD previous = 0;
  if (v.size() == 1) {
    previous = v[0];
    v[0] = value;
  } else if (v.size() != 2) {
    channelsNotImplemented();
  } else if (channelMode != 0) {
    const size_t channel = channelMode == 1 ? 1 : 0;
    previous = v[channel];
    v[channel] = value;
  } else if (v[0] == v[1]) {
    previous = v[0];
    v[0] = v[1] = value;
  } else {
    const size_t louder = v[0] > v[1] ? 0 : 1;
    previous = v[louder];
    // This must run before v[louder] is overwritten, because it divides by the old value. That
    // value is above 0, since the channels differ. With 100 and 60 and a new value of 50, the
    // quieter channel becomes 50 / 100 * 60 = 30.
    v[1 - louder] = static_cast<DWORD>(std::trunc(static_cast<double>(value) / v[louder] * v[1 - louder]));
    v[louder] = value;
  }
  setValues(v);
  return previous;
}
