// MixerDefines.h - the mixer layer's own line, control and detail kinds, and their system forms.
//
// Line types hold a destination in the low 16 bits or a source in the high 16 bits. The
// translations to the system's constants and back throw JMixerError where a value has no
// counterpart, as each function says.
//
// Thread safety: reentrant.
#pragma once

#include "platform/winmm/mixer.h"

enum MixerLineType : DWORD {
  kLineDstDigital = 1,
  kLineDstHeadphones = 2,
  kLineDstLine = 3,
  kLineDstMonitor = 4,
  kLineDstSpeakers = 5,
  kLineDstTelephone = 6,
  kLineDstVoiceIn = 7,
  kLineDstWaveIn = 8,
  kLineDstUndefined = 0xFFFF,
  kLineSrcAnalog = 0x10000,
  kLineSrcAuxiliary = 0x20000,
  kLineSrcCompactDisc = 0x30000,
  kLineSrcDigital = 0x40000,
  kLineSrcLine = 0x50000,
  kLineSrcMicrophone = 0x60000,
  kLineSrcPcSpeaker = 0x70000,
  kLineSrcSynthesizer = 0x80000,
  kLineSrcTelephone = 0x90000,
  kLineSrcWaveOut = 0xA0000,
  kLineSrcUndefined = 0xFFFF0000,
};

enum MixerControlType : DWORD {
  kControlBass = 0x10,
  kControlEqualizer = 0x20,
  kControlFader = 0x30,
  kControlTreble = 0x40,
  kControlVolume = 0x50,
  kControlMixer = 0x100,
  kControlMultipleSelect = 0x300,
  kControlMux = 0x400,
  kControlSingleSelect = 0xC00,
  kControlBooleanMeter = 0x1000,
  kControlPeakMeter = 0x2000,
  kControlSignedMeter = 0x3000,
  kControlUnsignedMeter = 0x4000,
  kControlDecibels = 0x10000,
  kControlPercent = 0x20000,
  kControlSigned = 0x30000,
  kControlUnsigned = 0x40000,
  kControlPan = 0x100000,
  kControlQSoundPan = 0x200000,
  kControlSlider = 0x300000,
  kControlBoolean = 0x1000000,
  kControlButton = 0x2000000,
  kControlLoudness = 0x3000000,
  kControlMono = 0x4000000,
  kControlMute = 0x5000000,
  kControlOnOff = 0x6000000,
  kControlStereoEnh = 0x7000000,
  kControlMicroTime = 0x10000000,
  kControlMilliTime = 0x20000000,
};

enum MixerDetailKind : int {
  kDetailListText = 0,
  kDetailValue = 1,
};

// A non-zero low half is a destination (outside 1..8: the undefined destination); otherwise a
// non-zero high half is a source (not in the table: the undefined source). 0 throws
// "unknown line type".
DWORD lineTypeToOSDefine(DWORD lineType);
// The line type of a system component type; other values throw "unknown line type".
DWORD OSDefineToLineType(DWORD componentType);
// Unknown values give 0 in both directions.
DWORD controlTypeToOSDefine(DWORD controlType);
DWORD OSDefineToControlType(DWORD systemType);
// The get-details query flag of a detail kind; other kinds throw "unknown details flag".
DWORD detailsFlagToOSDefine(int kind);
// The detail kind of a get-details query flag; other flags throw "unknown define flag".
int OSDefineToDetailsFlag(DWORD flag);
