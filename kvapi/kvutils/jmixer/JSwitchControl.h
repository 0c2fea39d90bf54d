// JSwitchControl.h - a mute or on-off switch of a line.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include "kvapi/kvutils/jmixer/JBooleanControl.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"

class JSwitchControl : public JBooleanControl {
 public:
  // `controlType` is kControlMute or kControlOnOff.
  explicit JSwitchControl(DWORD controlType) : controlType(controlType) {}

  // Binds the switch of this kind on the destination of `destinationType` or, when `sourceType`
  // is not 0, on that destination's source of `sourceType`.
  void bindLine(JMixerDevice& device, DWORD destinationType, DWORD sourceType = 0);
  // The same by line identifiers.
  void bindLineByID(JMixerDevice& device, DWORD destinationId, DWORD sourceId);

  // The first value of item 0. Mixer failures throw JMixerError.
  bool getState();
  // Writes `state` as the first value of item 0 and returns the state read back.
  bool setState(bool state);

  DWORD controlType;
};
