// WindowSnapshot.h - a window's client-area pixels, read as any program reads them (a window
// context copied into a bitmap), and written as a PNG or BMP image.
//
// Pixels are 0x00RRGGBB, top row first. The image is 8-bit RGB (PNG, through libpng) or 24-bit
// bottom-up BI_RGB (BMP), chosen by the file's extension in any case (.png, .bmp).
// Rejects (false, `error` set): a window without a client area, another extension, a file that
// cannot be written.
//
// Thread safety: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/usertypes.h"

struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

bool readWindowPixels(HWND window, WindowPixels& image, std::string& error);
bool writeImageFile(const std::string& path, const WindowPixels& image, std::string& error);
