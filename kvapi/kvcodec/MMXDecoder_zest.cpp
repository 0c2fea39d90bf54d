// MMXDecoder_zest.cpp - construction, the plane set, text control, skip lists and destruction.
#include "kvapi/kvcodec/MMXDecoder_zest.h"

#include <cstdio>
#include <cstring>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/MMXDecoder_zest_internal.h"
#include "kvapi/kvcodec/ReadCpuId.h"
#include "kvapi/kvcodec/ScaleSkipList.h"
#include "kvapi/kvcodec/kernels/KernelConventions.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/kernel/text/crtformat.h"

namespace {

constexpr const char* kSourceFile = "kvapi/kvcodec/MMXDecoder_zest";
constexpr int kDebugLevel = 3;
constexpr uintptr_t kPageBytes = 4096;
constexpr uintptr_t kLineBytes = 64;
// The start lies this far past its boundary so that sample (0, 0) of every row is 64-byte aligned.
constexpr uintptr_t kStartSkew = 56;
// Negative because 0 is a real page offset: lowBand[2] and the level-1 bands are placed exactly on
// a page boundary.
constexpr int32_t kAligned = -1;

// Luma table: chroma blocks 2..29 are never decoded.
constexpr int32_t kLuma0[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, -1};
constexpr int32_t kLuma1[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, -1};
constexpr int32_t kLuma2[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 41, -1};
constexpr int32_t kLuma3[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                              18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 34, 36, 41, -1};
constexpr int32_t kLuma4[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                              20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 34, 36, 38, 39, 40, 41, -1};
constexpr int32_t kLuma5[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                              21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, -1};
// Indexed by scale. Each list holds all of the one before it plus the bands the coarser scale no
// longer uses, until at scale 5 block 31 is the only one of the 42 still decoded.
constexpr const int32_t* kLumaLists[kMaxScale + 1] = {kLuma0, kLuma1, kLuma2, kLuma3, kLuma4, kLuma5};

// Page offsets of the staggered level-2 HL, LH and HH planes, per component.
constexpr int32_t kLevel2Offsets[3][3] = {{0x200, 0x900, 0xB00}, {0x9C0, 0x4E0, 0xEA0}, {0x9C0, 0x4E0, 0xEA0}};

// Sets the MMX bit without testing for it, so the caller must have rejected processors that lack
// MMX first.
uint32_t processorFlags(uint32_t features) {
  uint32_t flags = kDecoderMmx;
  if (features & kCpuFeatureSse) flags |= kDecoderSse;
  // KV_FORCE_ISA=scalar withholds SSE2, which keeps reconstruction on the portable lifting kernels.
  if ((features & kCpuFeatureSse2) && kernelIsaAllowed(KernelIsa::kSse2)) flags |= kDecoderSse2;
  return flags;
}

}  // namespace

MMXDecoder_zest::MMXDecoder_zest(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType,
                                 uint8_t* outputBuffer, int32_t linePitch, FrameProvider* provider, uint32_t flags,
                                 uint32_t* traceMask, const char* traceName)
    : FixedPointDecoder(width, height, scale, frameBufferType, outputBuffer, linePitch, provider, flags, traceMask,
                        traceName),
      m_decoderFlags(flags),
      m_constructionScale(m_scale),
      m_postFilter("MMXDecoder_zest", this) {
  char vendor[13];
  uint32_t signature = 0, features = 0;
  readCpuId(vendor, &signature, &features);
  // Thrown before any plane is allocated.
  if ((features & kCpuFeatureMmx) == 0) throw new JTextError(kSourceFile, __LINE__, "No MMX");
  m_decoderFlags |= processorFlags(features);
  // These two frame-buffer types drop the colour bits, so getSkipList and analyze take their luma
  // paths. The chroma planes are allocated all the same.
  if (frameBufferType == FRAMEBUF_NB8 || frameBufferType == FRAMEBUF_NB8M4) m_decoderFlags &= ~kDecoderColourMask;
  for (int c = 0; c < 3; ++c) allocateComponent(c);
  createPostFilter(m_constructionScale);
}

MMXDecoder_zest::~MMXDecoder_zest() {
  // The descriptors point into the plane blocks and belong to the base class, which is destroyed
  // after this body, so they are cleared before the memory goes.
  for (SubbandDescriptor& d : subbands) d.coefficients = nullptr;
  m_planeBlocks.clear();
  releasePostFilter();
}

// Over-allocates a block, rounds its address up to a boundary and places the plane at a chosen
// distance behind it. The spare page beyond the slack must cover pageOffset plus kStartSkew; the
// largest offset in use, 0xEA0, needs 3744 + 56 = 3800 of its 4096 bytes.
MMXDecoder_zest::CoefficientPlane MMXDecoder_zest::allocatePlane(int32_t w, int32_t h, int32_t pageOffset) {
  CoefficientPlane plane;
  plane.pitch = kvkernels::PlanePitch(static_cast<uint32_t>(w));
  plane.width = w;
  plane.height = h;
  const size_t bytes = size_t{kvkernels::PlaneSamples(plane.pitch, static_cast<uint32_t>(h))} * sizeof(int16_t);
  const uintptr_t slack = pageOffset == kAligned ? kLineBytes : kPageBytes;
  // Zeroed, so that blocks a first frame leaves out read as silence.
  auto block = std::make_unique<uint8_t[]>(bytes + slack + kPageBytes);
  const uintptr_t base = reinterpret_cast<uintptr_t>(block.get());
  // Rounding up with a mask works because slack is a power of two, 64 or 4096. A base of 0x10010
  // gives 0x10040 for an aligned plane and 0x11000 for a staggered one.
  const uintptr_t boundary = (base + slack - 1) & ~(slack - 1);
  const uintptr_t offset = pageOffset == kAligned ? 0 : static_cast<uintptr_t>(pageOffset);
  // In the aligned case above the start is 0x10040 + 56 = 0x10078, and the 4 margin samples of 2
  // bytes each bring column 0 to 0x10080, a multiple of 64.
  plane.start = reinterpret_cast<int16_t*>(block.get() + (boundary - base) + offset + kStartSkew);
  // Moving the pointer leaves the heap block where it is, so plane.start stays valid even when the
  // vector grows.
  m_planeBlocks.push_back(std::move(block));
  return plane;
}

