// MP3Converter.h - the audio gateways that convert between MP3 and PCM streams.
#pragma once

#include "kvapi/kvstream/MP32PCMConverter.h"
#include "kvapi/kvstream/PCM2MP3Converter.h"
