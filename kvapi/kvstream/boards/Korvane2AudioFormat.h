// Korvane2AudioFormat.h - the audio format word of a second-generation MP3 capture.
//
// The word tells the board's MP3 encoder what to make: bits 0 to 7 0x23; bits 8 to 11 0x2 for
// one channel, 0x9 otherwise; the sample-rate bits (0x110000 16000 Hz, 0x102000 22050 Hz,
// 0x104000 24000 Hz, 0x088000 32000 Hz, 0x081000 44100 Hz); bits 24 to 31 the encoder quality
// index 0 to 7 for the stream's bit rate.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

// The encoder quality index for `sampleRate` Hz, one or more `channels` and `kbps` kbit/s: the
// last of eight rate thresholds interpolated between the 22050 Hz and the 44100 Hz rows that
// the bit rate reaches; 7 when it reaches all of them or not even the first.
uint32_t korvane2EncoderQuality(uint32_t sampleRate, uint32_t channels, uint32_t kbps);

// The format word for an MP3 stream of `sampleRate` Hz, `channels` channels and
// `averageBytesPerSecond`. Returns false (word untouched) for a rate the board cannot encode.
bool korvane2AudioFormatWord(uint32_t sampleRate, uint32_t channels, uint32_t averageBytesPerSecond, uint32_t* word);
