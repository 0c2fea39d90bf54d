// ZoomGeometry.cpp - decoded sizes, zoom policies and zoom windows.
#include "kvactivexctrl/pictor/internal/presentation/ZoomGeometry.h"

namespace {

// Turns picture sizes, window sizes and zoom settings into rectangles, working on one axis at a
// time. layoutPicture picks a policy and places the picture with centreAxis, directly or through
// bestFit, while zoomWindow runs zoomAxis once across and once down. The remaining functions
// derive the decoded size, the shown height and the crop from the decoder settings. No state is
// kept between calls.
constexpr int kVideoZoomCentered = 0;
constexpr int kVideoZoomBestFits = 1;
constexpr int kVideoZoomWideScreen = 2;

// One axis of a zoom window: [low, high) of `extent` around `centre` inside [0, bound].
void zoomAxis(double centre, double extent, int bound, LONG& low, LONG& high) {
  // With a bound of 720 and an extent of 80, centre 100 gives 60 to 140. Centre 10 starts at -30,
  // so the window becomes 0 to 80. Centre 700 ends at 740, which is cut to 720, and low is then
  // moved back to 640 to keep the full extent.
  const double start = centre - extent * 0.5;
  low = start > 0 ? static_cast<LONG>(start) : 0;
  if (low == 0) {
    high = static_cast<LONG>(extent);
  } else {
    const double end = centre + extent * 0.5;
    high = end < bound ? static_cast<LONG>(end) : bound;
  }
  if (high == bound) low = bound - static_cast<LONG>(extent);
}

// The centred placement of `extent` on `area` along one axis.
void centreAxis(double area, double extent, LONG& low, LONG& high) {
  const double start = (area - extent) * 0.5;
  // An extent of 720 on an area of 800 gives 40 to 760. When low comes out as 0, because the
  // extent is larger or the margin is below one pixel, the whole area is taken: 720 on 721 gives 0
  // to 721.
  low = start < 0 ? 0 : static_cast<LONG>(start);
  high = low == 0 ? static_cast<LONG>(area) : static_cast<LONG>(low + extent);
}

RECT bestFit(int areaWidth, int areaHeight, PictureSize decoded) {
  // The height always fills the area and the width follows the picture's proportions: 720 x 576 on
  // 800 x 600 scales to 750 wide and lands at 25 to 775. A scaled width beyond the area is limited
  // to the area's width by centreAxis.
  const double scaled = static_cast<double>(areaHeight) / decoded.height * decoded.width;
  RECT dest{0, 0, 0, areaHeight};
  centreAxis(areaWidth, scaled, dest.left, dest.right);
  return dest;
}

}  // namespace

PictureSize decodedPictureSize(PictureSize full, int decoderSize) {
  // Rounding up at each step keeps an odd last column or row: 45 becomes 23, not 22.
  for (int halving = 0; halving < decoderSize; ++halving) full = {(full.width + 1) / 2, (full.height + 1) / 2};
  return full;
}

bool isFieldDisplay(int decoderSize, int decoderParity) { return decoderSize == 0 && decoderParity != 0; }

int shownHeight(int height, int decoderSize, int decoderParity) {
  return isFieldDisplay(decoderSize, decoderParity) ? (height + 1) / 2 : height;
}

int wideScreenCrop(int decoderSize) {
  switch (decoderSize) {
    case 0: return 8;
    case 1: return 4;
    case 2: return 2;
    default: return 1;
  }
}

PictureLayout layoutPicture(int areaWidth, int areaHeight, int videoZoom, PictureSize decoded, int shown,
                            int decoderSize, bool fieldDisplay) {
  const RECT area{0, 0, areaWidth, areaHeight};
  // These defaults already describe the whole-area policy, so the default case below has nothing
  // to set.
  PictureLayout layout{area, false, PictureLayout::Source::kKeep, RECT{}};
  switch (videoZoom) {
    case kVideoZoomCentered:
      centreAxis(areaWidth, decoded.width, layout.dest.left, layout.dest.right);
      centreAxis(areaHeight, decoded.height, layout.dest.top, layout.dest.bottom);
      layout.fill = true;
      break;
    case kVideoZoomBestFits:
      layout.dest = bestFit(areaWidth, areaHeight, decoded);
      layout.fill = true;
      break;
    case kVideoZoomWideScreen: {
      const int crop = wideScreenCrop(decoderSize);
      // a is the scale that fits the cropped width to the area, and b the height overflowing at
      // the top and at the bottom, in area pixels. For 720 x 576 on 704 x 396 with crop 8, a is 1
      // and b is 90.
      const double a = static_cast<double>(areaWidth) / (decoded.width - 2 * crop);
      const double b = (decoded.height * a - areaHeight) * 0.5;
      if (b > 0) {
        // Dividing by the scale turns the overflow back into picture rows. The example above gives
        // the source 8, 90, 712, 486, or 8, 45, 712, 243 in field display with 288 shown rows.
        const double rows = b / a;
        layout.source = PictureLayout::Source::kCropped;
        layout.croppedSource =
            fieldDisplay
                ? RECT{crop, static_cast<LONG>(rows * 0.5), decoded.width - crop, static_cast<LONG>(shown - rows * 0.5)}
                : RECT{crop, static_cast<LONG>(rows), decoded.width - crop, static_cast<LONG>(decoded.height - rows)};
      } else {
        // The picture at this scale is no taller than the area, so there are no rows to cut and
        // the uncropped picture is fitted instead.
        layout.dest = bestFit(areaWidth, areaHeight, decoded);
        layout.source = PictureLayout::Source::kFull;
        layout.fill = true;
      }
      break;
    }
    default: break;
  }
  return layout;
}

RECT zoomWindow(double cx, double cy, double zw, double zh, int boundWidth, int boundHeight) {
  RECT window{};
  zoomAxis(cx, zw, boundWidth, window.left, window.right);
  zoomAxis(cy, zh, boundHeight, window.top, window.bottom);
  return window;
}
