// DDRecords.h - the display driver's description records, zeroed with their size set, and setters
// that also raise the matching validity flag.
//
// Thread safety: plain values; a record belongs to one thread at a time.
#pragma once

#include "platform/ddraw/ddraw.h"

// A pixel format: size field set, everything else 0.
struct JPixelFormat : DDPIXELFORMAT {
  JPixelFormat() : DDPIXELFORMAT{} { dwSize = sizeof(DDPIXELFORMAT); }
  void addFlags(DWORD flags) { dwFlags |= flags; }
  void setFourCC(DWORD code) { dwFourCC = code; }
  void setRGB(DWORD bitCount, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    dwRGBBitCount = bitCount;
    dwRBitMask = red;
    dwGBitMask = green;
    dwBBitMask = blue;
    dwRGBAlphaBitMask = alpha;
  }
};

// A surface description: size field set, everything else 0.
struct JSurfaceDesc : DDSURFACEDESC {
  JSurfaceDesc() : DDSURFACEDESC{} { dwSize = sizeof(DDSURFACEDESC); }
  void setCaps(DWORD caps) {
    ddsCaps.dwCaps = caps;
    dwFlags |= DDSD_CAPS;
  }
  void setBackBufferCount(DWORD count) {
    dwBackBufferCount = count;
    dwFlags |= DDSD_BACKBUFFERCOUNT;
  }
  void setSize(DWORD width, DWORD height) {
    dwWidth = width;
    dwHeight = height;
    dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
  }
  void setPixelFormat(const DDPIXELFORMAT& format) {
    ddpfPixelFormat = format;
    dwFlags |= DDSD_PIXELFORMAT;
  }
  DWORD height() const { return dwHeight; }
  DWORD width() const { return dwWidth; }
  LONG pitch() const { return lPitch; }
  void* surface() const { return lpSurface; }
  const DDPIXELFORMAT& pixelFormat() const { return ddpfPixelFormat; }
};

// A colour key, both values 0.
struct JColorKey : DDCOLORKEY {
  JColorKey() : DDCOLORKEY{} {}
  JColorKey(DWORD low, DWORD high) : DDCOLORKEY{low, high} {}
};
