// ZoomGeometry.h - where the display control shows its picture: the decoded size, the shown part
// of the picture (the source rectangle) and its place in a window or on the screen.
//
// Pure computations over the control's settings, in picture pixels and client coordinates.
// Rectangles keep left and top inside, right and bottom outside; edges computed in floating
// point are truncated toward zero when stored.
//
// Thread safety: pure functions, callable from any thread.
#pragma once

#include "platform/user/usertypes.h"

struct PictureSize {
  int width;
  int height;
  bool operator==(const PictureSize&) const = default;
};

// `full` halved `decoderSize` times (each halving (x + 1) / 2); 720 x 576 gives 360 x 288 at 1.
// REQUIRES: 0 <= decoderSize <= 4.
PictureSize decodedPictureSize(PictureSize full, int decoderSize);

// Whether one field is shown per picture: full-size decoding with a parity other than interlaced.
bool isFieldDisplay(int decoderSize, int decoderParity);

// The shown height: (height + 1) / 2 in field display, else `height`.
int shownHeight(int height, int decoderSize, int decoderParity);

// The pixels cropped at each side by the wide-screen zoom: 8, 4, 2 for DecoderSize 0 to 2, else 1.
int wideScreenCrop(int decoderSize);

// What a layout decides for one VideoZoom policy over an area (0, 0, width, height).
struct PictureLayout {
  enum class Source {
    kKeep,     // the source rectangle stays as it is
    kCropped,  // the source rectangle becomes `croppedSource`
    kFull,     // the full source rectangle is shown, the stored one keeping its value
  };
  RECT dest;
  bool fill;  // the background around `dest` is to be painted
  Source source;
  RECT croppedSource;  // for Source::kCropped
};

// Places a decoded picture of width x height (`shown` rows shown) on the area `areaWidth` x
// `areaHeight` by `videoZoom` (0 centred, 1 best fit, 2 wide screen, 3 and any other value the
// whole area). `fieldDisplay` halves the wide-screen crop's vertical edges to field rows.
// REQUIRES: width and height above 0 and above twice the wide-screen crop.
PictureLayout layoutPicture(int areaWidth, int areaHeight, int videoZoom, PictureSize decoded, int shown,
                            int decoderSize, bool fieldDisplay);

// The zw x zh window around (cx, cy) inside a picture of boundWidth x boundHeight: each axis
// starts at its centre minus half the extent (not below 0), ends at the centre plus half (not
// beyond the bound), and is pushed back inside from the far edge when it reaches it.
RECT zoomWindow(double cx, double cy, double zw, double zh, int boundWidth, int boundHeight);
