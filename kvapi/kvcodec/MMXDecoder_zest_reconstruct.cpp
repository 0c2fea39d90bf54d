// MMXDecoder_zest_reconstruct.cpp - the inverse transform of the band planes into the frame buffer.
//
// Levels 5 to 3 are inverted into the work planes as far as the scale needs; the last inversion is
// fused with the output: chroma into 8-bit planes first, then luma straight into the frame buffer.
// Each step takes the preferred kernel form its processor bits allow: SSE2 lifting, then
// non-temporal MMX-shaped kernels, then plain ones, then portable lifting.
#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/MMXDecoder_zest_internal.h"
#include "kvapi/kvcodec/SynthesizeLevel.h"
#include "kvapi/kvcodec/SynthesizeLevel_sse2.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels_sse2.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "kvapi/kvcodec/kernels/pixels/OutputConversion.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

using CoefficientPlane = MMXDecoder_zest::CoefficientPlane;

constexpr const char* kSourceFile = "kvapi/kvcodec/MMXDecoder_zest";
constexpr uint32_t kChroma = 0x1;

// The four input bands of one level.
struct Level {
  CoefficientPlane ll, lh, hl, hh;
  int32_t width() const { return ll.width + hl.width; }
  int32_t height() const { return ll.height + lh.height; }
};

// Level `level` of `component`: its LL is the work plane rebuilt from the coarser level, or the
// coded LL band at level 5.
Level levelBands(const MMXDecoder_zest& d, int component, int level) {
  const ZestComponentBlocks& blocks = kZestBlocks[component];
  const CoefficientPlane& ll = level == 5 ? d.bandPlane(blocks.ll) : d.workPlanes(component).lowBand[level];
  return {ll, d.bandPlane(blocks.detail[level][1]), d.bandPlane(blocks.detail[level][0]),
          d.bandPlane(blocks.detail[level][2])};
}

int32_t P(const CoefficientPlane& p) { return static_cast<int32_t>(p.pitch); }

// An 8-bit chroma plane inside a 16-bit buffer: two byte rows and 8 bytes in.
int8_t* chroma8(const CoefficientPlane& p) { return reinterpret_cast<int8_t*>(p.start) + 4 * p.pitch + 8; }

// Band arguments: plane origins for the lifting kernels, buffer starts for the synthesis family.
#define KV_ORIGINS(l) \
  (l).ll.origin(), P((l).ll), (l).lh.origin(), P((l).lh), (l).hl.origin(), P((l).hl), (l).hh.origin(), P((l).hh)
#define KV_STARTS(l) \
  (l).ll.start, (l).ll.pitch, (l).lh.start, (l).lh.pitch, (l).hl.start, (l).hl.pitch, (l).hh.start, (l).hh.pitch

enum class Form { kSse2, kNonTemporal, kPlain, kPortable };

bool has(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }

// The chain of a step that offers every form; `nonTemporal` false where the step stores plainly.
Form chainForm(uint32_t flags, bool sse2, bool nonTemporal) {
  if (sse2 && has(flags, kDecoderSse2)) return Form::kSse2;
  if (nonTemporal && has(flags, kDecoderSse)) return Form::kNonTemporal;
  if (has(flags, kDecoderMmx)) return Form::kPlain;
  return Form::kPortable;
}

void invertLevel(const Level& l, const CoefficientPlane& out, Form form) {
  const uint32_t w = static_cast<uint32_t>(out.width), h = static_cast<uint32_t>(out.height);
  switch (form) {
    case Form::kSse2: synthesizeLevelSse2(KV_ORIGINS(l), out.origin(), P(out), out.width, out.height); return;
    case Form::kNonTemporal: mmxOutputNt01(KV_STARTS(l), w, h, out.start, out.pitch); return;
    case Form::kPlain: mmxOutput01(KV_STARTS(l), w, h, out.start, out.pitch); return;
    case Form::kPortable: synthesizeLevel(KV_ORIGINS(l), out.origin(), P(out), out.width, out.height); return;
  }
}

