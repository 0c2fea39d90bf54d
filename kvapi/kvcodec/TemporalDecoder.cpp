// TemporalDecoder.cpp - the ring of sub-decoders, temporal synthesis, forwarding and encoding.
#include "kvapi/kvcodec/TemporalDecoder.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/base/FrameProvider.h"
#include "kvapi/kvstream/base/KVRateControl.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/kernel/text/crtformat.h"

namespace {

// Drives a small ring of MMXDecoder_zest objects in both directions: decoding turns temporal
// frames into pictures, encoding turns pictures into temporal frames. When decoding, frames pass
// from the source through wanted to decodeTemporalFrame, which fills the slot at writeIndex, runs
// whichever Haar step the arrival has made possible, and reconstructs at most one picture from the
// slot at readIndex. readyCount links the two indices by counting finished slots not yet consumed.
// When encoding, each picture is analysed into one sub-decoder, and the group is transformed once
// its last picture is in. Both directions use the same sub-decoders, so their planes and quantiser
// tables are shared state.
constexpr const char* kSourceFile = "kvapi/kvcodec/TemporalDecoder";
constexpr uint32_t kSubDecoderFlags = 0x1200;  // planes only, no header check
constexpr uint32_t kUnquantisedAnalysis = 0x80;
constexpr uint32_t kContinues = 0x1, kShown = 0x2;

// Quantiser pairs by place. T1 (sub-decoders of the first pair) and T2 differ in places 12 to 20.
constexpr QuantiserPair kT1[kFrameBlockCount] = {
    {60, 4399},  {20, 13220}, {20, 13184}, {704, 373},  {142, 1849}, {142, 1843}, {718, 365},  {141, 1854}, {142, 1845},
    {713, 368},  {142, 1849}, {142, 1843}, {1431, 183}, {367, 715},  {368, 713},  {1437, 182}, {367, 715},  {368, 713},
    {1433, 183}, {367, 715},  {368, 713},  {2872, 91},  {795, 330},  {797, 329},  {2865, 92},  {794, 330},  {797, 329},
    {2870, 91},  {794, 330},  {797, 329},  {5729, 46},  {1625, 161}, {1630, 161}, {5744, 46},  {1626, 161}, {1630, 161},
    {5757, 46},  {1627, 161}, {1631, 161}, {5410, 48},  {1622, 162}, {1628, 161}};

// Laid over places 12 to 20 of a copy of kT1, so the order here must follow the order there: the
// first pair replaces {1431, 183} and the ninth replaces {368, 713}.
constexpr QuantiserPair kT2Places12To20[9] = {{354, 740},  {194, 1353}, {194, 1349}, {371, 706}, {194, 1353},
                                              {194, 1349}, {370, 709},  {194, 1353}, {194, 1349}};

struct TemporalTables {
  QuantiserPair t1[kFrameBlockCount];
  QuantiserPair t2[kFrameBlockCount];
};

// Built on first use and kept for the life of the program, so pointers into the tables stay valid
// after any decoder is gone.
const TemporalTables& temporalTables() {
  static const TemporalTables tables = [] {
    TemporalTables t{};
    std::memcpy(t.t1, kT1, sizeof kT1);
    std::memcpy(t.t2, kT1, sizeof kT1);
    std::memcpy(t.t2 + 12, kT2Places12To20, sizeof kT2Places12To20);
    return t;
  }();
  return tables;
}

void logLine(int level, const TemporalDecoder* self, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

void logLine(int level, const TemporalDecoder* self, int line, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  kvVsnprintf(text, sizeof text, format, args);
  va_end(args);
  log(level, text, kSourceFile, line, typeNameOf(*self).c_str(), self);
}

}  // namespace

// groupMask and noShow are computed from the member groupSize, so groupSize must stay declared
// before both of them in the class. Members are initialised in declaration order, not in the order
// of this list.
TemporalDecoder::TemporalDecoder(int32_t level, int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType,
                                 uint8_t* outputBuffer, int32_t linePitch, FrameProvider* frameSource, uint32_t flags,
                                 uint32_t* traceMask, const char* traceName)
    : Decoder(traceMask, traceName),
      level(level),
      groupSize(1 << level),
      groupMask(static_cast<uint32_t>(groupSize - 1)),
      noShow(static_cast<size_t>(groupSize), 0),
      frameSource(frameSource),
      scale(scale) {
  // Creates one sub-decoder per group position, although decoding at level 2 cycles through only
  // three of the four; encode needs them all. They share one output buffer, so it does not matter
  // which slot reconstructs a picture. Their frame source is null because decodeTemporalFrame sets
  // currentFrame directly.
  for (int32_t i = 0; i < groupSize; ++i) {
    subDecoders.push_back(std::make_unique<MMXDecoder_zest>(width, height, scale, frameBufferType, outputBuffer,
                                                            linePitch, nullptr, flags | kSubDecoderFlags, nullptr, ""));
    MMXDecoder_zest* sub = subDecoders.back().get();
    // Reads back the flags word the sub-decoder ended up with and adds one bit, so the other bits
    // survive the assignment.
    char command[64];
    kvSnprintf(command, sizeof command, "MMXDecoder_zest.flags=%d",
               static_cast<int32_t>(sub->decoderFlags() | kUnquantisedAnalysis));
    sub->control(command, nullptr, 0);
  }
  // For other levels ringSize stays 0, which decodeTemporalFrame tests before it divides by it.
  if (level != 1 && level != 2) return;
  const TemporalTables& t = temporalTables();
  // At level 1 sub-decoder 0 gets T1 and 1 gets T2; at level 2 sub-decoders 0 and 1 get T1, 2 and
  // 3 get T2.
  for (int32_t i = 0; i < groupSize; ++i)
    subDecoders[static_cast<size_t>(i)]->setQuantiserTables(i < groupSize / 2 ? t.t1 : t.t2, kT1, 0.0);
  // Three slots are enough for a level 2 group of four: position 3 lands in the slot of position
  // 0, whose picture has gone out with position 2 when the group arrives complete.
  ringSize = level == 1 ? 2 : 3;
}

const QuantiserPair* TemporalDecoder::firstPairTable() { return temporalTables().t1; }
const QuantiserPair* TemporalDecoder::secondPairTable() { return temporalTables().t2; }

TemporalDecoder::~TemporalDecoder() {
  logLine(1, this, __LINE__, "Temporal decoder destructor\n");
  noShow.clear();
  subDecoders.clear();
  rateControl.reset();
  logLine(1, this, __LINE__, "delete frame_bitrates\n");
  frame_bitrates.clear();
  logLine(1, this, __LINE__, "End of destructor\n");
}

// Only commands the parser reports as unknown go on to Decoder; its other negative results are
// returned as they are. A value that does not scan as a number changes nothing but still counts as
// handled.
int32_t TemporalDecoder::control(const char* command, char* reply, int32_t replyLength) {
  char work[VideoCtl::kWorkSize];
  char* value = nullptr;
  const int32_t parsed = VideoCtl::parse(command, "TemporalDecoder", work, &value);
  if (parsed == kVideoCtlUnknown) return Decoder::control(command, reply, replyLength);
  if (parsed < 0) return parsed;
  if (std::strcmp(work, "flags") != 0) return kVideoCtlUnknown;
  if (parsed == kVideoCtlSet) {
    int32_t flags = 0;
    if (kvSscanf(value, "%d", &flags) == 1) setSubDecoderFlags(static_cast<uint32_t>(flags));
    return kVideoCtlHandled;
  }
  kvSnprintf(reply, static_cast<size_t>(replyLength), "%d", static_cast<int32_t>(subDecoders[0]->decoderFlags()));
  return kVideoCtlHandled;
}

// Replaces the whole flags word, so the bits the constructor added remain only if the caller
// includes them.
void TemporalDecoder::setSubDecoderFlags(uint32_t flags) {
  char command[64];
  kvSnprintf(command, sizeof command, "MMXDecoder_zest.flags=%d", static_cast<int32_t>(flags));
  for (auto& sub : subDecoders) sub->control(command, nullptr, 0);
}

// --- decoding ---------------------------------------------------------------------------------

int32_t TemporalDecoder::decodeNext(const std::atomic<bool>* abort) { return decodeNext(abort, false); }
int32_t TemporalDecoder::decodeAvailable(const std::atomic<bool>* argument) { return decodeNext(argument, true); }
int32_t TemporalDecoder::decodeNextInterleaved(const std::atomic<bool>*) { return -1; }
int32_t TemporalDecoder::decodeAvailableInterleaved(const std::atomic<bool>*) { return -1; }

// Refusing a frame here leaves the ring untouched. If a group breaks off after position 1 and a
// later group starts, its position 0 therefore still finds the old lastPosition and completes the
// pictures of the broken group.
bool TemporalDecoder::wanted(uint32_t word0, uint32_t word1) {
  const uint32_t p = word1 & groupMask;
  if (resyncing) {
    if (p != 0) return false;
    resyncing = false;
    return true;
  }
  if ((word0 & kContinues) == 0) return true;  // discontinuity: decodeTemporalFrame judges it
  // The upper bits name the group: at level 2 the mask is 3, so word 13 is position 1 of group 12.
  // A new group seen first at a position above 0 has lost its start and cannot be decoded.
  if ((word1 & ~groupMask) != (lastSequence & ~groupMask)) {
    if (p == 0) return true;
    resyncing = true;
    return false;
  }
  // Each position depends on position p >> 1: 1 needs 0, while 2 and 3 both need 1. Position 3 is
  // thus accepted without 2, but not without 1. Repeated or older words fail the comparison and
  // are dropped without resynchronising.
  return p == 0 || (word1 > lastSequence && ((receivedMask >> (p >> 1)) & 1) != 0);
}

// Loops until a picture is shown or the source returns null. Each chunk obtained is released
// exactly once, whether it is refused, decoded, or ends in an exception.
int32_t TemporalDecoder::decodeNext(const std::atomic<bool>* abort, bool nonBlocking) {
  if (frameSource == nullptr) return -1;
  for (;;) {
    int32_t sequence = 0;
    uint8_t* chunk;
    if (resyncing)
      chunk = nonBlocking ? frameSource->getFrameMasked(groupMask, 0, abort, &sequence)
                          : frameSource->waitFrameMasked(groupMask, 0, abort, &sequence);
    else
      chunk = nonBlocking ? frameSource->getFrame(abort, &sequence, 0) : frameSource->waitFrame(abort, &sequence, 0);
    if (chunk == nullptr) return -1;
    uint32_t* frame = reinterpret_cast<uint32_t*>(reinterpret_cast<FrameHeader*>(chunk)->payload());
    // Saved first because wanted may change resyncing. Only a refusal while already
    // resynchronising sleeps; the frame that triggers it loops straight on to the masked read.
    const bool wasResyncing = resyncing;
    if (!wanted(frame[0], frame[1])) {
      frameSource->releaseFrame();
      if (wasResyncing) JTime::sleep(JTime::fromMilliseconds(10));
      continue;
    }
    bool shown = false;
    const uint64_t t0 = JTime::preciseNow().value;
    try {
      // If this throws a JError, shown stays false, so the loop releases the chunk and tries the
      // next frame.
      shown = decodeTemporalFrame(frame);
    } catch (JError* error) {
      logCatch(error, kSourceFile, __LINE__);
      log(9, "An error occured during the decoding. Trying with another field.", kSourceFile, __LINE__,
          typeNameOf(*this).c_str(), this);
    } catch (...) {
      frameSource->releaseFrame();
      throw;
    }
    lastDecodeMicros = static_cast<uint32_t>(JTime::preciseNow().value - t0);
    frameSource->releaseFrame();
    if (shown) return 0;
  }
}

// Empties the ring at the current write position without moving it. Position -1 matches none of
// the cases that finish a previous group, so the next position 0 starts afresh.
void TemporalDecoder::resetSequence() {
  receivedMask = 0;
  readyCount = 0;
  groupBase = writeIndex;
  readIndex = writeIndex;
  lastPosition = -1;
}

bool TemporalDecoder::decodeTemporalFrame(uint32_t* frame) {
  const uint64_t t0 = JTime::preciseNow().value;
  const uint32_t word0 = frame[0], word1 = frame[1];
  const int32_t p = static_cast<int32_t>(word1 & groupMask);
  if (p > 0) {
    // Repeats the test of wanted because this method is public, and because wanted lets every
    // discontinuity frame through once synchronised.
    const bool fits = word1 > lastSequence && (word1 & ~groupMask) == (lastSequence & ~groupMask) &&
                      ((receivedMask >> (p >> 1)) & 1) != 0;
    if (!fits) {
      const uint32_t had = receivedMask;
      resetSequence();
      resyncing = true;
      throw new JTextError(kSourceFile, __LINE__,
                           "Temporal sequence does not make sense: has=%08X current=%08X next=%08X", had, lastSequence,
                           word1);
    }
  }
  if ((word0 & kContinues) == 0) {
    if (p > 0) throw new JTextError(kSourceFile, __LINE__, "Discontinuity frame is not an intra frame");
    resetSequence();  // pictures not yet output are dropped
  }
  if (ringSize == 0) return false;

  MMXDecoder_zest* sub = subDecoders[static_cast<size_t>(writeIndex)].get();
  sub->currentFrame = frame;
  sub->decodeFrame(0);

  // Taken before the group state moves on: when p is 0 they still describe the previous group,
  // which the code below may have to finish. At level 2, at(3) wraps to the slot of at(0).
  const int32_t b = groupBase, q = lastPosition;
  auto at = [&](int32_t k) { return subDecoders[static_cast<size_t>((b + k) % ringSize)].get(); };
  bool lateLowLow = false;
  if (level == 1) {
    // The previous group lost its position 1, so its single low picture is released as it is.
    if (p == 0 && q == 0) {
      readyCount += 1;
    } else if (p == 1) {
      MMXDecoder_zest::temporalHaarInverse2(at(0), at(1));
      readyCount += 2;
    }
  } else if (p == 0) {
    // The previous group ended after position 1. Its two subbands are combined now, giving two
    // pictures instead of four.
    if (q == 1) {
      MMXDecoder_zest::temporalHaarInverse2(at(0), at(1));
      readyCount += 2;
    } else if (q == 2) {
      // Positions 0 and 1 were already released by the four-way step; this adds the picture left
      // in the third slot.
      readyCount += 1;
    } else if (q == 0) {
      lateLowLow = true;
    }
  } else if (p == 2) {
    // Position 2 requires position 1, so the three slots hold positions 0, 1 and 2. Two pictures
    // become ready, and the third slot waits for position 3 or the next group.
    MMXDecoder_zest::temporalHaarInverse4(at(0), at(1), at(2), nullptr);
    readyCount += 2;
  } else if (p == 3) {
    if (q == 1) {
      // Position 2 was lost, so position 3 sits in the third slot and is passed as the fourth
      // argument. Three pictures come out of this group.
      MMXDecoder_zest::temporalHaarInverse4(at(0), at(1), nullptr, at(2));
      readyCount += 3;
    } else {
      MMXDecoder_zest::temporalHaarInverse2(at(2), at(3));
      readyCount += 2;
    }
  }

  // Must follow the temporal step, which works on the old group. From here the mask and base
  // describe the group this frame opens.
  if (p == 0) {
    receivedMask = 0;
    groupBase = writeIndex;
  }
  lastSequence = word1;
  receivedMask |= 1u << p;
  // Kept per slot because a picture can come out several frames after its own frame was decoded.
  noShow[static_cast<size_t>(writeIndex)] = (word0 & kShown) == 0;
  writeIndex = (writeIndex + 1) % ringSize;
  lastPosition = p;

  bool shown = false;
  // A hidden picture still uses up its slot and its turn, but the call returns false and
  // decodeNext keeps reading. In a complete level 2 group taken from an empty ring, positions 0
  // and 1 show nothing, position 2 releases the first picture and position 3 the second; the next
  // group's first two frames release the rest.
  if (readyCount > 0) {
    if (!noShow[static_cast<size_t>(readIndex)]) {
      subDecoders[static_cast<size_t>(readIndex)]->reconstruct();
      shown = true;
    }
    readIndex = (readIndex + 1) % ringSize;
    readyCount -= 1;
  }
  if (lateLowLow) readyCount += 1;  // the lone low-low picture comes out with a later frame
  reportDecodingTime(static_cast<uint32_t>(JTime::preciseNow().value - t0));
  return shown;
}

void TemporalDecoder::reportDecodingTime(uint32_t elapsed) {
  // Sum and count restart together before the 32-bit sum would overflow, so the average covers the
  // frames since the last restart. The count is at least 1 by the time it divides.
  if (static_cast<uint64_t>(decodingSum) + elapsed > 0xFFFFFFFFu) {
    decodingSum = 0;
    decodingCount = 0;
  }
  decodingSum += elapsed;
  decodingCount += 1;
  const uint64_t now = JTime::now().value;
  const uint32_t* mask = getTraceMask();
  if (mask != nullptr && (*mask & 0x200) != 0 && now - lastReport >= 5000000) {
    trace("Decoding time: %u us, average decoding time: %u us (over %d frames)", elapsed,
          decodingSum / static_cast<uint32_t>(decodingCount), decodingCount);
    lastReport = now;
  }
}

// --- forwarded settings -------------------------------------------------------------------------

uint32_t* TemporalDecoder::encodeNext() { return nullptr; }

void TemporalDecoder::setOutput(uint8_t* buffer, int32_t linePitch, uint32_t frameBufferType) {
  for (auto& sub : subDecoders) sub->setOutput(buffer, linePitch, frameBufferType);
}
void TemporalDecoder::setOutputBuffer(uint8_t* buffer) {
  for (auto& sub : subDecoders) sub->setOutputBuffer(buffer);
}
uint8_t* TemporalDecoder::getOutputBuffer() { return subDecoders[0]->getOutputBuffer(); }
int32_t TemporalDecoder::getLinePitch() { return subDecoders[0]->getLinePitch(); }
uint32_t TemporalDecoder::getFrameBufferType() { return subDecoders[0]->getFrameBufferType(); }

// Gives every sub-decoder the same pair of tables, ending the T1 and T2 split set up by the
// constructor.
void TemporalDecoder::setQuantiserTables(const QuantiserPair* a, const QuantiserPair* b, double weight) {
  for (auto& sub : subDecoders) sub->setQuantiserTables(a, b, weight);
}
void TemporalDecoder::applyScale() {
  for (auto& sub : subDecoders) sub->applyScale();
}
void TemporalDecoder::setRegion(int32_t x, int32_t y, int32_t width, int32_t height) {
  for (auto& sub : subDecoders) sub->setRegion(x, y, width, height);
}
void TemporalDecoder::setScale(int32_t newScale) {
  for (auto& sub : subDecoders) sub->setScale(newScale);
  // Stored last, so getScale keeps the old value if a sub-decoder throws.
  scale = newScale;
}
int32_t TemporalDecoder::getScale() { return scale; }
void TemporalDecoder::setParity(int32_t newParity) { parity = newParity; }
int32_t TemporalDecoder::getParity() { return parity; }
uint32_t TemporalDecoder::getFrameType() {
  // The sub-decoder analysed most recently. Adding groupSize keeps the index from going negative:
  // at level 2 an analysisIndex of 0 gives 3.
  return subDecoders[static_cast<size_t>((analysisIndex + groupSize - 1) % groupSize)]->getFrameType();
}
int32_t TemporalDecoder::getQuality() { return quality; }
int32_t TemporalDecoder::reservedQueryA() { return 0; }
int32_t TemporalDecoder::reservedQueryB() { return 0; }
double TemporalDecoder::getDecodingTime() { return static_cast<double>(lastDecodeMicros); }

// --- encoding -----------------------------------------------------------------------------------

void TemporalDecoder::applyEntries(const KVBandEntry* bands) {
  QuantiserPair pairs[kFrameBlockCount];
  for (int r = 0; r < kFrameBlockCount; ++r) pairs[r] = {bands[r].scale, bands[r].binWidth};
  setQuantiserTables(pairs, pairs, 0.0);
}

int32_t TemporalDecoder::setQuality(int32_t newQuality) {
  const int32_t previous = quality;
  quality = newQuality;
  KVBandEntry bands[KVRateControl::kBands];
  // The controller is created on first use with whatever bandwidth is set, possibly 0;
  // computeBands then supplies the entries for the requested quality.
  if (!rateControl)
    rateControl = std::make_unique<KVRateControl>(bands, bandwidth, subDecoders[0]->outputWidth(),
                                                  subDecoders[0]->outputHeight(), level);
  rateControl->computeBands(bands, quality);
  applyEntries(bands);
  return previous;
}

int32_t TemporalDecoder::setBandwidth(int32_t bytesPerFrame) {
  const int32_t previous = bandwidth;
  bandwidth = bytesPerFrame;
  KVBandEntry bands[KVRateControl::kBands];
  const int32_t w = subDecoders[0]->outputWidth(), h = subDecoders[0]->outputHeight();
  if (rateControl)
    rateControl->reset(bands, bandwidth, w, h, level);
  else
    rateControl = std::make_unique<KVRateControl>(bands, bandwidth, w, h, level);
  applyEntries(bands);
  if (frame_bitrates.empty()) {
    logLine(1, this, __LINE__, "setBandwidth(), creating %d tables\n", groupSize);
    frame_bitrates.resize(static_cast<size_t>(groupSize));
  }
  // Every position starts from the target size, so the first rate update has a value even for
  // positions not yet packed.
  for (int32_t& rate : frame_bitrates) rate = bandwidth;
  return previous;
}

// Analyses into the slot at analysisIndex, advances the index, then packs the slot it now points
// to, which is the one the next call overwrites. At level 2 without preroll, calls 1 to 3 return
// 0, call 4 transforms the group and packs slot 0, and call 5 refills slot 0 and packs slot 1.
int32_t TemporalDecoder::encode(uint8_t* pixels, uint32_t* outputFrame, uint32_t frameBufferType, int32_t linePitch,
                                bool preroll) {
  logLine(1, this, __LINE__, "encode(), preroll=%d\n", preroll ? 1 : 0);
  if (quality == 0 && bandwidth == 0) setQuality(75);
  logLine(1, this, __LINE__, "encode(), analysis in dec[%d]\n", analysisIndex);
  MMXDecoder_zest* analysed = subDecoders[static_cast<size_t>(analysisIndex)].get();
  analysed->setOutput(pixels, linePitch, frameBufferType);
  analysed->analyze();

  if (++analysisIndex == groupSize) {
    analysisIndex = 0;
    // Runs once per group, before the temporal step and before any frame of the group is packed,
    // so the whole group is packed with the same tables. The input is the byte size last recorded
    // for each position.
    if (bandwidth != 0 && rateControl) {
      KVBandEntry bands[KVRateControl::kBands];
      quality = rateControl->update(bands, frame_bitrates.data());
      applyEntries(bands);
    }
    logLine(1, this, __LINE__, "encode(), temporal analysis\n");
    if (level == 1)
      MMXDecoder_zest::temporalHaarForward2(subDecoder(0), subDecoder(1), scale);
    else if (level == 2)
      MMXDecoder_zest::temporalHaarForward4(subDecoder(0), subDecoder(1), subDecoder(2), subDecoder(3), scale);
  }

  if (outputCountdown == groupSize - 1) {
    logLine(1, this, __LINE__, "encode(), dec[%d] with idx %d\n", analysisIndex, static_cast<int32_t>(frameIndex));
    MMXDecoder_zest* packer = subDecoders[static_cast<size_t>(analysisIndex)].get();
    packer->currentFrame = outputFrame;
    const int32_t words = packer->packFrame();
    // Written after packFrame so that this running number is what word 1 finally holds; the
    // decoder splits it into group and position.
    outputFrame[1] = frameIndex++;
    if (bandwidth != 0 && !frame_bitrates.empty()) frame_bitrates[static_cast<size_t>(analysisIndex)] = 4 * words;
    logLine(1, this, __LINE__, "encode(), dec[%d] done in %d bytes\n", analysisIndex, 4 * words);
    return words;
  }
  logLine(1, this, __LINE__, "encode(), no output\n");
  // Counts up despite its name and stops at groupSize - 1, because from then on the block above
  // returns first.
  if (!preroll) ++outputCountdown;
  return 0;
}
