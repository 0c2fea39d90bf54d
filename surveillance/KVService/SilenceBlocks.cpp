// SilenceBlocks.cpp - the two silence blocks.
#include "surveillance/KVService/SilenceBlocks.h"

#include <array>

namespace {

template <uint8_t value, size_t size>
constexpr std::array<uint8_t, size> filled() {
  std::array<uint8_t, size> block{};
  block.fill(value);
  return block;
}

// The arrays hold the largest request, 4096 samples of 2 channels: 8192 bytes for 8-bit samples
// and, with the factor 2 for bytes per sample, 16384 bytes for 16-bit ones.
constexpr uint32_t kMaxChannels = 2;
constexpr auto kSilence8 = filled<0x80, kSilenceMaxSamples * kMaxChannels>();
constexpr auto kSilence16 = filled<0, kSilenceMaxSamples * kMaxChannels * 2>();

}  // namespace

const uint8_t* silenceBlock(uint32_t samples, uint32_t channels, uint32_t bits, uint32_t& bytes) {
  // Cleared first, so that each refusal below leaves a count of 0 beside the null pointer.
  bytes = 0;
  // These limits keep the count inside the arrays: 4096 x 2 x 16 / 8 = 16384, exactly the size of
  // kSilence16.
  if (samples == 0 || samples > kSilenceMaxSamples || (channels != 1 && channels != 2)) return nullptr;
  const uint8_t* block = bits == 8 ? kSilence8.data() : bits == 16 ? kSilence16.data() : nullptr;
  if (block != nullptr) bytes = samples * channels * bits / 8;
  return block;
}

const uint8_t* silenceBlockForFormat(const MikeDesc::AudioFormat& format, uint32_t& bytes) {
  return silenceBlock(format.samplesPerChunk, format.channels, format.bitsPerSample, bytes);
}

const uint8_t* silenceBlockForWave(uint32_t samples, const StreamWaveFormat& wave, uint32_t& bytes) {
  return silenceBlock(samples, wave.nChannels, wave.wBitsPerSample, bytes);
}
