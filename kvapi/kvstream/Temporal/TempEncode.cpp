// TempEncode.cpp - spatial frames to temporal frames, with rate control or static/motion tables.
#include "kvapi/kvstream/Temporal/TempEncode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvapi/kvcodec/TemporalDecoder.h"
#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Codes groups of spatial frames as temporal subbands and steers the quantisers by the sizes that
// result. run decodes a group into the codecs, applies the forward Haar step and publishes the
// subbands. The byte counts then go to the rate controller when a bandwidth is set, or at level 2
// to chooseCodingMode, which swaps table sets through applySet. Tables change only between groups,
// so one group is decoded and packed with the same choice.
constexpr const char* kSourceFile = "kvapi/kvstream/Temporal";

// Quantiser sets by place: static S0 (codec 0), S1 (codec 1), S2 (codecs 2, 3) and motion M0 to
// M2. Places 3 to 29 not named otherwise follow the first-pair table of the temporal decoder.
struct QuantiserSets {
  QuantiserPair s[3][kFrameBlockCount];
  QuantiserPair m[3][kFrameBlockCount];
};

// Built once, on the first call; C++ makes the initialisation of a local static thread-safe, so
// several encoders can share the result.
const QuantiserSets& quantiserSets() {
  static const QuantiserSets sets = [] {
    QuantiserSets q{};
    const QuantiserPair* base = TemporalDecoder::firstPairTable();
    constexpr QuantiserPair kHead[3] = {{343, 764}, {47, 5563}, {47, 5537}};
    constexpr QuantiserPair kTailS0[12] = {{2730, 96}, {256, 64}, {256, 64}, {2730, 96}, {256, 64}, {256, 64},
                                           {2730, 96}, {256, 64}, {256, 64}, {2730, 96}, {256, 64}, {256, 64}};
    constexpr QuantiserPair kTail[12] = {{2048, 128}, {1625, 161}, {1630, 161}, {2048, 128}, {1626, 161}, {1630, 161},
                                         {2048, 128}, {1627, 161}, {1631, 161}, {2048, 128}, {256, 64},   {256, 64}};
    // Order matters: the base table fills every place, then the head overwrites places 0 to 2 and
    // the tail places 30 to 41.
    for (auto* table : {q.s[0], q.s[1], q.s[2], q.m[0], q.m[1], q.m[2]}) {
      std::memcpy(table, base, sizeof(QuantiserPair) * kFrameBlockCount);
      std::memcpy(table, kHead, sizeof kHead);
      std::memcpy(table + 30, kTail, sizeof kTail);
    }
    // Has to follow the loop, which has just put the common tail into S0 as well.
    std::memcpy(q.s[0] + 30, kTailS0, sizeof kTailS0);
    q.s[0][3] = {704, 373};
    for (auto* table : {q.m[0], q.m[1], q.m[2]}) table[3] = {256, 1024};
    // Places 40 and 41 already hold {256, 64} from the common tail, so in M0 just 30, 33, 36 and
    // 39 keep {2048, 128}.
    for (int place : {31, 32, 34, 35, 37, 38}) q.m[0][place] = {256, 64};
    return q;
  }();
  return sets;
}

// Halves with rounding up at each step: 5 halved twice goes 5, 3, 2.
int32_t halvedUp(int32_t n, int32_t times) {
  for (int32_t i = 0; i < times; ++i) n = (n + 1) / 2;
  return n;
}

}  // namespace

TempEncode::TempEncode(int32_t level, int32_t width, int32_t height, int32_t scale, uint32_t fieldTag,
                       int32_t bandwidth)
    : TemporalStage("TempEncode", level, width, height, scale, 0x203), fieldTag(fieldTag), bandwidth(bandwidth) {
  // At scale 0 only the height is halved, otherwise both sides are halved `scale` times: 720x480
  // gives 720x240 at scale 0, 360x240 at scale 1 and 180x120 at scale 2.
  const int32_t rateWidth = scale == 0 ? width : halvedUp(width, scale);
  const int32_t rateHeight = scale == 0 ? (height + 1) / 2 : halvedUp(height, scale);
  rateControl = std::make_unique<KVRateControl>(bands, bandwidth / 200, rateWidth, rateHeight, 0);
  if (bandwidth <= 0) {
    // The first half of the group gets the first-pair table and the second half the second-pair
    // table. This lasts for level 1 only; at level 2 applySet replaces both tables at once.
    for (int32_t k = 0; k < groupSize; ++k)
      subDecoders[static_cast<size_t>(k)]->setQuantiserTables(
          k < groupSize / 2 ? TemporalDecoder::firstPairTable() : TemporalDecoder::secondPairTable(),
          TemporalDecoder::firstPairTable(), 0.0);
    // Matches the initial codingMode of -1, whose negative sign stands for static.
    if (level == 2) applySet(false);
  }
  // Two whole groups and one more: 5 at level 1, 9 at level 2.
  setQueue(2 * groupSize + 1);
  start(0, 0);
}

// The thread uses rateControl and bands, so it must be joined before these members are destroyed.
TempEncode::~TempEncode() { stop(); }

