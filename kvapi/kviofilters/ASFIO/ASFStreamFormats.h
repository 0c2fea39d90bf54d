// ASFStreamFormats.h - the type-specific data of ASF stream properties to and from the stream
// descriptors of this system.
//
// Video: wavelet codec GUID, the video media GUID, the frame rate three times, the full picture
// twice, bit count, bitmap header size + 8, format and field bytes, scale, then the bitmap header
// with its codec bytes. Audio: PCM codec GUID, the audio media GUID, bits, rate, chunk bytes
// twice, chunk, channels, then the wave format with its extra bytes.
//
// The decoders reject (return null) data shorter than the fixed part, other codec GUIDs, and
// bitmap headers or wave formats whose stated sizes run past the data. Older files that hold 4
// in place of the bitmap header size get a 16-bit KVV1 header of the stored width and height.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// The type-specific data of a video descriptor at `framesPerSecond`.
std::vector<uint8_t> asfVideoTypeData(const StreamInfo* descriptor, double framesPerSecond);
// The type-specific data of an audio descriptor.
std::vector<uint8_t> asfAudioTypeData(const StreamInfo* descriptor);

// A new descriptor (std::malloc block) for an accepted video or audio stream, else null.
StreamInfo* asfVideoDescriptor(const std::vector<uint8_t>& typeData);
StreamInfo* asfAudioDescriptor(const std::vector<uint8_t>& typeData);