// Levels 2 and 1 of a chroma component into an 8-bit plane made in the high band's own buffer.
void invertChromaTwoLevels(const Level& l, const CoefficientPlane& x, Form form) {
  const int32_t w = l.width() + x.width, h = l.height();
  const uint32_t lowWidth = static_cast<uint32_t>(l.width());
  switch (form) {
    case Form::kSse2: synthesizeTwoLevelsToChroma8Sse2(KV_ORIGINS(l), x.origin(), P(x), w, h, chroma8(x), P(x)); return;
    case Form::kNonTemporal:
      mmxOutputNt16(KV_STARTS(l), x.start, x.pitch, lowWidth, static_cast<uint32_t>(h), x.start, x.pitch);
      return;
    case Form::kPlain:
      mmxOutput16(KV_STARTS(l), x.start, x.pitch, lowWidth, static_cast<uint32_t>(h), x.start, x.pitch);
      return;
    case Form::kPortable: synthesizeTwoLevelsToChroma8(KV_ORIGINS(l), x.origin(), P(x), w, h, chroma8(x), P(x)); return;
  }
}

void invertChromaLevel(const Level& l, const CoefficientPlane& out, Form form) {
  const int32_t w = l.width(), h = l.height();
  const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
  switch (form) {
    case Form::kSse2: synthesizeLevelToChroma8Sse2(KV_ORIGINS(l), chroma8(out), P(out), w, h); return;
    case Form::kNonTemporal: mmxOutputNt02(KV_STARTS(l), uw, uh, out.start, out.pitch); return;
    case Form::kPlain: mmxOutput02(KV_STARTS(l), uw, uh, out.start, out.pitch); return;
    case Form::kPortable: synthesizeLevelToChroma8(KV_ORIGINS(l), chroma8(out), P(out), w, h); return;
  }
}

using OneLevelGrey = void (*)(KV_SYNTHESIS_BANDS, uint32_t, uint32_t, uint8_t*, uint32_t, KV_SYNTHESIS_WINDOW);
using OneLevelColour = void (*)(KV_SYNTHESIS_BANDS, uint32_t, uint32_t, KV_SYNTHESIS_CHROMA, uint8_t*, uint32_t,
                                KV_SYNTHESIS_WINDOW);
using TwoLevelGrey = void (*)(KV_SYNTHESIS_BANDS, int16_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                              KV_SYNTHESIS_WINDOW);
using TwoLevelColour = void (*)(KV_SYNTHESIS_BANDS, int16_t*, uint32_t, uint32_t, uint32_t, KV_SYNTHESIS_CHROMA,
                                uint8_t*, uint32_t, KV_SYNTHESIS_WINDOW);
using GreyConverter = void (*)(const int16_t*, int, uint8_t*, int, int, int);
using ColourConverter = void (*)(const int16_t*, int, const int16_t*, int, const int16_t*, int, uint8_t*, int, int,
                                 int);

// The synthesis-family writers of one frame-buffer layout: plain and non-temporal forms.
struct GreyWriters {
  TwoLevelGrey two, twoNt;
  OneLevelGrey one, oneNt;
  GreyConverter convert;
};
struct ColourWriters {
  TwoLevelColour two, twoNt;
  OneLevelColour one, oneNt;
  ColourConverter convert;
};

constexpr GreyWriters kGrey32{mmxOutput19, mmxOutputNt19, mmxOutput06, mmxOutputNt06, kvkernels::convertGrey32};
constexpr GreyWriters kGreyYuy2{mmxOutput17, mmxOutputNt17, mmxOutput03, mmxOutputNt03, kvkernels::convertGreyYUY2};
constexpr GreyWriters kGrey24{mmxOutput20, mmxOutputNt20, mmxOutput07, mmxOutputNt07, kvkernels::convertGrey24};
constexpr GreyWriters kGrey8{mmxOutput24, mmxOutputNt24, mmxOutput14, mmxOutputNt14, kvkernels::convertGrey8};
constexpr ColourWriters kRgb{mmxOutput21, mmxOutputNt21, mmxOutput08, mmxOutputNt08, kvkernels::convertRGB};
constexpr ColourWriters kBgr{mmxOutput22, mmxOutputNt22, mmxOutput09, mmxOutputNt09, kvkernels::convertBGR};
constexpr ColourWriters kBgr24{mmxOutput23, mmxOutputNt23, mmxOutput10, mmxOutputNt10, kvkernels::convertBGR24};
constexpr ColourWriters kYuy2{mmxOutput18, mmxOutputNt18, mmxOutput04, mmxOutputNt04, kvkernels::convertYUY2};

const GreyWriters* greyWriters(uint32_t type) {
  switch (type) {
    case FRAMEBUF_RGB:
    case FRAMEBUF_BGR: return &kGrey32;
    case FRAMEBUF_YUY2: return &kGreyYuy2;
    case FRAMEBUF_RGB24:
    case FRAMEBUF_BGR24: return &kGrey24;
    case FRAMEBUF_NB8:
    case FRAMEBUF_NB8M4: return &kGrey8;
    default: return nullptr;
  }
}