void MMXDecoder_zest::bindBand(int block, int32_t w, int32_t h, int32_t pageOffset) {
  m_bandPlanes[block] = allocatePlane(w, h, pageOffset);
  subbands[block].setBuffer(static_cast<int32_t>(m_bandPlanes[block].pitch), m_bandPlanes[block].start);
}

// Luma widths start at a_0 = W, chroma one step further (a_1); heights are the same for both.
void MMXDecoder_zest::allocateComponent(int component) {
  // Walks from the coarsest level to the finest and allocates what the construction scale can
  // reach. The height index runs one behind the level: level k splits b[k - 2] rows into b[k - 1]
  // low ones and the rest.
  const ZestComponentBlocks& blocks = kZestBlocks[component];
  const int32_t* offsets = kLevel2Offsets[component];
  const int32_t* a = m_levels.W + (component == 0 ? 0 : 1);
  const int32_t* b = m_levels.H;
  const int32_t s = m_constructionScale;
  WorkPlanes& work = m_work[component];
  bindBand(blocks.ll, a[5], b[4], kAligned);
  for (int k = 5; k >= 2; --k) {
    // A level's LL result is needed from that level's own scale downwards, so at scale 3
    // lowBand[3] and lowBand[4] exist but lowBand[2] does not. Level 5 has no entry here because
    // its LL is the band bound above.
    if (s < k + 1 && k < 5) work.lowBand[k] = allocatePlane(a[k], b[k - 1], k == 2 ? 0 : kAligned);
    if (s >= k) continue;
    // Taking the high sizes as differences makes both halves add up to the finer size when it is
    // odd: 45 columns with 23 low ones leave 22.
    const int32_t highWidth = a[k - 1] - a[k];
    const int32_t highHeight = b[k - 2] - b[k - 1];
    // Together with lowBand[2] at offset 0, the offsets start the four level-2 planes of a
    // component at different places within a page.
    const bool staggered = k == 2;
    work.columnLow[k] = allocatePlane(a[k], b[k - 2], kAligned);
    work.columnHigh[k] = allocatePlane(highWidth, b[k - 2], kAligned);
    bindBand(blocks.detail[k][0], highWidth, b[k - 1], staggered ? offsets[0] : kAligned);
    bindBand(blocks.detail[k][1], a[k], highHeight, staggered ? offsets[1] : kAligned);
    bindBand(blocks.detail[k][2], highWidth, highHeight, staggered ? offsets[2] : kAligned);
  }
  // The finest step splits columns only, so its band keeps the full height b[0] and there is one
  // band instead of three.
  if (s < 1) bindBand(blocks.level1, a[0] - a[1], b[0], 0);
}

int32_t MMXDecoder_zest::control(const char* command, char* reply, int32_t replyLength) {
  char work[VideoCtl::kWorkSize];
  char* value = nullptr;
  const int32_t parsed = VideoCtl::parse(command, "MMXDecoder_zest", work, &value);
  if (parsed == kVideoCtlUnknown) return FixedPointDecoder::control(command, reply, replyLength);
  if (parsed < 0) return parsed;
  if (std::strcmp(work, "flags") != 0) return kVideoCtlUnknown;
  if (parsed == kVideoCtlSet) {
    int32_t flags = 0;
    // The whole word is replaced, processor bits included: "flags=1" also clears the SSE bit, and
    // analyze then runs its A kernels. Text that is not a number changes nothing.
    if (std::sscanf(value, "%d", &flags) == 1) m_decoderFlags = static_cast<uint32_t>(flags);
  } else if (reply != nullptr && replyLength > 0) {
    kvSnprintf(reply, static_cast<size_t>(replyLength), "%d", static_cast<int32_t>(m_decoderFlags));
  }
  return kVideoCtlHandled;
}

void MMXDecoder_zest::setScale(int32_t scale) {
  // Tested before the base class stores the scale, so a refused call leaves the decoder usable at
  // its old scale.
  if (scale < m_constructionScale) throw new JTextError(kSourceFile, __LINE__, "Unsupported scale: %d\n", scale);
  FixedPointDecoder::setScale(scale);
}

const int32_t* MMXDecoder_zest::getSkipList() {
  // Follows the current scale and flags, not those of construction, so the answer can change after
  // setScale or control.
  return (m_decoderFlags & 0x1) != 0 ? blocksNotNeeded(m_scale) : kLumaLists[m_scale];
}

void mov(MMXDecoder_zest* decoder) {
  const SubbandDescriptor& ll = decoder->subbands[31];
  char line[64];
  std::snprintf(line, sizeof line, "mov(), xw=%d yw=%d\n", ll.width, ll.height);
  log(kDebugLevel, line, kSourceFile, __LINE__, nullptr, decoder);
  for (int32_t r = 0; r < ll.height; r += 2) {
    std::snprintf(line, sizeof line, "mov(), line %d :\n", r);
    log(kDebugLevel, line, kSourceFile, __LINE__, nullptr, decoder);
  }
}
