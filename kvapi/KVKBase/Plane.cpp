// Plane.cpp - plane geometry, construction, ownership and filling.
#include "kvapi/KVKBase/Plane.h"

#include <cstring>

#include "kvapi/KVKBase/LeakArray.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Builds, owns and fills the sample planes on which the converters work. A constructor settles the
// pitch, allocates the row table, finds or allocates the pixels and then fills the table, in that
// order, because each step uses the one before. Row access goes through that table, so whatever
// changes m_ptrRealData must refill it, as setData and swapData do. Only m_ptrAllocatedData is
// ever freed as pixel memory; it stays null for a plane over somebody else's pixels.
uint8_t* alignDown64(uintptr_t address) { return reinterpret_cast<uint8_t*>(address & ~uintptr_t{63}); }

}  // namespace

void* Plane::operator new(size_t size) { return leakAllocOrThrow(size); }

void Plane::operator delete(void* block) { leakFree(block); }

uint32_t Plane::pixelSizeOf(uint32_t format) {
  switch (format) {
    case 0:
    case 1:
    case 18:
    case 41: return 4;
    case 2:
    case 3:
    case 17: return 3;
    case 4:
    case 5:
    case 16:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 37:
    case 39:
    case 40: return 2;
    // Size 0 marks an unknown format, and fillRect, for one, does nothing on such a plane.
    default: return (format >= 6 && format <= 15) || (format >= 25 && format <= 36) || format == 38 ? 1 : 0;
  }
}

Plane::Plane(uint32_t format, uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch, bool ownsData)
    : m_pitch(pitch),
      m_width(width),
      m_height(height),
      m_pixelSize(pixelSizeOf(format)),
      m_format(format),
      m_ownsData(ownsData),
      m_ptrAllocatedData(nullptr),
      m_ptrRealData(data),
      m_rowTable(nullptr),
      m_reserved(0) {
  // A row of 720 one-byte pixels gets (720 + 32 + 63) rounded down to 64, a pitch of 768.
  if (m_pitch == 0) m_pitch = pitchForRow(width * m_pixelSize);
  allocRowTable();
  if (data != nullptr) fillRowTable();
}

Plane::Plane(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch)
    : m_pitch(pitch),
      m_width(width),
      m_height(height),
      m_pixelSize(pixelSizeOf(format)),
      m_format(format),
      m_ownsData(true),
      m_ptrAllocatedData(nullptr),
      m_ptrRealData(nullptr),
      m_rowTable(nullptr),
      m_reserved(0) {
  if (m_pitch == 0) m_pitch = pitchForRow(width * m_pixelSize);
  allocRowTable();
  // The 128 extra bytes cover the left margin, at most 16 x 4 = 64 bytes, and up to 63 bytes of
  // alignment shift.
  const size_t blockSize = size_t{m_pitch} * allocatedRows() + 128;
  try {
    m_ptrAllocatedData = static_cast<uint8_t*>(leakAllocOrThrow(blockSize));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the row table must be released
    // here.
    leakFree(m_rowTable - 8);
    throw;
  }
  // Skips 8 margin rows and 16 margin pixels; adding 63 before rounding down makes the result
  // round up to the next 64-byte boundary.
  m_ptrRealData =
      alignDown64(reinterpret_cast<uintptr_t>(m_ptrAllocatedData) + 8 * size_t{m_pitch} + 16 * m_pixelSize + 63);
  fillRowTable();
}

Plane::~Plane() {
  // A plane built over given memory with ownsData true still has a null block, so the lender's
  // pixels are not freed.
  if (m_ownsData && m_ptrAllocatedData != nullptr) leakFree(m_ptrAllocatedData);
  leakFree(m_rowTable - 8);
}

Plane* Plane::allocConstruct(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch) {
  Plane* plane = new Plane(format, width, height, pitch);
  std::memset(plane->m_ptrAllocatedData, 0, size_t{plane->m_pitch} * plane->allocatedRows());
  return plane;
}

