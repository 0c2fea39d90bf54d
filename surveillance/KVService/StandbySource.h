// StandbySource.h - the generated source that stands in for a served audio source while it is
// down: silence frames of the served format at the served frame rate.
//
// PCM (format tag 1): one silence block of samples per frame x channels x bits / 8 every
// samples per frame x 1000 / sample rate ms. MP3 (0x55): the silent frame of the target bit rate
// every frame size x 8000 / bit rate ms. Periods are rounded to the nearest millisecond.
//
// Thread safety: a pure function of its argument.
#pragma once

#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"

// A new (closed) stand-by source for the source described by `served`, the caller's; null when
// the description has no stream descriptor, another format tag, a PCM format without a
// silence block or an MP3 bit rate without a silent frame. Throws what the MP3 stream
// descriptor of the bit rate refuses (JTextError* "unsupported MP3 bitrate").
kvsec_provider::AudioSoft* makeStandbySource(const MikeDesc& served);
