// SynthesisMembers.h - every synthesis member by shape, and a runner that calls one on a set of
// planes and a frame buffer.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "tests/support/SynthesisPlanes.h"

namespace kvkernels {

// Calls synthesis members of six different signatures through one interface, so a test can loop
// over all of them. Each table entry pairs a member's name with its shape and the single function
// pointer that fits it, and the runner sizes its planes and frame buffer from that entry. A test
// builds a runner, fills it from a seed, runs a window and then compares the plane snapshot and
// the frame-buffer bytes. Filling has to come before running, because it overwrites the output
// plane as well.
enum class Shape { kPlane, kTwoStagePlane, kGreyWriter, kColourWriter, kTwoStageGrey, kTwoStageColour };

using PlaneFn = void (*)(KV_SYNTHESIS_BANDS, uint32_t, uint32_t, int16_t*, uint32_t);
using StagePlaneFn = void (*)(KV_SYNTHESIS_BANDS, int16_t*, uint32_t, uint32_t, uint32_t, int16_t*, uint32_t);
using GreyFn = void (*)(KV_SYNTHESIS_BANDS, uint32_t, uint32_t, uint8_t*, uint32_t, KV_SYNTHESIS_WINDOW);
using ColourFn = void (*)(KV_SYNTHESIS_BANDS, uint32_t, uint32_t, KV_SYNTHESIS_CHROMA, uint8_t*, uint32_t,
                          KV_SYNTHESIS_WINDOW);
using StageGreyFn = void (*)(KV_SYNTHESIS_BANDS, int16_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                             KV_SYNTHESIS_WINDOW);
using StageColourFn = void (*)(KV_SYNTHESIS_BANDS, int16_t*, uint32_t, uint32_t, uint32_t, KV_SYNTHESIS_CHROMA,
                               uint8_t*, uint32_t, KV_SYNTHESIS_WINDOW);

// The table macros fill this aggregate by position, so reordering or inserting fields shifts their
// values. One of the six pointers is set, the one matching `shape`; the others stay null.
struct MemberCase {
  const char* name;
  Shape shape;
  int bytesPerPixel;  // writers
  // The three-byte writers use a unit of 4, so their rows are padded to whole four-byte units.
  // Plane members have 0 here and need a guard before any division.
  int pitchUnit;      // bytes per frame-buffer pitch unit
  bool rgbColour;     // build B may be one higher in a channel
  PlaneFn plane = nullptr;
  StagePlaneFn stagePlane = nullptr;
  GreyFn grey = nullptr;
  ColourFn colour = nullptr;
  StageGreyFn stageGrey = nullptr;
  StageColourFn stageColour = nullptr;