const ColourWriters* colourWriters(uint32_t type) {
  switch (type) {
    case FRAMEBUF_RGB: return &kRgb;
    case FRAMEBUF_BGR: return &kBgr;
    case FRAMEBUF_YUY2: return &kYuy2;
    case FRAMEBUF_BGR24: return &kBgr24;
    default: return nullptr;
  }
}

bool isAligned(const uint8_t* buffer, int32_t linePitch, int32_t pitchMultiple) {
  return reinterpret_cast<uintptr_t>(buffer) % 64 == 0 && linePitch % pitchMultiple == 0;
}

// Everything the final luma step writes into: the frame buffer and the output window.
struct Output {
  uint8_t* frame;
  int32_t linePitch;
  uint32_t firstRow, endRow, firstColumn, endColumn;
  uint32_t pitch() const { return static_cast<uint32_t>(linePitch); }
};
#define KV_WINDOW(o) (o).firstRow, (o).endRow, (o).firstColumn, (o).endColumn

// The final luma inversion in grey. The 8-bit types have their own lifting forms, used when the
// frame rows are 64-byte aligned or no MMX-shaped form is allowed; the others always use the
// synthesis family.
void writeGrey(const MMXDecoder_zest& d, int scale, uint32_t flags, const GreyWriters& writers, const Output& o) {
  const bool eightBit = &writers == &kGrey8;
  const bool aligned = eightBit && has(flags, kDecoderSse2) && isAligned(o.frame, o.linePitch, 64);
  const bool nonTemporal = scale <= 2 && has(flags, kDecoderSse);
  const bool portable = eightBit && !nonTemporal && !has(flags, kDecoderMmx);
  if (scale == 0) {
    const Level l = levelBands(d, 0, 2);
    const CoefficientPlane& x = d.bandPlane(kZestBlocks[0].level1);
    const int32_t w = l.width() + x.width, h = l.height();
    if (aligned) return synthesizeTwoLevelsToGrey8Sse2(KV_ORIGINS(l), x.origin(), P(x), o.frame, o.linePitch, w, h);
    if (portable) return synthesizeTwoLevelsToGrey8(KV_ORIGINS(l), x.origin(), P(x), o.frame, o.linePitch, w, h);
    (nonTemporal ? writers.twoNt : writers.two)(KV_STARTS(l), x.start, x.pitch, static_cast<uint32_t>(l.width()),
                                                static_cast<uint32_t>(h), o.frame, o.pitch(), KV_WINDOW(o));
    return;
  }
  const Level l = levelBands(d, 0, scale + 1);
  const int32_t w = l.width(), h = l.height();
  if (aligned) return synthesizeLevelToGrey8Sse2(KV_ORIGINS(l), o.frame, o.linePitch, w, h);
  if (portable) return synthesizeLevelToGrey8(KV_ORIGINS(l), o.frame, o.linePitch, w, h);
  (nonTemporal ? writers.oneNt : writers.one)(KV_STARTS(l), static_cast<uint32_t>(w), static_cast<uint32_t>(h), o.frame,
                                              o.pitch(), KV_WINDOW(o));
}

// The final luma inversion in colour, with the chroma 8-bit planes `cb` and `cr` of the scale.
// YUY2 has its own lifting forms, as the 8-bit grey types have.
void writeColour(const MMXDecoder_zest& d, int scale, uint32_t flags, const ColourWriters& writers,
                 const CoefficientPlane& cb, const CoefficientPlane& cr, const Output& o) {
  const bool yuy2 = &writers == &kYuy2;
  const bool aligned = yuy2 && has(flags, kDecoderSse2) && isAligned(o.frame, o.linePitch, 32);
  const bool nonTemporal = scale <= 2 && has(flags, kDecoderSse);
  const bool portable = yuy2 && !nonTemporal && !has(flags, kDecoderMmx);
  if (scale == 0) {
    const Level l = levelBands(d, 0, 2);
    const CoefficientPlane& x = d.bandPlane(kZestBlocks[0].level1);
    const int32_t w = l.width() + x.width, h = l.height();
    if (aligned)
      return synthesizeTwoLevelsToYUY2Sse2(KV_ORIGINS(l), x.origin(), P(x), w, h, chroma8(cb), P(cb), chroma8(cr),
                                           P(cr), o.frame, o.linePitch);
    if (portable)
      return synthesizeTwoLevelsToYUY2(KV_ORIGINS(l), x.origin(), P(x), w, h, chroma8(cb), P(cb), chroma8(cr), P(cr),
                                       o.frame, o.linePitch);
    Output window = o;
    if (yuy2) window.endColumn += window.endColumn & 1;  // whole pixel pairs
    (nonTemporal ? writers.twoNt : writers.two)(KV_STARTS(l), x.start, x.pitch, static_cast<uint32_t>(l.width()),
                                                static_cast<uint32_t>(h), cb.start, cb.pitch, cr.start, cr.pitch,
                                                o.frame, o.pitch(), KV_WINDOW(window));
    return;
  }
  const Level l = levelBands(d, 0, scale + 1);
  const int32_t w = l.width(), h = l.height();
  if (aligned)
    return synthesizeLevelToYUY2Sse2(KV_ORIGINS(l), chroma8(cb), P(cb), chroma8(cr), P(cr), o.frame, o.linePitch, w, h);
  if (portable)
    return synthesizeLevelToYUY2(KV_ORIGINS(l), chroma8(cb), P(cb), chroma8(cr), P(cr), o.frame, o.linePitch, w, h);
  (nonTemporal ? writers.oneNt : writers.one)(KV_STARTS(l), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                              cb.start, cb.pitch, cr.start, cr.pitch, o.frame, o.pitch(), KV_WINDOW(o));
}