Plane* Plane::copyConstruct(const Plane& source, bool copyData) {
  if (!copyData) {
    return new Plane(source.m_format, source.m_ptrRealData, source.m_width, source.m_height, source.m_pitch, false);
  }
  Plane* plane = new Plane(source.m_format, source.m_width, source.m_height, 0);
  // The two pitches may differ, and the smaller one keeps memcpy within a row step of both planes.
  const uint32_t rowBytes = plane->m_pitch < source.m_pitch ? plane->m_pitch : source.m_pitch;
  for (uint32_t y = 0; y < source.m_height; ++y) std::memcpy(plane->m_rowTable[y], source.m_rowTable[y], rowBytes);
  return plane;
}

Plane* Plane::regionConstruct(const Plane& source, int x0, int y0, int x1, int y1) {
  Plane* plane =
      allocConstruct(source.m_format, static_cast<uint32_t>(x1 - x0 + 1), static_cast<uint32_t>(y1 - y0 + 1), 0);
  plane->copyRegion(source, x0, y0, x1, y1, 0, 0);
  return plane;
}

uint32_t Plane::pitchForRow(uint32_t rowBytes) const { return (rowBytes + 32 * m_pixelSize + 63) & ~63u; }

// The result is at least height + 16, enough for the 8 spare rows above and below: a height of 480
// gives 512.
uint32_t Plane::allocatedRows() const { return (m_height + 47) & ~31u; }

ptrdiff_t Plane::dataOffset() const { return m_ptrRealData - m_ptrAllocatedData; }

void Plane::allocRowTable() {
  auto** table = static_cast<uint8_t**>(leakAllocOrThrow((size_t{m_height} + 16) * sizeof(uint8_t*)));
  std::memset(table, 0, (size_t{m_height} + 16) * sizeof(uint8_t*));
  // Pointing 8 entries into the table makes indices from -8 valid; the same 8 must come off again
  // before freeing.
  m_rowTable = table + 8;
}

void Plane::fillRowTable() {
  for (int y = -8; y < static_cast<int>(m_height) + 8; ++y)
    m_rowTable[y] = m_ptrRealData + static_cast<ptrdiff_t>(y) * m_pitch;
}

void Plane::setData(uint8_t* data) {
  if (m_ownsData) {
    leakFree(m_ptrAllocatedData);
    m_ptrAllocatedData = nullptr;
    m_ptrRealData = nullptr;
    m_ownsData = false;
  }
  m_ptrRealData = data;
  // Null data leaves the old row pointers in place, so rows must not be used until a later call
  // supplies pixels.
  if (data != nullptr) fillRowTable();
}

void Plane::swapData(Plane& other) {
  if (m_ownsData && other.m_ownsData) {
    std::swap(m_ptrRealData, other.m_ptrRealData);
    std::swap(m_ptrAllocatedData, other.m_ptrAllocatedData);
  } else {
    log(9, "Switching data areas is not possible if both planes are not owners of their memory", __FILE__, __LINE__,
        nullptr, nullptr);
  }
  // Each table is rebuilt with its own plane's pitch and height, which is why the geometry must
  // match.
  if (m_ptrRealData != nullptr) fillRowTable();
  if (other.m_ptrRealData != nullptr) other.fillRowTable();
}

void Plane::fill(uint8_t value) {
  // The run includes the bytes between rows, so side margins change too, but not the rows above
  // the picture.
  if (m_ptrRealData != nullptr) std::memset(m_ptrRealData, value, size_t{m_pitch} * m_height);
}

void Plane::fillRect(const uint8_t* value, int x0, int y0, int x1, int y1) {
  if (x0 >= x1 || y0 >= y1 || m_pixelSize < 1 || m_pixelSize > 4) return;
  // For x0 = 2, x1 = 5 and 3-byte pixels, this is 9 bytes starting 6 bytes into the row.
  const size_t rowBytes = size_t(x1 - x0) * m_pixelSize;
  uint8_t* first = m_rowTable[y0] + size_t(x0) * m_pixelSize;
  for (size_t i = 0; i < rowBytes; i += m_pixelSize) std::memcpy(first + i, value, m_pixelSize);
  // The first row, built pixel by pixel, serves as the pattern for the others.
  for (int y = y0 + 1; y < y1; ++y) std::memcpy(m_rowTable[y] + size_t(x0) * m_pixelSize, first, rowBytes);
}