  bool twoStage() const {
    return shape == Shape::kTwoStagePlane || shape == Shape::kTwoStageGrey || shape == Shape::kTwoStageColour;
  }
  bool writer() const { return shape != Shape::kPlane && shape != Shape::kTwoStagePlane; }
  bool chroma() const { return shape == Shape::kColourWriter || shape == Shape::kTwoStageColour; }
};

#define SYN_PLANE(n) \
  { #n, Shape::kPlane, 0, 0, false, n }
// The count of nullptr placeholders decides which pointer field receives `n`; it must agree with
// the shape named beside it.
#define SYN_STAGE_PLANE(n) \
  { #n, Shape::kTwoStagePlane, 0, 0, false, nullptr, n }
#define SYN_GREY(n, bpp, unit) \
  { #n, Shape::kGreyWriter, bpp, unit, false, nullptr, nullptr, n }
#define SYN_COLOUR(n, bpp, unit, rgb) \
  { #n, Shape::kColourWriter, bpp, unit, rgb, nullptr, nullptr, nullptr, n }
#define SYN_STAGE_GREY(n, bpp, unit) \
  { #n, Shape::kTwoStageGrey, bpp, unit, false, nullptr, nullptr, nullptr, nullptr, n }
#define SYN_STAGE_COLOUR(n, bpp, unit, rgb) \
  { #n, Shape::kTwoStageColour, bpp, unit, rgb, nullptr, nullptr, nullptr, nullptr, nullptr, n }
// Makes two entries from one number. The number is pasted as a token, so 08 keeps its zero and is
// never read as an octal literal. `##__VA_ARGS__` drops the comma when a macro takes no further
// arguments.
#define SYN_BOTH(macro, n, ...) macro(mmxOutput##n, ##__VA_ARGS__), macro(mmxOutputNt##n, ##__VA_ARGS__)

inline const MemberCase kSynthesisMembers[] = {
    SYN_BOTH(SYN_PLANE, 01),
    SYN_BOTH(SYN_PLANE, 02),
    SYN_BOTH(SYN_GREY, 03, 2, 2),
    SYN_BOTH(SYN_COLOUR, 04, 2, 2, false),
    SYN_BOTH(SYN_COLOUR, 05, 2, 2, false),
    SYN_BOTH(SYN_GREY, 06, 4, 4),
    SYN_BOTH(SYN_GREY, 07, 3, 4),
    SYN_BOTH(SYN_COLOUR, 08, 4, 4, true),
    SYN_BOTH(SYN_COLOUR, 09, 4, 4, true),
    SYN_BOTH(SYN_COLOUR, 10, 3, 4, true),
    SYN_BOTH(SYN_COLOUR, 11, 4, 4, true),
    SYN_BOTH(SYN_COLOUR, 12, 4, 4, true),
    SYN_BOTH(SYN_COLOUR, 13, 3, 4, true),
    SYN_BOTH(SYN_GREY, 14, 1, 1),
    SYN_BOTH(SYN_STAGE_PLANE, 15),
    SYN_BOTH(SYN_STAGE_PLANE, 16),
    SYN_BOTH(SYN_STAGE_GREY, 17, 2, 2),
    SYN_BOTH(SYN_STAGE_COLOUR, 18, 2, 2, false),
    SYN_BOTH(SYN_STAGE_GREY, 19, 4, 4),
    SYN_BOTH(SYN_STAGE_GREY, 20, 3, 4),
    SYN_BOTH(SYN_STAGE_COLOUR, 21, 4, 4, true),
    SYN_BOTH(SYN_STAGE_COLOUR, 22, 4, 4, true),
    SYN_BOTH(SYN_STAGE_COLOUR, 23, 3, 4, true),
    SYN_BOTH(SYN_STAGE_GREY, 24, 1, 1),
};

inline bool IsNt(const MemberCase& c) { return std::string(c.name).find("Nt") != std::string::npos; }

// The planes and frame buffer of one call. `w` and `h` are the member's w and h arguments.
struct MemberCall {
  // The pitch is rounded up to whole units plus three spare: w = 5 at 3 bytes per pixel and unit 4
  // gives (15 + 3) / 4 + 3 = 7 units, or 28 bytes. A plane member gets -1 / 1 + 3 = 2, so its
  // unused frame buffer is still not empty.
  MemberCall(const MemberCase& c, int w, int h)
      : member(c),
        w(w),
        h(h),
        outWidth(c.twoStage() ? 2 * w : w),
        level(w, h),
        x(w, h),
        cb(outWidth, h),
        cr(outWidth, h),
        out(c.twoStage() ? 2 * w + 8 : w, h),
        pitchUnits((outWidth * c.bytesPerPixel + c.pitchUnit - 1) / (c.pitchUnit > 0 ? c.pitchUnit : 1) + 3),
        fb(static_cast<size_t>(pitchUnits) * (c.pitchUnit > 0 ? c.pitchUnit : 1), h) {}

  // Random bands of moderate amplitude, random margins, random chroma bytes.
  void Randomise(uint32_t seed) {
    // Each plane has its own seed offset, so no two are filled from the same seed.
    level.ll.Randomise(seed + 1, -3000, 3000);
    level.lh.Randomise(seed + 2, -600, 600);
    level.hl.Randomise(seed + 3, -600, 600);
    level.hh.Randomise(seed + 4, -600, 600);
    x.Randomise(seed + 5, -600, 600);
    cb.Randomise(seed + 6, -32768, 32767);
    cr.Randomise(seed + 7, -32768, 32767);
    // The output is filled too, so a stray write replaces a reproducible value and shows up in
    // Planes().
    out.Randomise(seed + 8, -32768, 32767);
  }

  // Rows and columns are half-open ranges in output pixels, so two-stage columns run up to 2 * w.
  void Run(int firstRow, int endRow, int firstColumn, int endColumn) {
    Run(firstRow, endRow, firstColumn, endColumn, fb.bytes.data(), static_cast<uint32_t>(pitchUnits));
  }
  // The same into a frame buffer of the caller's (`frame` addresses the window's first pixel).
  void Run(int firstRow, int endRow, int firstColumn, int endColumn, uint8_t* frame, uint32_t pitch) {
    // The members take unsigned arguments; a negative bound would wrap to a huge one.
    const auto fr = static_cast<uint32_t>(firstRow), er = static_cast<uint32_t>(endRow);
    const auto fc = static_cast<uint32_t>(firstColumn), ec = static_cast<uint32_t>(endColumn);
    const auto uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    switch (member.shape) {
      // Plane shapes ignore the window and `frame` and write to `out`.
      case Shape::kPlane: member.plane(SYN_BANDS(level), uw, uh, out.base(), out.pitch()); break;
      case Shape::kTwoStagePlane:
        member.stagePlane(SYN_BANDS(level), x.base(), x.pitch(), uw, uh, out.base(), out.pitch());
        break;
      case Shape::kGreyWriter: member.grey(SYN_BANDS(level), uw, uh, frame, pitch, fr, er, fc, ec); break;
      case Shape::kColourWriter:
        member.colour(SYN_BANDS(level), uw, uh, cb.base(), cb.pitch(), cr.base(), cr.pitch(), frame, pitch, fr, er, fc,
                      ec);
        break;
      case Shape::kTwoStageGrey:
        member.stageGrey(SYN_BANDS(level), x.base(), x.pitch(), uw, uh, frame, pitch, fr, er, fc, ec);
        break;
      case Shape::kTwoStageColour:
        member.stageColour(SYN_BANDS(level), x.base(), x.pitch(), uw, uh, cb.base(), cb.pitch(), cr.base(), cr.pitch(),
                           frame, pitch, fr, er, fc, ec);
        break;
    }
  }
  void RunWhole() { Run(0, h, 0, outWidth); }

  // Every sample of every plane, margins included.
  std::vector<int16_t> Planes() const {
    // Inputs are included, so a member that alters its own source bands is noticed as well. The
    // frame buffer is not; compare `fb.bytes` separately.
    std::vector<int16_t> all;
    for (const SynPlane* p : {&level.ll, &level.lh, &level.hl, &level.hh, &x, &cb, &cr, &out}) {
      const auto s = p->Snapshot();
      all.insert(all.end(), s.begin(), s.end());
    }
    return all;
  }

  // Held by reference, so the entry must outlive the call, as those in the static table do.
  const MemberCase& member;
  // Members are initialised in declaration order: `outWidth` must precede the planes and
  // `pitchUnits`, which must precede `fb`.
  int w, h, outWidth;
  SynLevel level;
  SynPlane x, cb, cr, out;
  int pitchUnits;
  SynFrame fb;
};

}  // namespace kvkernels