// The buffer that holds a chroma component's 8-bit plane at `scale`: the level-1 high band at
// scale 0 (made in place), else the unused low column plane of the final level.
const CoefficientPlane& chromaTarget(const MMXDecoder_zest& d, int component, int scale) {
  return scale == 0 ? d.bandPlane(kZestBlocks[component].level1) : d.workPlanes(component).columnLow[scale + 1];
}

}  // namespace

void MMXDecoder_zest::reconstruct() {
  const int scale = m_scale;
  // Below the construction scale the planes of the finer levels do not exist.
  if (scale < m_constructionScale || scale > 5) return;
  const uint32_t flags = m_decoderFlags;
  const bool colour = has(flags, kChroma);
  const int components = colour ? 3 : 1;

  // Levels 5, 4 and 3 into the low bands of levels 4, 3 and 2, each followed by the post filter.
  const Form common = chainForm(flags, true, true);
  for (int level = 5; level >= 3 && scale <= level - 2; --level) {
    for (int c = 0; c < components; ++c) invertLevel(levelBands(*this, c, level), m_work[c].lowBand[level - 1], common);
    applyPostFilter(level - 2);
    if (level == 3) applyPostFilter(0);
  }

  if (colour && scale <= 4) {
    const Form form = chainForm(flags, true, scale <= 2);
    for (int c = 1; c <= 2; ++c) {
      if (scale == 0)
        invertChromaTwoLevels(levelBands(*this, c, 2), chromaTarget(*this, c, 0), form);
      else
        invertChromaLevel(levelBands(*this, c, scale + 1), chromaTarget(*this, c, scale), form);
    }
  }

  const Output out{m_outputBuffer,
                   m_linePitch,
                   static_cast<uint32_t>(m_regionY),
                   static_cast<uint32_t>(m_regionY + m_regionHeight),
                   static_cast<uint32_t>(m_regionX),
                   static_cast<uint32_t>(m_regionX + m_regionWidth)};
  if (colour) {
    const ColourWriters* writers = colourWriters(m_frameBufferType);
    if (writers == nullptr)
      throw new JTextError(kSourceFile, __LINE__, "Unsupported frame buffer type: %d\n",
                           static_cast<int32_t>(m_frameBufferType));
    if (scale == 5) {
      const CoefficientPlane &y = bandPlane(kZestBlocks[0].ll), &cb = bandPlane(kZestBlocks[1].ll),
                             &cr = bandPlane(kZestBlocks[2].ll);
      writers->convert(y.origin(), P(y), cb.origin(), P(cb), cr.origin(), P(cr), out.frame, out.linePitch, y.width,
                       y.height);
      return;
    }
    writeColour(*this, scale, flags, *writers, chromaTarget(*this, 1, scale), chromaTarget(*this, 2, scale), out);
    return;
  }
  const GreyWriters* writers = greyWriters(m_frameBufferType);
  if (writers == nullptr)
    throw new JTextError(kSourceFile, __LINE__, "Unsupported frame buffer type: %d\n",
                         static_cast<int32_t>(m_frameBufferType));
  if (scale == 5) {
    const CoefficientPlane& y = bandPlane(kZestBlocks[0].ll);
    writers->convert(y.origin(), P(y), out.frame, out.linePitch, y.width, y.height);
    return;
  }
  writeGrey(*this, scale, flags, *writers, out);
}
