// KorvaneChannelQuality.cpp - the quality to quantiser curve and the band mask of a channel.
#include <cmath>

#include "kvapi/kvstream/boards/KorvaneChannel.h"

namespace {

// Derives each subband's quantiser and its inverse from a quality, and decides which subbands a
// resolution level leaves on. Every band has anchors at quality 0, 128 and 256, and values between
// two anchors are interpolated geometrically, so equal quality steps change a quantiser by equal
// ratios.
constexpr int32_t kQuality0[KorvaneChannel::kBands] = {
    42987, 22894, 22896, 32367, 22366, 22375, 9245,  22281, 22290, 56948, 22366, 22375, 34515, 20013,
    20049, 61235, 20013, 20049, 55193, 20013, 20049, 27247, 10825, 10948, 18877, 10982, 11106, 26057,
    11039, 11162, 11138, 3251,  3280,  6087,  3319,  3350,  8145,  3340,  3370,  4842,  3554,  3499};
constexpr int32_t kQuality128[KorvaneChannel::kBands] = {
    4399, 13220, 13184, 1801, 3882, 3869, 1466, 3893, 3881, 1522, 3882, 3869, 740, 1353,
    1349, 706,   1353,  1349, 709,  1353, 1349, 356,  556,  555,  351,  556,  555, 351,
    556,  555,   175,   264,  263,  175,  263,  263,  175,  263,  263,  175,  265, 265};
constexpr int32_t kQuality256[KorvaneChannel::kBands] = {
    764, 5563, 5537, 96, 263, 263, 96, 263, 263, 96, 263, 263, 64, 128, 128, 64, 128, 128, 64, 128, 128,
    64,  64,   64,   64, 64,  64,  64, 64,  64,  64, 64,  64,  64, 64,  64,  64, 64,  64,  64, 64,  64};

// Per resolution level, how many subbands from 0 up are switched off.
constexpr int32_t kLevelOffCount[] = {0, 3, 12, 21, 30, 39};

constexpr int32_t kInverseUnit = 262144;

}  // namespace

void KorvaneChannel::qualityQuantisers(int32_t q, int32_t* quantisers, int32_t* inverses) {
  for (int32_t i = 0; i < kBands; ++i) {
    double value;
    // The factor 0.0078125 is 1/128, so the two exponents add up to 1. Quality 64 in band 0 gives
    // the square root of 4399 * 42987, cut to 13751, with the inverse 262144 / 13751 = 19.
    if (q < 128)
      value = std::pow(kQuality128[i], q * 0.0078125) * std::pow(kQuality0[i], (128 - q) * 0.0078125);
    else
      value = std::pow(kQuality256[i], (q - 128) * 0.0078125) * std::pow(kQuality128[i], (256 - q) * 0.0078125);
    quantisers[i] = static_cast<int32_t>(value);
    inverses[i] = quantisers[i] != 0 ? kInverseUnit / quantisers[i] : 0;  // 0 only off the 0..256 curve
  }
}

void KorvaneChannel::setBandwidthMask(int32_t level) {
  // Level 2 switches off bands 0 to 11 and leaves 12 to 41 on.
  const int32_t off = level >= 0 && level <= 5 ? kLevelOffCount[level] : 0;
  for (int32_t i = 0; i < kBands; ++i) bandMask[i] = i < off ? 0 : 1;
}

int32_t KorvaneChannel::linesOfStandard(uint32_t code) {
  // Tested first, so a code with both bits set counts as 625 lines.
  if (code & 0x1000u) return 625;
  if (code & 0x2000u) return 525;
  return 0;
}
