// SynthesizeLevel_sse2.cpp - the 16-bit lane lifting in registers of 8 lanes, and its output forms.
#include <emmintrin.h>

#include <cstddef>

#include "kvapi/kvcodec/LiftLevel_twins.h"
#include "kvapi/kvcodec/PartialStore_sse2.h"
#include "kvapi/kvcodec/SynthesizeLevel_sse2.h"
#include "kvapi/kvcodec/kernels/LiftingLanes_simd_internal.h"

void liftLevelLanes8(const LiftBands& b, int32_t width, int32_t height, int32_t lanes, LiftTarget target) {
  kvkernels::LiftLevelTo<kvkernels::V128>(b, width, height, lanes, target);
}

void liftLevelSse2(const LiftBands& b, int32_t width, int32_t height, int32_t lanes, LiftTarget target) {
  // The static is initialised on the first call, and thread-safely, so the register width is
  // chosen once and later calls reuse that twin.
  static const LiftLevelFn fn = pickKernelTwin(kLiftLevelTwins);
  fn(b, width, height, lanes, target);
}

namespace {

using V = __m128i;

inline V load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
// Sums stop at -32768 and 32767 instead of wrapping, so an overshoot cannot flip its sign: 32767 +
// 8 stays 32767.
inline V adds(V a, V b) { return _mm_adds_epi16(a, b); }

// Lifts the level and hands each output row of `lanes` values to emit(y, row), rows in order.
template <class Emit>
void synthesize(const LiftBands& b, int32_t w, int32_t h, int32_t lanes, Emit emit) {
  // Rows arrive singly or in pairs; next is null when only row y is delivered and otherwise holds
  // row y + 1.
  auto rows = [&](int32_t y, const int16_t* row, const int16_t* next) {
    emit(y, row);
    if (next) emit(y + 1, next);
  };
  liftLevelSse2(b, w, h, lanes, LiftTarget::to(RowSink::of(rows)));
}

// Eight results to signed bytes: clamp((v + 8) >> 4, -128, 127), in the low half.
inline V toSigned8(V a, V b) {
  // Adding 8 rounds the division by 16, and the pack both narrows and clamps: 24 gives 32 >> 4 =
  // 2, while 2040 gives 128 and is clamped to 127. The results of a fill the low eight bytes,
  // those of b the high eight.
  const V eight = _mm_set1_epi16(8);
  return _mm_packs_epi16(_mm_srai_epi16(adds(a, eight), 4), _mm_srai_epi16(adds(b, eight), 4));
}

inline int32_t roundUp(int32_t v, int32_t m) { return (v + m - 1) / m * m; }

// Columns an 8-bit output row holds: whole pixel pairs, as the portable kernels write.
inline int32_t rowLength(int32_t width) { return 2 * ((width + 1) / 2); }

}  // namespace

void synthesizeLevelSse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                         int16_t* hh, int32_t hhPitch, int16_t* out, int32_t outPitch, int32_t width, int32_t height) {
  // The kernel lifts straight into out and covers the rounded-up width: 725 columns need room for
  // 736 samples in each row.
  liftLevelSse2({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, roundUp(width, 16),
                LiftTarget::into(out, outPitch));
}

void synthesizeLevelToChroma8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                  int32_t hlPitch, int16_t* hh, int32_t hhPitch, int8_t* out, int32_t outPitch,
                                  int32_t width, int32_t height) {
  const int32_t lanes = roundUp(width, 16);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, lanes,
             [&](int32_t y, const int16_t* row) {
               // outPitch counts 16-bit samples while line counts bytes, hence the factor 2; the
               // YUY2 form steps through its chroma rows at the same spacing.
               int8_t* line = out + 2 * static_cast<int64_t>(y) * outPitch;
               for (int32_t x = 0, n = lanes; x < n; x += 16)
                 _mm_storeu_si128(reinterpret_cast<V*>(line + x), toSigned8(load(row + x), load(row + x + 8)));
             });
}

void synthesizeLevelToGrey8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                int32_t hlPitch, int16_t* hh, int32_t hhPitch, uint8_t* frame, int32_t linePitch,
                                int32_t width, int32_t height) {
  const int32_t lanes = roundUp(width, 16);
  // Flipping the top bit adds 128 to a signed byte: -128 becomes 0, 0 becomes 128 and 127 becomes
  // 255.
  const V bias = _mm_set1_epi8(static_cast<char>(0x80));
  const int32_t length = rowLength(width);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, lanes,
             [&](int32_t y, const int16_t* row) {
               uint8_t* line = frame + static_cast<int64_t>(y) * linePitch;
               // Stops at the pixel-pair length, not at lanes as the chroma form does. For width
               // 725 the length is 726, so the last block, at x = 720, has 6 bytes to store. The
               // loads still take 16 values, which row holds because lanes is 736.
               for (int32_t x = 0, n = length; x < n; x += 16) {
                 const V grey = _mm_xor_si128(toSigned8(load(row + x), load(row + x + 8)), bias);
                 if (x + 16 <= n)
                   _mm_storeu_si128(reinterpret_cast<V*>(line + x), grey);
                 else
                   storeLeading(line + x, grey, static_cast<size_t>(n - x));
               }
             });
}

void synthesizeLevelToYUY2Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                               int16_t* hh, int32_t hhPitch, const int8_t* cb, int32_t cbPitch, const int8_t* cr,
                               int32_t crPitch, uint8_t* frame, int32_t linePitch, int32_t width, int32_t height) {
  const int32_t lanes = roundUp(width, 16), length = rowLength(width);
  const V bias = _mm_set1_epi8(static_cast<char>(0x80));
  synthesize(
      {ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, lanes, [&](int32_t y, const int16_t* row) {
        const int8_t* cbRow = cb + 2 * static_cast<int64_t>(y) * cbPitch;
        const int8_t* crRow = cr + 2 * static_cast<int64_t>(y) * crPitch;
        // linePitch counts 2-byte pixels. It must be a multiple of 8 because _mm_stream_si128
        // faults on an address that is not 16-byte aligned: a pitch of 724 would put row 1 at byte
        // 1448, which is not a multiple of 16.
        V* line = reinterpret_cast<V*>(frame + 2 * static_cast<int64_t>(y) * linePitch);
        for (int32_t x = 0, n = length; x < n; x += 16, line += 2) {
          const V luma = _mm_xor_si128(toSigned8(load(row + x), load(row + x + 8)), bias);  // Y0..Y15
          // Eight Cb and eight Cr samples serve 16 pixels. Both loads read eight bytes even when
          // the last block needs fewer.
          const V chroma = _mm_xor_si128(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const V*>(cbRow + x / 2)),
                                                           _mm_loadl_epi64(reinterpret_cast<const V*>(crRow + x / 2))),
                                         bias);  // Cb0 Cr0 Cb1 Cr1 ...
          // Interleaving gives Y0 Cb0 Y1 Cr0 and so on; first holds pixels 0..7 and second pixels
          // 8..15.
          const V first = _mm_unpacklo_epi8(luma, chroma), second = _mm_unpackhi_epi8(luma, chroma);
          if (x + 16 <= n) {
            _mm_stream_si128(line, first);
            _mm_stream_si128(line + 1, second);
          } else {
            // A pixel takes two bytes, so 6 remaining pixels make 12 bytes.
            storeLeading(line, first, second, 2 * static_cast<size_t>(n - x));
          }
        }
      });
  // Non-temporal stores are weakly ordered; the fence makes them visible before any later store,
  // such as a flag that announces the frame.
  _mm_sfence();
}
