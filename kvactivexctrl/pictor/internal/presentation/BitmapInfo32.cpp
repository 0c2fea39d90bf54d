// BitmapInfo32.cpp - the 52-byte back-buffer header and the two DIB painting calls.
#include "kvactivexctrl/pictor/internal/presentation/BitmapInfo32.h"

#include <cstring>
#include <new>

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

// Builds one heap block with a bitmap header and its colour masks, and hands it to StretchDIBits
// for painting. The block moves with its holder and is freed with the last one. The owner writes
// width and height through the pointers before painting. The window call borrows a device context
// and delegates to the context call, which tests for a missing block.
struct BitmapInfo32::Block {
  BITMAPINFO info;  // its first palette entry holds the red mask
  DWORD greenMask;
  DWORD blueMask;
};
BitmapInfo32 BitmapInfo32::makeBitmapInfo32() {
  // The 40-byte header, one 4-byte palette entry and two 4-byte masks give 40 + 4 + 8 = 52;
  // padding would break the run of masks.
  static_assert(sizeof(Block) == 52, "header and three masks, unpadded");
  void* memory = leakMalloc(sizeof(Block));
  if (memory == nullptr) return BitmapInfo32(nullptr);
  Block* block = new (memory) Block{};
  BITMAPINFOHEADER& header = block->info.bmiHeader;
  header.biSize = sizeof(Block);
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const DWORD redMask = 0x00FF0000;
  std::memcpy(&block->info.bmiColors[0], &redMask, sizeof redMask);
  block->greenMask = 0x0000FF00;
  block->blueMask = 0x000000FF;
  return BitmapInfo32(block);
}

BitmapInfo32::~BitmapInfo32() { leakFree(block); }

// Clearing the source leaves one owner, so the block is not freed twice.
BitmapInfo32::BitmapInfo32(BitmapInfo32&& other) noexcept : block(other.block) { other.block = nullptr; }

BITMAPINFO* BitmapInfo32::header() const { return block == nullptr ? nullptr : &block->info; }
LONG* BitmapInfo32::width() const { return &block->info.bmiHeader.biWidth; }
LONG* BitmapInfo32::height() const { return &block->info.bmiHeader.biHeight; }

int BitmapInfo32::stretchDibToWindow(HWND window, const void* pixels, const RECT& source, const RECT& destination,
                                     UINT usage, DWORD rop) const {
  const HDC hdc = GetDC(window);
  if (hdc == 0) return 0;
  const int lines = stretchDibToDc(hdc, pixels, source, destination, usage, rop);
  ReleaseDC(window, hdc);
  return lines;
}

int BitmapInfo32::stretchDibToDc(HDC hdc, const void* pixels, const RECT& source, const RECT& destination, UINT usage,
                                 DWORD rop) const {
  if (block == nullptr) return 0;
  // Rectangles hold edges but GDI takes sizes: left 10 and right 110 give a width of 100.
  return StretchDIBits(hdc, destination.left, destination.top, destination.right - destination.left,
                       destination.bottom - destination.top, source.left, source.top, source.right - source.left,
                       source.bottom - source.top, pixels, &block->info, usage, rop);
}
