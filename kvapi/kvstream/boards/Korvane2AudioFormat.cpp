// Korvane2AudioFormat.cpp - rate thresholds and the format word.
#include "kvapi/kvstream/boards/Korvane2AudioFormat.h"

namespace {

// Builds the format word for MP3 capture from a table of supported sample rates and a quality
// index. korvane2AudioFormatWord looks up the rate, converts bytes per second to kbit/s and asks
// korvane2EncoderQuality for the index, which compares that rate with interpolated thresholds.
constexpr int kThresholds = 8;
constexpr uint32_t kMonoHigh[kThresholds] = {65, 68, 73, 80, 90, 105, 125, 140};
constexpr uint32_t kMonoLow[kThresholds] = {35, 38, 40, 45, 50, 60, 75, 90};
constexpr uint32_t kStereoHigh[kThresholds] = {75, 80, 90, 100, 120, 140, 160, 170};
constexpr uint32_t kStereoLow[kThresholds] = {39, 41, 45, 50, 60, 80, 110, 130};

struct RateBits {
  uint32_t rate;
  uint32_t bits;
};
constexpr RateBits kRateBits[] = {
    {16000, 0x110000}, {22050, 0x102000}, {24000, 0x104000}, {32000, 0x088000}, {44100, 0x081000}};

}  // namespace

uint32_t korvane2EncoderQuality(uint32_t sampleRate, uint32_t channels, uint32_t kbps) {
  const uint32_t* high = channels == 1 ? kMonoHigh : kStereoHigh;
  const uint32_t* low = channels == 1 ? kMonoLow : kStereoLow;
  // x is 0 at 22050 Hz, giving the low row, and 1 at 44100 Hz, giving the high row. Lower rates
  // extrapolate: 16000 Hz gives about -0.27, so the first mono threshold becomes 26.
  const double x = (static_cast<double>(sampleRate) - 22050.0) / 22050.0;
  uint32_t index = 7;
  for (int i = 0; i < kThresholds; ++i) {
    const auto threshold = static_cast<uint32_t>(static_cast<int64_t>(high[i] * x + low[i] * (1.0 - x)));
    // Thresholds rise with i, so the first one missed ends the search. Stereo at 44100 Hz and 128
    // kbit/s passes 120 but not 140, giving index 4.
    if (kbps < threshold) break;
    index = static_cast<uint32_t>(i);
  }
  return index;
}

bool korvane2AudioFormatWord(uint32_t sampleRate, uint32_t channels, uint32_t averageBytesPerSecond, uint32_t* word) {
  for (const RateBits& entry : kRateBits) {
    if (entry.rate != sampleRate) continue;
    // Widening to 64 bits keeps the product from overflowing. 16000 bytes per second become 128
    // kbit/s; in stereo at 44100 Hz the word is then 0x04081923.
    const uint32_t kbps = static_cast<uint32_t>(uint64_t{averageBytesPerSecond} * 8 / 1000);
    *word = (channels == 1 ? 0x223u : 0x923u) | entry.bits | korvane2EncoderQuality(sampleRate, channels, kbps) << 24;
    return true;
  }
  return false;
}
