// SilenceBlocks.h - static blocks of PCM silence for up to 4096 samples of 2 channels: 8-bit
// samples are 0x80, 16-bit samples 0.
//
// The blocks are shared and must not be written.
//
// Thread safety: the blocks are constant; every function may be called from any thread.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"

inline constexpr uint32_t kSilenceMaxSamples = 4096;

// The block of `bits`-bit samples with `bytes` = samples x channels x bits / 8; null and 0 bytes
// for samples 0 or above 4096, channels other than 1 and 2, bits other than 8 and 16.
const uint8_t* silenceBlock(uint32_t samples, uint32_t channels, uint32_t bits, uint32_t& bytes);
// silenceBlock (samples per frame, channels, bits per sample) of `format`.
const uint8_t* silenceBlockForFormat(const MikeDesc::AudioFormat& format, uint32_t& bytes);
// silenceBlock (samples, nChannels, wBitsPerSample) of `wave`.
const uint8_t* silenceBlockForWave(uint32_t samples, const StreamWaveFormat& wave, uint32_t& bytes);
