// region.cpp - rectangle-list regions: creation, the four combinations, box, hit test and fill.
#include "platform/gdi/region.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/GdiState.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

using Rects = std::vector<RECT>;

// A rectangle with no width or no height counts as empty, and so does one whose edges have
// crossed. The helpers below rely on that, because intersection returns crossed edges when its
// operands do not meet.
bool isEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Does not normalise its result: for {0,0,4,4} and {6,0,9,4} it gives left 6 and right 4, so
// callers must test it with isEmpty or clamp it before use.
RECT intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// `a` minus `b`: at most four pieces (the bands above and below, then left and right of the overlap).
void subtractInto(const RECT& a, const RECT& b, Rects& out) {
  const RECT overlap = intersection(a, b);
  if (isEmpty(overlap)) {
    out.push_back(a);
    return;
  }
  // The bands above and below take the full width of `a`, while the side pieces are limited to the
  // rows of the overlap, so no pixel lands in two pieces. Cutting {2,2,4,4} out of {0,0,10,10}
  // gives {0,0,10,2}, {0,4,10,10}, {0,2,2,4} and {4,2,10,4}: 20 + 60 + 4 + 12 = 96 pixels, which
  // is 100 less the 4 removed.
  const RECT pieces[] = {{a.left, a.top, a.right, overlap.top},
                         {a.left, overlap.bottom, a.right, a.bottom},
                         {a.left, overlap.top, overlap.left, overlap.bottom},
                         {overlap.right, overlap.top, a.right, overlap.bottom}};
  for (const RECT& piece : pieces)
    if (!isEmpty(piece)) out.push_back(piece);
}

// Applies the rectangles of `b` one after another, each to what the earlier ones left over. The
// pieces stay disjoint if those of `a` were, and an empty `b` returns `a` unchanged.
Rects difference(const Rects& a, const Rects& b) {
  Rects left = a;
  for (const RECT& cut : b) {
    Rects next;
    for (const RECT& piece : left) subtractInto(piece, cut, next);
    left = std::move(next);
  }
  return left;
}

// Adds only the part of `b` that lies outside `a`, so the joined list has no overlapping
// rectangles as long as each operand had none.
Rects unionOf(const Rects& a, const Rects& b) {
  Rects joined = a;
  const Rects extra = difference(b, a);
  joined.insert(joined.end(), extra.begin(), extra.end());
  return joined;
}

// Tests each pair of rectangles and keeps the overlaps that hold at least one pixel. Disjoint
// operands give disjoint overlaps.
Rects intersectionOf(const Rects& a, const Rects& b) {
  Rects common;
  for (const RECT& x : a)
    for (const RECT& y : b)
      if (const RECT overlap = intersection(x, y); !isEmpty(overlap)) common.push_back(overlap);
  return common;
}

// The kind depends on the number of stored rectangles alone, so an empty rectangle must never be
// stored: it would turn a NULLREGION into a SIMPLEREGION.
int kindOf(const Rects& rects) { return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }

RECT boxOf(const Rects& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  // Starts from a real rectangle, because a box starting at {0,0,0,0} would always stretch to
  // include the origin.
  RECT box = rects.front();
  for (const RECT& r : rects)
    box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
  return box;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  kvgdi::Region region;
  // An empty rectangle still makes a valid region, one with an empty list, which reports
  // NULLREGION.
  if (!isEmpty(r)) region.rects.push_back(r);
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  const HRGN made = state.regions.insert(std::move(region));
  if (made == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return made;
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::Region* target = state.regions.find(destination);
  const kvgdi::Region* first = state.regions.find(a);
  // For RGN_COPY the handle `b` is never looked up, so the null check below cannot fail because of
  // it.
  const kvgdi::Region* second = mode == RGN_COPY ? first : state.regions.find(b);
  if (target == nullptr || first == nullptr || second == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // The result is built in a local list because `destination` may be the same region as `a` or
  // `b`; writing to the target directly would change an operand while it is still being read.
  Rects result;
  switch (mode) {
    case RGN_AND: result = intersectionOf(first->rects, second->rects); break;
    case RGN_OR: result = unionOf(first->rects, second->rects); break;
    case RGN_XOR:
      // The two differences have no pixel in common, so this union simply puts one list after the
      // other.
      result = unionOf(difference(first->rects, second->rects), difference(second->rects, first->rects));
      break;
    case RGN_DIFF: result = difference(first->rects, second->rects); break;
    case RGN_COPY: result = first->rects; break;
    // Returns before the assignment below, so an unknown mode leaves the destination as it was.
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
  }
  target->rects = std::move(result);
  return kindOf(target->rects);
}

int GetRgnBox(HRGN region, LPRECT box) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::Region* found = state.regions.find(region);
  if (found == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // The box is optional: with a null pointer the caller still gets the kind.
  if (box != nullptr) *box = boxOf(found->rects);
  return kindOf(found->rects);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::Region* found = state.regions.find(region);
  if (found == nullptr) return FALSE;
  // Right and bottom edges are outside, as in the other functions here: a region of {0,0,10,10}
  // holds (9, 9) but not (10, 9).
  return std::any_of(found->rects.begin(), found->rects.end(),
                     [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; })
             ? TRUE
             : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  kvgdi::Surface* surface = kvgdi::targetOf(state, hdc);
  const kvgdi::Region* area = state.regions.find(region);
  const kvgdi::Brush* paint = state.brushes.find(brush);
  if (surface == nullptr || area == nullptr || paint == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Tested after the handle checks, so an unknown context or region fails even with the null
  // brush.
  if (brush == state.stockBrushes[NULL_BRUSH]) return TRUE;
  const RECT bounds{0, 0, surface->width, surface->height};
  for (const RECT& r : area->rects) {
    const RECT visible = intersection(r, bounds);
    // A rectangle above or below the surface gives no rows here, and the clamp turns a negative
    // width into 0 pixels. On a surface 100 wide, a rectangle from -5 to 20 fills 20 pixels from
    // column 0.
    for (LONG y = visible.top; y < visible.bottom; ++y)
      std::fill_n(surface->pixels.begin() + static_cast<ptrdiff_t>(y) * surface->width + visible.left,
                  std::max<LONG>(visible.right - visible.left, 0), paint->pixel);
  }
  return TRUE;
}
