// jmixerw.h - the sound-card mixer: JMixer by logical line, the device wrapper and its controls.
#pragma once

#include "kvapi/kvutils/jmixer/JBooleanControl.h"
#include "kvapi/kvutils/jmixer/JFaderControl.h"
#include "kvapi/kvutils/jmixer/JListControl.h"
#include "kvapi/kvutils/jmixer/JMixer.h"
#include "kvapi/kvutils/jmixer/JMixerControlObject.h"
#include "kvapi/kvutils/jmixer/JMixerDevice.h"
#include "kvapi/kvutils/jmixer/JMixerError.h"
#include "kvapi/kvutils/jmixer/JMuteControl.h"
#include "kvapi/kvutils/jmixer/JMuxControl.h"
#include "kvapi/kvutils/jmixer/JSignedControl.h"
#include "kvapi/kvutils/jmixer/JSwitchControl.h"
#include "kvapi/kvutils/jmixer/JUnsignedControl.h"
#include "kvapi/kvutils/jmixer/JVolumeControl.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"
