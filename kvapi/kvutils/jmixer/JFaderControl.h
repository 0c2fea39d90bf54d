// JFaderControl.h - an unsigned mixer control of one fader kind (fader by default).
//
// Thread safety: none; one thread uses an object.
#pragma once

#include "kvapi/kvutils/jmixer/JUnsignedControl.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"

class JFaderControl : public JUnsignedControl {
 public:
  explicit JFaderControl(DWORD controlType = kControlFader) : controlType(controlType) {}

  // Binds the control of this kind on the destination of `destinationType` or, when
  // `sourceType` is not 0, on that destination's source of `sourceType`.
  void bindLine(JMixerDevice& device, DWORD destinationType, DWORD sourceType = 0);

  DWORD controlType;
};
