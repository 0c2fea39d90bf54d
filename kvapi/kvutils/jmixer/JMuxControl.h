// JMuxControl.h - the mux of the wave-input destination: one recording source at a time.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include "kvapi/kvutils/jmixer/JListControl.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"

class JMuxControl : public JListControl {
 public:
  // Binds the wave-input destination's mux.
  void bindWaveIn(JMixerDevice& device) { bindByType(device, kLineDstWaveIn, kControlMux); }
};
