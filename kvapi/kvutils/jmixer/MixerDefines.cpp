// MixerDefines.cpp - the tables between the mixer layer's kinds and the system's constants.
#include "kvapi/kvutils/jmixer/MixerDefines.h"

#include "kvapi/kvutils/jmixer/JMixerError.h"

namespace {

// Translates line, control and detail kinds between the layer's own numbers and the Windows mixer
// constants. Each table row pairs the two forms, so one table serves both directions through a
// pair of linear searches; the two detail flags are compared directly instead. A search reports a
// miss as null, and the calling function decides what that means: an undefined line type, 0 or a
// thrown error.
struct Pair {
  DWORD own;
  DWORD system;
};

// The undefined row matters for the way back: without it the system's undefined destination would
// find no match and throw.
constexpr Pair kDestinations[] = {
    {kLineDstDigital, MIXERLINE_COMPONENTTYPE_DST_DIGITAL},
    {kLineDstHeadphones, MIXERLINE_COMPONENTTYPE_DST_HEADPHONES},
    {kLineDstLine, MIXERLINE_COMPONENTTYPE_DST_LINE},
    {kLineDstMonitor, MIXERLINE_COMPONENTTYPE_DST_MONITOR},
    {kLineDstSpeakers, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},
    {kLineDstTelephone, MIXERLINE_COMPONENTTYPE_DST_TELEPHONE},
    {kLineDstVoiceIn, MIXERLINE_COMPONENTTYPE_DST_VOICEIN},
    {kLineDstWaveIn, MIXERLINE_COMPONENTTYPE_DST_WAVEIN},
    {kLineDstUndefined, MIXERLINE_COMPONENTTYPE_DST_UNDEFINED},
};

constexpr Pair kSources[] = {
    {kLineSrcAnalog, MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
    {kLineSrcAuxiliary, MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
    {kLineSrcCompactDisc, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
    {kLineSrcDigital, MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
    {kLineSrcLine, MIXERLINE_COMPONENTTYPE_SRC_LINE},
    {kLineSrcMicrophone, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
    {kLineSrcPcSpeaker, MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
    {kLineSrcSynthesizer, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},
    {kLineSrcTelephone, MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE},
    {kLineSrcWaveOut, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
    {kLineSrcUndefined, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
};

constexpr Pair kControls[] = {
    {kControlBass, MIXERCONTROL_CONTROLTYPE_BASS},
    {kControlEqualizer, MIXERCONTROL_CONTROLTYPE_EQUALIZER},
    {kControlFader, MIXERCONTROL_CONTROLTYPE_FADER},
    {kControlTreble, MIXERCONTROL_CONTROLTYPE_TREBLE},
    {kControlVolume, MIXERCONTROL_CONTROLTYPE_VOLUME},
    {kControlMixer, MIXERCONTROL_CONTROLTYPE_MIXER},
    {kControlMultipleSelect, MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT},
    {kControlMux, MIXERCONTROL_CONTROLTYPE_MUX},
    {kControlSingleSelect, MIXERCONTROL_CONTROLTYPE_SINGLESELECT},
    {kControlBooleanMeter, MIXERCONTROL_CONTROLTYPE_BOOLEANMETER},
    {kControlPeakMeter, MIXERCONTROL_CONTROLTYPE_PEAKMETER},
    {kControlSignedMeter, MIXERCONTROL_CONTROLTYPE_SIGNEDMETER},
    {kControlUnsignedMeter, MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER},
    {kControlDecibels, MIXERCONTROL_CONTROLTYPE_DECIBELS},
    {kControlPercent, MIXERCONTROL_CONTROLTYPE_PERCENT},
    {kControlSigned, MIXERCONTROL_CONTROLTYPE_SIGNED},
    {kControlUnsigned, MIXERCONTROL_CONTROLTYPE_UNSIGNED},
    {kControlPan, MIXERCONTROL_CONTROLTYPE_PAN},
    {kControlQSoundPan, MIXERCONTROL_CONTROLTYPE_QSOUNDPAN},
    {kControlSlider, MIXERCONTROL_CONTROLTYPE_SLIDER},
    {kControlBoolean, MIXERCONTROL_CONTROLTYPE_BOOLEAN},
    {kControlButton, MIXERCONTROL_CONTROLTYPE_BUTTON},
    {kControlLoudness, MIXERCONTROL_CONTROLTYPE_LOUDNESS},
    {kControlMono, MIXERCONTROL_CONTROLTYPE_MONO},
    {kControlMute, MIXERCONTROL_CONTROLTYPE_MUTE},
    {kControlOnOff, MIXERCONTROL_CONTROLTYPE_ONOFF},
    {kControlStereoEnh, MIXERCONTROL_CONTROLTYPE_STEREOENH},
    {kControlMicroTime, MIXERCONTROL_CONTROLTYPE_MICROTIME},
    {kControlMilliTime, MIXERCONTROL_CONTROLTYPE_MILLITIME},
};

// The array size is deduced, so a new row needs no count changed elsewhere. The returned pointer
// refers to the table itself, which lives as long as the program.
template <size_t N>
const Pair* byOwn(const Pair (&table)[N], DWORD own) {
  for (const Pair& pair : table)
    if (pair.own == own) return &pair;
  return nullptr;
}

template <size_t N>
const Pair* bySystem(const Pair (&table)[N], DWORD system) {
  for (const Pair& pair : table)
    if (pair.system == system) return &pair;
  return nullptr;
}

}  // namespace

DWORD lineTypeToOSDefine(DWORD lineType) {
  // The low half decides first, so a value with both halves set counts as a destination: 0x10005
  // is looked up as 5 and gives the speakers. A low half without a row, such as 9, gives the
  // undefined destination.
  if (lineType & 0xFFFF) {
    const Pair* found = byOwn(kDestinations, lineType & 0xFFFF);
    return found ? found->system : MIXERLINE_COMPONENTTYPE_DST_UNDEFINED;
  }
  // The low half is 0 here, so the whole value can serve as the key: 0x60000 finds the microphone,
  // while 0xB0000 has no row and gives the undefined source.
  if (lineType != 0) {
    const Pair* found = byOwn(kSources, lineType);
    return found ? found->system : MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
  }
  throw new JMixerError("unknown line type", "lineTypeToOSDefine", __FILE__, __LINE__);
}

DWORD OSDefineToLineType(DWORD componentType) {
  // The system numbers its source types in a range apart from the destinations, so the order of
  // these two searches does not affect the result.
  if (const Pair* found = bySystem(kDestinations, componentType)) return found->own;
  if (const Pair* found = bySystem(kSources, componentType)) return found->own;
  throw new JMixerError("unknown line type", "OSDefineToLineType", __FILE__, __LINE__);
}

DWORD controlTypeToOSDefine(DWORD controlType) {
  const Pair* found = byOwn(kControls, controlType);
  return found ? found->system : 0;
}

DWORD OSDefineToControlType(DWORD systemType) {
  const Pair* found = bySystem(kControls, systemType);
  // No row has 0 as its own kind, so a result of 0 here can only mean that the system type was not
  // found.
  return found ? found->own : 0;
}

// The two numberings are opposite: here list text is 0 and value is 1, while Windows has value as
// 0 and list text as 1. A kind passed on untranslated would therefore ask for the other sort of
// details.
DWORD detailsFlagToOSDefine(int kind) {
  if (kind == kDetailListText) return MIXER_GETCONTROLDETAILSF_LISTTEXT;
  if (kind == kDetailValue) return MIXER_GETCONTROLDETAILSF_VALUE;
  throw new JMixerError("unknown details flag", "detailsFlagToOSDefine", __FILE__, __LINE__);
}

int OSDefineToDetailsFlag(DWORD flag) {
  // The comparison is exact, so a flag combined with other bits, such as those that say how the
  // mixer is identified, matches neither case and throws.
  if (flag == MIXER_GETCONTROLDETAILSF_LISTTEXT) return kDetailListText;
  if (flag == MIXER_GETCONTROLDETAILSF_VALUE) return kDetailValue;
  throw new JMixerError("unknown define flag", "OSDefineToDetailsFlag", __FILE__, __LINE__);
}
