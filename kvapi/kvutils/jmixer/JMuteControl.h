// JMuteControl.h - the mute switch of the speakers destination or of one of its sources.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include "kvapi/kvutils/jmixer/JSwitchControl.h"

class JMuteControl : public JSwitchControl {
 public:
  JMuteControl() : JSwitchControl(kControlMute) {}

  // Binds the speakers destination's own mute or, when `sourceType` is not 0, the mute of its
  // source of `sourceType`.
  void bindSpeakers(JMixerDevice& device, DWORD sourceType = 0) { bindLine(device, kLineDstSpeakers, sourceType); }
};
