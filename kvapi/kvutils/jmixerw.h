// jmixerw.h - the sound-card mixer: JMixer by logical line, the device wrapper and its controls.
#pragma once

#include "kvapi/kvutils/JBooleanControl.h"
#include "kvapi/kvutils/JFaderControl.h"
#include "kvapi/kvutils/JListControl.h"
#include "kvapi/kvutils/JMixer.h"
#include "kvapi/kvutils/JMixerControlObject.h"
#include "kvapi/kvutils/JMixerDevice.h"
#include "kvapi/kvutils/JMixerError.h"
#include "kvapi/kvutils/JMuteControl.h"
#include "kvapi/kvutils/JMuxControl.h"
#include "kvapi/kvutils/JSignedControl.h"
#include "kvapi/kvutils/JSwitchControl.h"
#include "kvapi/kvutils/JUnsignedControl.h"
#include "kvapi/kvutils/JVolumeControl.h"
#include "kvapi/kvutils/MixerDefines.h"
