// FixedPointDecoder.cpp - construction, text control, settings and the block decoding of a frame.
#include "kvapi/kvcodec/FixedPointDecoder.h"

#include <algorithm>
#include <cstring>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/FrameBlockBatch.h"
#include "kvapi/kvcodec/FrameBlockSearch.h"
#include "kvapi/kvcodec/ReadCpuId.h"
#include "kvapi/kvcodec/ScaleSkipList.h"
#include "kvapi/kvcodec/entropy/VlcDecode.h"
#include "kvapi/kvcodec/kernels/pixels/LineAverage.h"
#include "kvapi/kvstream/base/KVRateControl.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Turns the words of a compressed frame into 16-bit subband planes and keeps the quantiser tables
// in step with quality and byte budget. decodeFrame collects coded blocks in a batch and then
// hands over to reconstruct, while parseFrame goes block by block through decodeBlock and leaves
// the picture alone. Both work on currentFrame, subbands and m_flags. setQuality and setBandwidth
// share one rate controller, made by whichever runs first.
constexpr const char* kSourceFile = "kvapi/kvcodec/FixedPointDecoder";

uint32_t processorFlags() {
  char vendor[13];
  uint32_t signature = 0, features = 0;
  readCpuId(vendor, &signature, &features);
  uint32_t flags = 0;
  if (features & kCpuFeatureCmov) flags |= kDecoderCmov;
  if (features & kCpuFeatureSse) flags |= kDecoderSse;
  if (features & kCpuFeatureMmx) flags |= kDecoderMmx;
  // KV_FORCE_ISA=scalar withholds SSE2, which keeps the decoder on its portable kernels.
  if ((features & kCpuFeatureSse2) && kernelIsaAllowed(KernelIsa::kSse2)) flags |= kDecoderSse2;
  return flags;
}

// Goes row by row because the gap between width and pitch may hold coefficients of other subbands.
// A negative width must return early, since the cast to size_t would make it a huge byte count.
void clearSubband(const SubbandDescriptor& d) {
  if (d.width <= 0) return;
  for (int32_t y = 0; y < d.height; ++y)
    std::memset(d.coefficients + static_cast<int64_t>(y) * d.pitch, 0, static_cast<size_t>(d.width) * 2);
}

}  // namespace

FixedPointDecoder::FixedPointDecoder(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType,
                                     uint8_t* outputBuffer, int32_t linePitch, FrameProvider* provider, uint32_t flags,
                                     uint32_t* traceMask, const char* traceName)
    : SingleFrameDecoder(width, height, scale, frameBufferType, outputBuffer, linePitch, provider, traceMask,
                         traceName),
      m_flags(flags | processorFlags()) {
  if (frameBufferType == 6) m_flags &= ~kDecoderColourMask;  // FRAMEBUF_NB8
  // packFrame writes this type into word 1, so it needs a value even when no frame has been
  // decoded before.
  m_frameType = kFrameFirstField;
}

FixedPointDecoder::~FixedPointDecoder() = default;

int32_t FixedPointDecoder::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  if (VideoCtl::forAnotherClass(command, "FixedPointDecoder", &result))
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): this decoder answers none of the Decoder parameters
    return Decoder::control(command, reply, replyLength);
  return result;
}

void FixedPointDecoder::applyBands(const KVBandEntry* bands) {
  QuantiserPair pairs[kFrameBlockCount];
  for (int r = 0; r < kFrameBlockCount; ++r) pairs[r] = {bands[r].scale, bands[r].binWidth};
  setQuantiserTables(pairs, pairs, 0.0);
}

int32_t FixedPointDecoder::setQuality(int32_t quality) {
  const int32_t previous = m_quality;
  m_quality = quality;
  KVBandEntry bands[KVRateControl::kBands];
  // A controller made here takes the budget already stored in m_bandwidth, so setBandwidth need
  // not be called first.
  if (!m_rateControl)
    m_rateControl = std::make_unique<KVRateControl>(bands, m_bandwidth, m_outputWidth, m_outputHeight, 0);
  m_rateControl->computeBands(bands, quality);
  applyBands(bands);
  return previous;
}

