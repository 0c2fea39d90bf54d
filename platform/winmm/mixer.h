// mixer.h - the audio mixer devices, their lines and controls, as the system calls them.
//
// Devices are simulated in-process (mixer_test_hooks.h configures them). Without configuration
// there is one device with a speakers destination (volume, mute; sources wave output, line,
// microphone and compact disc, each with volume and mute) and a wave-input destination (volume
// and a mux over its sources line, microphone and compact disc, each with a volume).
// A list control (mux, mixer, single or multiple select) on a destination has one item per source
// of that destination, in source order; its list texts carry the source's line identifier
// (dwParam1) and component type (dwParam2).
//
// Calls that take an HMIXEROBJ accept an open handle (whatever the object flags) or, with the
// object flags MIXER_OBJECTF_MIXER, a device number cast to HMIXEROBJ. Values written are
// checked: a fader, slider or number outside the control's bounds gives MIXERR_INVALVALUE, and so
// does a single-select list write that selects other than exactly one item.
//
// Thread safety: every function may be called from any thread; all state is under one lock.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/winmm/mmerror.h"

struct MixerHandle;
using HMIXER = MixerHandle*;
using HMIXEROBJ = MixerHandle*;
using LPHMIXER = HMIXER*;
using MMVERSION = UINT;

inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
inline constexpr MMRESULT MIXERR_INVALVALUE = 1026;

inline constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000u;
inline constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000u;
inline constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;
inline constexpr DWORD MIXER_OBJECTF_TYPEMASK = 0xF0000000u;

inline constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x0;
inline constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x1;
inline constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x2;
inline constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x3;
inline constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0xF;

inline constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x0;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 0x1;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x2;
inline constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0xF;

inline constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x0;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_LISTTEXT = 0x1;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_QUERYMASK = 0xF;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x0;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_QUERYMASK = 0xF;

inline constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001u;
inline constexpr DWORD MIXERLINE_LINEF_DISCONNECTED = 0x00008000u;
inline constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000u;

inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_DIGITAL = 1;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_LINE = 2;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_MONITOR = 3;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = 5;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_TELEPHONE = 6;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_VOICEIN = 8;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;

inline constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001u;
inline constexpr DWORD MIXERCONTROL_CONTROLF_MULTIPLE = 0x00000002u;
inline constexpr DWORD MIXERCONTROL_CONTROLF_DISABLED = 0x80000000u;

inline constexpr DWORD MIXERCONTROL_CT_CLASS_MASK = 0xF0000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_CUSTOM = 0x00000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_METER = 0x10000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_SWITCH = 0x20000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_NUMBER = 0x30000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_SLIDER = 0x40000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_FADER = 0x50000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_TIME = 0x60000000u;
inline constexpr DWORD MIXERCONTROL_CT_CLASS_LIST = 0x70000000u;
inline constexpr DWORD MIXERCONTROL_CT_SUBCLASS_MASK = 0x0F000000u;
inline constexpr DWORD MIXERCONTROL_CT_SC_SWITCH_BOOLEAN = 0x00000000u;
inline constexpr DWORD MIXERCONTROL_CT_SC_SWITCH_BUTTON = 0x01000000u;
inline constexpr DWORD MIXERCONTROL_CT_SC_METER_POLLED = 0x00000000u;
inline constexpr DWORD MIXERCONTROL_CT_SC_TIME_MICROSECS = 0x00000000u;
inline constexpr DWORD MIXERCONTROL_CT_SC_TIME_MILLISECS = 0x01000000u;
inline constexpr DWORD MIXERCONTROL_CT_SC_LIST_SINGLE = 0x00000000u;
inline constexpr DWORD MIXERCONTROL_CT_SC_LIST_MULTIPLE = 0x01000000u;
inline constexpr DWORD MIXERCONTROL_CT_UNITS_MASK = 0x00FF0000u;
inline constexpr DWORD MIXERCONTROL_CT_UNITS_CUSTOM = 0x00000000u;
inline constexpr DWORD MIXERCONTROL_CT_UNITS_BOOLEAN = 0x00010000u;
inline constexpr DWORD MIXERCONTROL_CT_UNITS_SIGNED = 0x00020000u;
inline constexpr DWORD MIXERCONTROL_CT_UNITS_UNSIGNED = 0x00030000u;
inline constexpr DWORD MIXERCONTROL_CT_UNITS_DECIBELS = 0x00040000u;
inline constexpr DWORD MIXERCONTROL_CT_UNITS_PERCENT = 0x00050000u;

inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_CUSTOM = MIXERCONTROL_CT_CLASS_CUSTOM | MIXERCONTROL_CT_UNITS_CUSTOM;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_BOOLEANMETER =
    MIXERCONTROL_CT_CLASS_METER | MIXERCONTROL_CT_SC_METER_POLLED | MIXERCONTROL_CT_UNITS_BOOLEAN;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_SIGNEDMETER =
    MIXERCONTROL_CT_CLASS_METER | MIXERCONTROL_CT_SC_METER_POLLED | MIXERCONTROL_CT_UNITS_SIGNED;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_PEAKMETER = MIXERCONTROL_CONTROLTYPE_SIGNEDMETER + 1;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER =
    MIXERCONTROL_CT_CLASS_METER | MIXERCONTROL_CT_SC_METER_POLLED | MIXERCONTROL_CT_UNITS_UNSIGNED;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_BOOLEAN =
    MIXERCONTROL_CT_CLASS_SWITCH | MIXERCONTROL_CT_SC_SWITCH_BOOLEAN | MIXERCONTROL_CT_UNITS_BOOLEAN;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_ONOFF = MIXERCONTROL_CONTROLTYPE_BOOLEAN + 1;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = MIXERCONTROL_CONTROLTYPE_BOOLEAN + 2;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MONO = MIXERCONTROL_CONTROLTYPE_BOOLEAN + 3;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_LOUDNESS = MIXERCONTROL_CONTROLTYPE_BOOLEAN + 4;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_STEREOENH = MIXERCONTROL_CONTROLTYPE_BOOLEAN + 5;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_BUTTON =
    MIXERCONTROL_CT_CLASS_SWITCH | MIXERCONTROL_CT_SC_SWITCH_BUTTON | MIXERCONTROL_CT_UNITS_BOOLEAN;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_DECIBELS =
    MIXERCONTROL_CT_CLASS_NUMBER | MIXERCONTROL_CT_UNITS_DECIBELS;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_SIGNED = MIXERCONTROL_CT_CLASS_NUMBER | MIXERCONTROL_CT_UNITS_SIGNED;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_UNSIGNED =
    MIXERCONTROL_CT_CLASS_NUMBER | MIXERCONTROL_CT_UNITS_UNSIGNED;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_PERCENT = MIXERCONTROL_CT_CLASS_NUMBER | MIXERCONTROL_CT_UNITS_PERCENT;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_SLIDER = MIXERCONTROL_CT_CLASS_SLIDER | MIXERCONTROL_CT_UNITS_SIGNED;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_PAN = MIXERCONTROL_CONTROLTYPE_SLIDER + 1;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_QSOUNDPAN = MIXERCONTROL_CONTROLTYPE_SLIDER + 2;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_FADER = MIXERCONTROL_CT_CLASS_FADER | MIXERCONTROL_CT_UNITS_UNSIGNED;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = MIXERCONTROL_CONTROLTYPE_FADER + 1;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_BASS = MIXERCONTROL_CONTROLTYPE_FADER + 2;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_TREBLE = MIXERCONTROL_CONTROLTYPE_FADER + 3;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_EQUALIZER = MIXERCONTROL_CONTROLTYPE_FADER + 4;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_SINGLESELECT =
    MIXERCONTROL_CT_CLASS_LIST | MIXERCONTROL_CT_SC_LIST_SINGLE | MIXERCONTROL_CT_UNITS_BOOLEAN;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUX = MIXERCONTROL_CONTROLTYPE_SINGLESELECT + 1;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT =
    MIXERCONTROL_CT_CLASS_LIST | MIXERCONTROL_CT_SC_LIST_MULTIPLE | MIXERCONTROL_CT_UNITS_BOOLEAN;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MIXER = MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT + 1;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MICROTIME =
    MIXERCONTROL_CT_CLASS_TIME | MIXERCONTROL_CT_SC_TIME_MICROSECS | MIXERCONTROL_CT_UNITS_UNSIGNED;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MILLITIME =
    MIXERCONTROL_CT_CLASS_TIME | MIXERCONTROL_CT_SC_TIME_MILLISECS | MIXERCONTROL_CT_UNITS_UNSIGNED;

