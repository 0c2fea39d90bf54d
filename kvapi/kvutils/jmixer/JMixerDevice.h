// JMixerDevice.h - one open mixer device: its lines, their controls, and control values.
//
// Lines and controls are found by index, identifier or kind (MixerDefines.h). Every operation on
// a closed device throws JMixerError "mixer not open" with the operation's name; every failed
// mixer call throws JMixerError with the call's result code and name.
//
// Thread safety: none; one thread uses a device at a time.
#pragma once

#include <vector>

#include "platform/winmm/mixer.h"

class JMixerDevice {
 public:
  JMixerDevice();
  ~JMixerDevice();
  JMixerDevice(const JMixerDevice&) = delete;
  JMixerDevice& operator=(const JMixerDevice&) = delete;

  // Closes first, then opens device `id` and reads its capabilities. A failed capability read
  // is logged (CATCH), closes the device and is thrown again as "mixerGetDevCaps".
  void open(UINT id);
  void close();
  bool isOpen() const { return handle != nullptr; }

  const MIXERCAPSA& getDevCaps() const;
  std::vector<MIXERLINEA> enumDestinationLines() const;
  std::vector<MIXERLINEA> enumSourceLines(const MIXERLINEA& destination) const;
  MIXERLINEA findLineByID(DWORD lineId) const;
  MIXERLINEA findLineByType(DWORD lineType) const;
  // The source of `destination` with that identifier or line type; none throws
  // "source line not found".
  MIXERLINEA findSourceLineByID(const MIXERLINEA& destination, DWORD sourceId) const;
  MIXERLINEA findSourceLineByType(const MIXERLINEA& destination, DWORD sourceType) const;
  // The source at connection index `source` of `destination`.
  MIXERLINEA getSourceLineInfo(const MIXERLINEA& destination, DWORD source) const;
  std::vector<MIXERCONTROLA> enumLineControls(const MIXERLINEA& line) const;
  MIXERCONTROLA findControlByType(DWORD lineId, DWORD controlType) const;
  // `kind` is a MixerDetailKind.
  void getControlDetails(MIXERCONTROLDETAILS& request, int kind) const;
  void setControlDetails(MIXERCONTROLDETAILS& request) const;

 private:
  void requireOpen(const char* operation) const;
  MIXERLINEA lineInfo(MIXERLINEA line, DWORD query, const char* operation) const;

  HMIXER handle;
  MIXERCAPSA caps;
};
