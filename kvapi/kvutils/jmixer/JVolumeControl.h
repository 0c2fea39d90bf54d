// JVolumeControl.h - the volume fader of a line, read and set on one channel or on both.
//
// Channel modes: 0 both channels (the louder one is read; setting keeps the balance), 1 the
// second channel, 2 the first channel. Values are the control's raw values.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include "kvapi/kvutils/jmixer/JFaderControl.h"

class JVolumeControl : public JFaderControl {
 public:
  explicit JVolumeControl(int channelMode = 0) : JFaderControl(kControlVolume), channelMode(channelMode) {}

  // The raw volume. A mode outside 0..2 throws "invalid volume control type"; a control of
  // other than one or two channels throws "number of channels not implemented".
  DWORD getVolume();
  // Sets the raw volume `value` and returns the previous raw value of the channel set (in mode
  // 0 of the louder one). In mode 0 the louder channel gets `value` and the other is scaled to
  // keep the balance (both get `value` when they are equal). Errors as getVolume.
  DWORD setVolume(DWORD value);

  int channelMode;
};