int32_t FixedPointDecoder::getQuality() { return m_quality; }

int32_t FixedPointDecoder::setBandwidth(int32_t bytesPerFrame) {
  const int32_t previous = m_bandwidth;
  m_bandwidth = bytesPerFrame;
  KVBandEntry bands[KVRateControl::kBands];
  // m_quality is left alone here, so getQuality keeps reporting the old index until setQuality or
  // packFrame stores another.
  if (m_rateControl)
    m_rateControl->reset(bands, bytesPerFrame, m_outputWidth, m_outputHeight, 0);
  else
    m_rateControl = std::make_unique<KVRateControl>(bands, bytesPerFrame, m_outputWidth, m_outputHeight, 0);
  applyBands(bands);
  return previous;
}

const int32_t* FixedPointDecoder::getSkipList() { return blocksNotNeeded(m_scale); }

void FixedPointDecoder::selectLineAverage(uint8_t* buffer, uint32_t bytesPerLine, uint32_t linePairs, uint32_t pitch) {
  // SSE is tested first because processors that have it normally report MMX too; in the reverse
  // order they would not reach this kernel.
  if (m_flags & kDecoderSse)
    kvkernels::mmxLineAverage3(buffer, bytesPerLine, linePairs, pitch);
  else if (m_flags & kDecoderMmx)
    kvkernels::mmxLineAverage2(buffer, bytesPerLine, linePairs, pitch);
  else
    kvkernels::mmxLineAverage1(buffer, bytesPerLine, linePairs, pitch);
}

int32_t FixedPointDecoder::decodeBlock(int32_t n, int32_t p, int32_t* consumed) {
  uint32_t* frame = currentFrame;
  const uint32_t descriptor = frame[p];
  const SubbandDescriptor& d = subbands[n];
  *consumed = 0;
  switch (blockKind(descriptor)) {
    case kBlockEmpty: clearSubband(d); return p + 1;
    case kBlockKeep: return p;
    default: break;
  }
  const VlcBlockDecoder decode = vlcBlockDecoderOf(blockCodeTable(blockKind(descriptor)));
  // Coded bits begin at bit 24 of the descriptor word itself, behind the 8-bit kind and the 16-bit
  // bin width. The row gap is in bytes: width 90 in a pitch of 384 gives (384 - 90) * 2 = 588.
  const uint32_t* end = decode(frame + p, 24, d.coefficients, consumed, d.width, d.height, (d.pitch - d.width) * 2,
                               blockBinWidth(descriptor));
  return static_cast<int32_t>(end - frame);
}

