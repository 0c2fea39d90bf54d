// MP3Converter.h - the audio gateways that convert between MP3 and PCM streams.
#pragma once

#include "kvapi/kvstream/audio/MP32PCMConverter.h"
#include "kvapi/kvstream/audio/PCM2MP3Converter.h"