void TempEncode::applySet(bool motion) {
  const QuantiserSets& q = quantiserSets();
  const auto& set = motion ? q.m : q.s;
  // Codecs 0 and 1 have rows of their own; codecs 2 and 3 share row 2.
  for (int32_t k = 0; k < groupSize; ++k) {
    const QuantiserPair* table = set[k < 2 ? k : 2];
    subDecoders[static_cast<size_t>(k)]->setQuantiserTables(table, table, 100.0);
  }
}

void TempEncode::watchOne(JStream* stream) {
  if (stream != nullptr) {
    StreamInfo* in = stream->getStreamInfo();
    const char* refusal = nullptr;
    if (in == nullptr || in->type != kStreamTypeVideo || in->video.bmi.biCompression != kCodecKvv1)
      refusal = "TempEncode needs wavelet compressed video";
    else if (in->video.bmi.biWidth != width || in->video.bmi.biHeight != height)
      refusal = "Incompatible image size";
    if (refusal != nullptr) {
      std::free(in);
      throw new JTextError(refusal, kSourceFile, __LINE__);
    }
    // Changes the private copy before makeTemporalInfo duplicates it, so the output descriptor
    // carries the new rate and the source's stays as it was.
    if (fieldTag != 0) in->video.fpsDenominator *= 2;  // one field of two: the frame period doubles
    StreamInfo* out = makeTemporalInfo(in, level);
    std::free(in);
    setStreamInfo(out);
  }
  SoftSucker::watchOne(stream);
}

// Reads four sizes, so it needs a level-2 group. The sign of codingMode is the mode, negative for
// static and positive for motion, and its magnitude grows with the groups coded since the last
// switch.
void TempEncode::chooseCodingMode(const int32_t* sizes) {
  const int32_t total = sizes[0] + sizes[1] + sizes[2] + sizes[3];
  // A running mean in which the newest group weighs half. It starts at 0, so two groups of 60000
  // bytes give 30000 and then 45000.
  averageGroupBytes = (averageGroupBytes + total) / 2;
  // The last test gives hysteresis: a group of 45000 bytes is quiet in static mode, but in motion
  // mode it must pass the first test. Sizes 30000, 10000, 8000 and 6000 with a previous average of
  // 40000 are quiet, as 30000 > 14000 and the average becomes 47000.
  const bool quiet = (sizes[0] > sizes[2] + sizes[3] && averageGroupBytes < 52000) || total < 30000 ||
                     (total < 50000 && codingMode < 0);
  if (!quiet) {
    // busyGroups still counts only the earlier groups here. From the start, busy groups take
    // codingMode from -1 to -2 to -3, so the third one in a row makes the switch.
    if (codingMode <= -3 && busyGroups >= 2) {
      logDebugf("Switching to Motion\n");
      applySet(true);
      codingMode = 1;
    }
    quietGroups = 0;
    ++busyGroups;
  } else {
    // Needs three quiet groups before this one. A switch to motion leaves codingMode at 2, so the
    // way back opens no sooner than the fifth group after it.
    if (codingMode > 5 && quietGroups > 2) {
      logDebugf("Switching to Static\n");
      applySet(false);
      codingMode = -1;
    }
    busyGroups = 0;
    ++quietGroups;
  }
  // Steps away from zero, so the sign changes only in the switches above. It also runs in the
  // group that switches, turning 1 into 2 or -1 into -2.
  codingMode += codingMode >= 0 ? 1 : -1;
}

void TempEncode::run() {
  uint32_t frameIndex = 0;
  std::vector<int32_t> sizes(static_cast<size_t>(groupSize), 0);
  while (!stopAsked()) {
    int32_t k = 0;
    while (k < groupSize) {
      uint32_t* frame = readFrame(fieldTag);
      if (frame == nullptr) break;
      // A frame with another tag is given back without advancing k, so the group is filled with
      // matching frames only.
      if (fieldTag != 0 && frame[1] != fieldTag) {
        releaseFrame();
        continue;
      }
      decodeInto(k, frame);
      ++k;
    }
    if (k < groupSize || stopAsked()) break;
    if (level == 1)
      MMXDecoder_zest::temporalHaarForward2(subDecoders[0].get(), subDecoders[1].get(), scale);
    else
      MMXDecoder_zest::temporalHaarForward4(subDecoders[0].get(), subDecoders[1].get(), subDecoders[2].get(),
                                            subDecoders[3].get(), scale);
    // The index runs on across groups and is not reset; sizes[k] is the byte count of codec k's
    // subband.
    for (k = 0; k < groupSize && !stopAsked(); ++k) sizes[static_cast<size_t>(k)] = publishCodec(k, frameIndex++);
    // A stop during publishing leaves old counts in the rest of sizes, so they must not reach the
    // quantiser choice.
    if (k < groupSize) break;
    if (bandwidth != 0) {
      rateControl->update(bands, sizes.data());
      // One set of pairs, taken from the updated bands, serves both tables of every codec.
      QuantiserPair pairs[kFrameBlockCount];
      for (int r = 0; r < kFrameBlockCount; ++r) pairs[r] = {bands[r].scale, bands[r].binWidth};
      for (auto& codec : subDecoders) codec->setQuantiserTables(pairs, pairs, 0.0);
    } else if (level == 2) {
      chooseCodingMode(sizes.data());
    }
  }
  stopFlag.store(kEnded);
}