void FixedPointDecoder::decodeFrame(int32_t lengthWords) {
  const int32_t* skip = getSkipList();
  const int32_t length = lengthWords == 0 ? kDefaultFrameWords : lengthWords;
  uint32_t* frame = currentFrame;
  // With fewer than two words, writing the end words would index before the frame.
  if (length < 2) return;
  if (!(m_flags & kDecoderNoHeaderCheck)) {
    if (frame[0] != kFrameSeparator || !isFrameType(frame[1])) return;
    if (frame[1] == kFrameEndOfStream) throw new JTextError(kSourceFile, __LINE__, "end of file");
  }
  // Stored before the end words go in, because for a length of 2 or 3 they overwrite word 1.
  m_frameType = frame[1];
  if (!(m_flags & kDecoderNoEndWords)) frame[length - 2] = frame[length - 1] = kFrameSeparator;

  // The next block is searched from the end of a coded block, which a batch gives only once it is
  // decoded. A decoder that cannot cross the separator found from the block's descriptor
  // (vlcSeparatorMayBeCrossed) stops before it, so the search from the block's end finds the same
  // one; the batch is decoded early only for a block followed by a separator it might cross, or
  // by none.
  FrameBlockBatch batch;
  int32_t p = kFrameHeaderWords;
  for (int32_t n = 0; p < length && isBlockKind(blockKind(frame[p])); ++n) {
    const uint32_t kind = blockKind(frame[p]);
    const bool last = n + 1 == kFrameBlockCount;
    // -1 stands for no following block. Block 41 gets it without a search, which ends the loop and
    // keeps n a valid index into subbands.
    int32_t next = last ? -1 : findNextBlock(frame, length, p);
    // The list is ascending and ends in -1, which n never equals, so the pointer cannot run past
    // its end.
    if (n == *skip) {
      ++skip;
    } else if (kind == kBlockEmpty) {
      clearSubband(subbands[n]);
    } else if (kind != kBlockKeep) {
      // The length is just an estimate for pairing: p = 100 and next = 160 give 60 words, and
      // without a next block it is the rest of the frame.
      batch.add(frame + p, subbands[n], (next >= 0 ? next : length) - p);
      // frame[next - 2] is the last word before the separator. decode returns the end of the block
      // added last, which is this one, and max keeps the new search from starting before p.
      if (!last && (next < 0 || vlcSeparatorMayBeCrossed(blockCodeTable(kind), frame[next - 2])))
        next = findNextBlock(frame, length, std::max(static_cast<int32_t>(batch.decode() - frame), p));
    }
    p = next;
    // Has to come before the loop condition, which would otherwise read frame[-1].
    if (p < 0) break;
  }
  // Blocks still pending must reach their planes before reconstruct reads them, also when the
  // search ended early.
  batch.decode();
  if (!(m_flags & kDecoderPlanesOnly)) reconstruct();
}

void FixedPointDecoder::parseFrame(int32_t lengthWords) {
  const int32_t* skip = getSkipList();
  const int32_t length = lengthWords == 0 ? kDefaultFrameWords : lengthWords;
  uint32_t* frame = currentFrame;
  if (length < 2) throw new JTextError(kSourceFile, __LINE__, "invalid frame header");
  const uint32_t type = frame[1];
  if (frame[0] != kFrameSeparator || (type >= kFrameFirstField && !isFrameType(type)))
    throw new JTextError(kSourceFile, __LINE__, "invalid frame header");
  if (type == kFrameEndOfStream) throw new JTextError(kSourceFile, __LINE__, "end of file");
  m_frameType = type;
  if (!(m_flags & kDecoderNoEndWords)) frame[length - 2] = frame[length - 1] = kFrameSeparator;
  if (length <= kFrameHeaderWords)
    throw new JTextError(kSourceFile, __LINE__, "bad frame blocks : computed %d, expected 42", 0);

  int32_t p = kFrameHeaderWords;
  int32_t n = 0;
  while (p < length) {
    const uint32_t descriptor = frame[p];
    const uint32_t kind = blockKind(descriptor);
    if (!isBlockKind(kind))
      throw new JTextError(kSourceFile, __LINE__, "start of block %d not found at offset %d", n, p);
    const int32_t binWidth = blockBinWidth(descriptor);
    // The width is signed, so negative values throw as well, while 0 passes. Descriptor 0x82000F00
    // gives 15 and throws; 0x82001000 gives 16 and goes on.
    if (kind != kBlockEmpty && binWidth < 16 && binWidth != 0)
      throw new JTextError(kSourceFile, __LINE__, "binwidth < 16 for block %d at offset %d", n, p);
    if (n == *skip) {
      ++skip;
    } else {
      int32_t consumed;
      const int32_t next = decodeBlock(n, p, &consumed);
      const int32_t size = subbands[n].width * subbands[n].height;
      // Checked after the decoder has run, so the plane may already hold new coefficients when
      // this throws.
      if (consumed > size)
        throw new JTextError(kSourceFile, __LINE__, "decoded block %d too big (%d instead of %d) at offset %d -> %d", n,
                             consumed, size, p, next);
      p = next + 2;
      while (p < length && frame[p] == kFrameSeparator) ++p;
    }
    if (++n == kFrameBlockCount) return;
  }
  throw new JTextError(kSourceFile, __LINE__, "bad frame blocks : computed %d, expected 42", n);
}