inline constexpr UINT MIXER_SHORT_NAME_CHARS = 16;
inline constexpr UINT MIXER_LONG_NAME_CHARS = 64;
inline constexpr UINT MAXPNAMELEN = 32;

struct MIXERCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD fdwSupport;
  DWORD cDestinations;
};

struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
  } Target;
};
using LPMIXERLINEA = MIXERLINEA*;

struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  union {
    struct {
      LONG lMinimum;
      LONG lMaximum;
    };
    struct {
      DWORD dwMinimum;
      DWORD dwMaximum;
    };
    DWORD dwReserved[6];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
};
using LPMIXERCONTROLA = MIXERCONTROLA*;

struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  DWORD cbmxctrl;
  LPMIXERCONTROLA pamxctrl;
};
using LPMIXERLINECONTROLSA = MIXERLINECONTROLSA*;

struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  union {
    DWORD_PTR hwndOwner;
    DWORD cMultipleItems;
  };
  DWORD cbDetails;
  LPVOID paDetails;
};
using LPMIXERCONTROLDETAILS = MIXERCONTROLDETAILS*;

struct MIXERCONTROLDETAILS_LISTTEXTA {
  DWORD dwParam1;
  DWORD dwParam2;
  CHAR szName[MIXER_LONG_NAME_CHARS];
};
struct MIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue;
};
struct MIXERCONTROLDETAILS_SIGNED {
  LONG lValue;
};
struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};

// Each call returns MMSYSERR_NOERROR or: MMSYSERR_INVALHANDLE for an object that is neither an
// open handle nor (with MIXER_OBJECTF_MIXER) a device number, MMSYSERR_BADDEVICEID for a device
// number beyond the count, MMSYSERR_INVALPARAM for a null or short record or buffer,
// MMSYSERR_INVALFLAG for an unknown query flag, MIXERR_INVALLINE / MIXERR_INVALCONTROL for a line
// or control that the device lacks.
UINT mixerGetNumDevs();
// Opens device `id` (or, when `id` is an open handle, that handle's device); the object flags of
// `flags` are not otherwise looked at. Only CALLBACK_NULL (0) callbacks. MMSYSERR_NODRIVER
// without devices.
MMRESULT mixerOpen(LPHMIXER mixer, UINT_PTR id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
// `id`: a device number or an open handle.
MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size);
// By destination index, by destination and source index, by line identifier, or the first line
// (destinations, then each destination's sources) of a component type.
MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags);
// ALL needs cControls equal to the line's control count; ONEBYID and ONEBYTYPE fill one record.
MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags);
// cChannels is 1 or the line's channel count; cMultipleItems is the control's item count for a
// multiple-item control and 0 otherwise; paDetails holds cChannels x max(1, items) records of
// cbDetails bytes (4 for values, a list text record for LISTTEXT), item by item with each item's
// channels together. With one channel asked for, a
// read gives channel 0's value and a write sets every channel.
MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);
