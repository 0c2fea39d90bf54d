// JDisplayPicture.cpp - copying the picture surface to and from packed memory, and filling it.
#include <cstring>

#include "kvactivexctrl/pictor/internal/base/YCbCrSamples.h"
#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"

namespace {

// Bytes per pixel of the picture surface in `mode`.
int pixelBytes(int mode) { return (mode == 2 || mode == 4) ? 4 : 2; }

}  // namespace

// The buffer must hold the rounded width times the height: 720 x 576 in mode 3 takes 768 * 2 =
// 1536 bytes a row, 884736 in all. Rows are copied one at a time because the surface pitch may be
// larger than a packed row.
void JDisplay::ReadPicture(void* buffer) {
  if (buffer == nullptr || m_picture == nullptr || m_mode == 1) return;
  const size_t row = static_cast<size_t>((m_pictureWidth + 63) / 64 * 64) * pixelBytes(m_mode);
  try {
    // A lost surface cannot be locked, so it is restored first.
    m_picture->object()->Restore();
    SurfaceLock lock(*m_picture);
    for (int y = 0; y < m_pictureHeight; ++y)
      std::memcpy(static_cast<uint8_t*>(buffer) + y * row, lock.base() + static_cast<ptrdiff_t>(y) * lock.pitch(), row);
  } catch (const JDDException&) {
  }
}

void JDisplay::WritePicture(const void* buffer) {
  if (buffer == nullptr || m_picture == nullptr || m_mode == 1) return;
  // Same packed layout as in ReadPicture, rounded width included, so a buffer filled there at the
  // same size and pixel width can be written back.
  const size_t row = static_cast<size_t>((m_pictureWidth + 63) / 64 * 64) * pixelBytes(m_mode);
  try {
    m_picture->object()->Restore();
    SurfaceLock lock(*m_picture);
    for (int y = 0; y < m_pictureHeight; ++y)
      std::memcpy(lock.base() + static_cast<ptrdiff_t>(y) * lock.pitch(), static_cast<const uint8_t*>(buffer) + y * row,
                  row);
  } catch (const JDDException&) {
  }
}

void JDisplay::FillPicture(DWORD colour) {
  if (m_picture == nullptr || m_mode == 1) return;
  const BYTE red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  const int width = (m_pictureWidth + 63) / 64 * 64;
  try {
    m_picture->object()->Restore();
    SurfaceLock lock(*m_picture);
    if (pixelBytes(m_mode) == 4) {
      // Red and blue change places: 0x000000FF, pure red, becomes the pixel 0x00FF0000.
      const uint32_t pixel = uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
      for (int y = 0; y < m_pictureHeight; ++y)
        for (int x = 0; x < width; ++x) *lock.pixel32(y, x) = pixel;
    } else {
      const uint16_t luma = rgbToY(red, green, blue);
      // YUY2 stores two pixels as Y, Cb, Y, Cr. Luma is the low byte of each 16-bit word, and the
      // pair shares one Cb and one Cr; the rounded width is even, so the pairs cover whole rows.
      const uint16_t first = luma | uint16_t(rgbToCb(red, green, blue) << 8);
      const uint16_t second = luma | uint16_t(rgbToCr(red, green, blue) << 8);
      for (int y = 0; y < m_pictureHeight; ++y)
        for (int x = 0; x + 1 < width; x += 2) {
          *lock.pixel16(y, x) = first;
          *lock.pixel16(y, x + 1) = second;
        }
    }
  } catch (const JDDException&) {
  }
}
