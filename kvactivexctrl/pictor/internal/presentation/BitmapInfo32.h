// BitmapInfo32.h - the header of the display control's 32-bit GDI back buffer, and painting
// through it.
//
// The holder owns one 52-byte block: a bitmap information header (size 52, one plane, 32 bits per
// pixel, uncompressed, the other fields 0) followed by the red, green and blue masks 0x00FF0000,
// 0x0000FF00 and 0x000000FF. Width and height are left for the owner to write (a negative height
// stores the top row first).
//
// Thread safety: one holder per thread; distinct holders may paint from any thread.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/usertypes.h"

class BitmapInfo32 {
 public:
  // A holder with its block allocated and filled; when memory cannot be had, header() is null
  // and the painting calls copy nothing and return 0.
  static BitmapInfo32 makeBitmapInfo32();
  ~BitmapInfo32();
  BitmapInfo32(BitmapInfo32&& other) noexcept;
  BitmapInfo32(const BitmapInfo32&) = delete;
  BitmapInfo32& operator=(const BitmapInfo32&) = delete;
  BitmapInfo32& operator=(BitmapInfo32&&) = delete;

  BITMAPINFO* header() const;
  // The width and height fields, for the owner to write. REQUIRES: header() is not null.
  LONG* width() const;
  LONG* height() const;

  // Copies the `source` rectangle of `pixels` (described by the header) onto the `destination`
  // rectangle of `window`'s client area through a context taken and released here; returns what
  // StretchDIBits returned (the number of scan lines copied, 0 on failure).
  int stretchDibToWindow(HWND window, const void* pixels, const RECT& source, const RECT& destination, UINT usage,
                         DWORD rop) const;
  // The same into a context the caller owns.
  int stretchDibToDc(HDC hdc, const void* pixels, const RECT& source, const RECT& destination, UINT usage,
                     DWORD rop) const;

 private:
  struct Block;
  explicit BitmapInfo32(Block* block) : block(block) {}

  Block* block;
};
