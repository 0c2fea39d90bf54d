// FloatsDecoder.cpp - component planes, floating-point reconstruction and output.
#include "kvapi/kvcodec/FloatsDecoder.h"

#include <cstring>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/kernels/FloatSynthesis.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Rebuilds a picture in floating point from the coefficient planes that the base class fills. The
// constructor allocates and zeroes the planes, then bindSubbands points the subbands into them, so
// parsing writes straight to where reconstruct reads. reconstruct converts the region of the
// current scale to floats, inverts the wavelet levels in place and passes the result to the output
// routine for the frame-buffer type.
constexpr const char* kSourceFile = "kvapi/kvcodec/FloatsDecoder";
constexpr size_t kPageBytes = 4096;

// Rounds up to a multiple of 32: 720 becomes 751 / 32 * 32 = 736, and 736 stays 736.
int32_t roundUp32(int32_t n) { return (n + 31) / 32 * 32; }

// The extra page makes room for pageAligned, which moves the start forward by up to 4095 bytes.
size_t coefficientBytes(int32_t pitch, int32_t rows) {
  return static_cast<size_t>(pitch) * rows * sizeof(int16_t) + kPageBytes;
}

size_t floatCount(int32_t pitch, int32_t rows) { return static_cast<size_t>(pitch) * rows; }

// The first page boundary inside `block`.
int16_t* pageAligned(uint8_t* block) {
  // Adding 4095 and clearing the low 12 bits rounds up: 0x12345010 becomes 0x12346000, while an
  // address already on a boundary is unchanged.
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  return reinterpret_cast<int16_t*>((address + kPageBytes - 1) & ~(uintptr_t{kPageBytes} - 1));
}

using FloatOutput = void (*)(const float*, const float*, const float*, void*, int32_t, int32_t, int32_t, int32_t,
                             int32_t);

FloatOutput outputFor(uint32_t frameBufferType) {
  switch (frameBufferType) {
    case FRAMEBUF_565: return floatToRGB565;
    case FRAMEBUF_RGB: return floatToRGB;
    case FRAMEBUF_BGR: return floatToBGR;
    case FRAMEBUF_YUY2: return floatToYUY2;
    default: return nullptr;
  }
}

}  // namespace

FloatsDecoder::FloatsDecoder(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType,
                             uint8_t* outputBuffer, int32_t linePitch, FrameProvider* provider, uint32_t flags,
                             uint32_t* traceMask, const char* traceName)
    : FixedPointDecoder(width, height, scale, frameBufferType, outputBuffer, linePitch, provider, flags, traceMask,
                        traceName),
      m_lumaPitch(roundUp32(m_levels.W[0])),
      m_chromaPitch(roundUp32(m_levels.W[1])),
      m_planeRows(m_levels.H[0] + 1),
      m_coefficientBlocks{LeakArray<uint8_t>(coefficientBytes(m_lumaPitch, m_planeRows)),
                          LeakArray<uint8_t>(coefficientBytes(m_chromaPitch, m_planeRows)),
                          LeakArray<uint8_t>(coefficientBytes(m_chromaPitch, m_planeRows))},
      m_floatBlocks{LeakArray<float>(floatCount(m_lumaPitch, m_planeRows)),
                    LeakArray<float>(floatCount(m_chromaPitch, m_planeRows)),
                    LeakArray<float>(floatCount(m_chromaPitch, m_planeRows))} {
  for (int c = 0; c < 3; ++c) {
    const int32_t pitch = c == 0 ? m_lumaPitch : m_chromaPitch;
    m_coefficients[c] = pageAligned(m_coefficientBlocks[c].data());
    m_floats[c] = m_floatBlocks[c].data();
    // Blocks a first frame leaves out then read as silence rather than as stale heap.
    std::memset(m_coefficients[c], 0, static_cast<size_t>(pitch) * m_planeRows * sizeof(int16_t));
    std::memset(m_floats[c], 0, floatCount(pitch, m_planeRows) * sizeof(float));
  }
  // Needs m_coefficients and both pitches, so it comes after the loop that sets the plane
  // pointers.
  bindSubbands();
}

FloatsDecoder::~FloatsDecoder() = default;

void FloatsDecoder::bindSubbands() {
  for (SubbandDescriptor& d : subbands) {
    // Descriptors number the planes from 1, the arrays here from 0.
    const int c = d.plane - 1;
    d.pitch = c == 0 ? m_lumaPitch : m_chromaPitch;
    // With a pitch of 736, a subband at x = 360, y = 240 starts at element 240 * 736 + 360 =
    // 177000. Rows are a full plane pitch apart, so subbands of one component interleave in
    // memory.
    d.coefficients = m_coefficients[c] + static_cast<int64_t>(d.y) * d.pitch + d.x;
  }
}

int32_t FloatsDecoder::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  if (VideoCtl::forAnotherClass(command, "FloatsDecoder", &result))
    return FixedPointDecoder::control(command, reply, replyLength);
  return result;
}

void FloatsDecoder::analyze() { throw new JTextError(kSourceFile, __LINE__, "no encoding in floats mode"); }

void FloatsDecoder::reconstruct() {
  const LevelSizes& z = m_levels;
  // Indexed by scale, which must be 0 to 5. Scales 0 and 1 share the height H[0] because level 1
  // halves the width alone.
  const int32_t sizes[6][2] = {{z.W[0], z.H[0]}, {z.W[1], z.H[0]}, {z.W[2], z.H[1]},
                               {z.W[3], z.H[2]}, {z.W[4], z.H[3]}, {z.W[5], z.H[4]}};
  const int32_t s = m_scale;
  const int32_t w = sizes[s][0], h = sizes[s][1];
  const int32_t cw = (w + 1) / 2;
  float* const y = m_floats[0];
  float* const cb = m_floats[1];
  float* const cr = m_floats[2];

  // The floats are refilled from the coefficients on each call, since the synthesis below
  // overwrites them in place; the coefficients stay intact for blocks that a later frame keeps.
  coefficientsToFloat(m_coefficients[0], y, w, h, m_lumaPitch, m_lumaPitch);
  coefficientsToFloat(m_coefficients[1], cb, cw, h, m_chromaPitch, m_chromaPitch);
  coefficientsToFloat(m_coefficients[2], cr, cw, h, m_chromaPitch, m_chromaPitch);

  // Runs from the coarsest level down to s + 1: scale 0 inverts levels 5 to 1, scale 3 inverts 5
  // and 4, and scale 5 inverts none and shows the low band itself.
  for (int level = 5; level > s; --level) {
    // Level k splits the W(k-1)-wide luma (W(k) chroma) low band; levels 2..5 also split H(k-2)
    // lines vertically, level 1 only horizontally.
    const int32_t lumaWidth = z.W[level - 1], chromaWidth = z.W[level];
    const int32_t lines = level >= 2 ? z.H[level - 2] : z.H[0];
    if (level >= 2) {
      floatSynthesisColumns(cr, chromaWidth, lines, m_chromaPitch);
      floatSynthesisColumns(cb, chromaWidth, lines, m_chromaPitch);
      floatSynthesisColumns(y, lumaWidth, lines, m_lumaPitch);
    }
    floatSynthesisRows(cr, chromaWidth, lines, m_chromaPitch);
    floatSynthesisRows(cb, chromaWidth, lines, m_chromaPitch);
    floatSynthesisRows(y, lumaWidth, lines, m_lumaPitch);
  }

  if (m_outputBuffer == nullptr) return;  // a decoder created before its display has no picture yet
  // A type without a routine gives null here, so the float planes are complete but the output
  // buffer is untouched.
  if (FloatOutput output = outputFor(m_frameBufferType))
    output(y, cb, cr, m_outputBuffer, m_lumaPitch, m_chromaPitch, m_linePitch, w, h);
}
