// Bitmap.cpp - bitmap construction, destruction, assignment and the frame-buffer mapping.
#include "kvapi/KVKBase/Bitmap.h"

#include <cstdio>

#include "kvapi/KVKBase/BitmapRefusal.h"
#include "kvapi/KVKBase/LeakArray.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Creates, copies, assigns and destroys bitmaps, and maps frame-buffer types to bitmap formats and
// back. Each public constructor delegates to the private one, which allocates the array of plane
// pointers with a count of zero, and then adds its planes through appendPlane. Once that
// delegation has finished, an exception in the public constructor's body runs the destructor,
// which releases the planes counted so far. Assignment keeps the target's format and either copies
// plane by plane or converts; assignOrClone chooses between assigning and replacing the whole
// object.
constexpr const char* kSourceFile = "kvapi\\KVKBase\\Bitmap";

// Links the bitmap's format number to the pixel format its single plane is built with; the two are
// separate numberings. The wrapping constructor uses bytesPerPixel to turn a stride in pixels into
// a pitch in bytes: 640 pixels of FRAMEBUF_RGB24 give 1920.
struct FrameBufferForm {
  uint32_t format;
  uint32_t pixelFormat;
  uint32_t bytesPerPixel;
};

// The bitmap form of a frame-buffer type; refuses the types without one. FRAMEBUF_565 has a form
// only when wrapping a caller's buffer.
FrameBufferForm frameBufferForm(FrameBufferType type, bool wrapping) {
  switch (type) {
    case FRAMEBUF_565:
      if (wrapping) return {BITMAP_RGB16, 39, 2};
      // The refusal throws, so control does not run on into the FRAMEBUF_RGB case.
      refuseInBitmapSwitch("FRAMEBUF_565 not handled in Bitmap switch");
    case FRAMEBUF_RGB: return {BITMAP_RGB32, 1, 4};
    case FRAMEBUF_BGR: return {BITMAP_BGR32, 0, 4};
    case FRAMEBUF_YUY2: return {BITMAP_YUY2, 5, 2};
    case FRAMEBUF_RGB24: return {BITMAP_RGB24, 2, 3};
    case FRAMEBUF_BGR24: return {BITMAP_BGR24, 3, 3};
    case FRAMEBUF_NB8: return {BITMAP_NB8, 9, 1};
    case FRAMEBUF_NB8M4: refuseInBitmapSwitch("FRAMEBUF_NB8M4 not handled in Bitmap switch");
    case KVCOMPRESSEDBITSTREAM: refuseInBitmapSwitch("KVCOMPRESSEDBITSTREAM not handled in Bitmap switch");
    case FRAMEBUF_UNKNOWN: refuseInBitmapSwitch("FRAMEBUF_UNKNOWN not handled in Bitmap switch");
  }
  // Reached only by a value that matches none of the cases above, such as an integer cast to the
  // enumeration.
  refuseInBitmapSwitch("frame buffer type not handled in Bitmap switch");
}

}  // namespace

// Must stay paired with the operator delete below, so that a block is freed by the allocator it
// came from.
void* Bitmap::operator new(size_t size) { return leakAllocOrThrow(size); }

void Bitmap::operator delete(void* block) { leakFree(block); }

// Reserves at least one slot, even for no planes. The slots are not initialised, so only those
// below m_planeCount may be read.
Bitmap::Bitmap(uint32_t format, uint32_t width, uint32_t height, uint32_t planeCapacity)
    // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of plane pointers
    : m_planes(static_cast<Plane**>(leakAllocOrThrow((planeCapacity ? planeCapacity : 1) * sizeof(Plane*)))),
      m_planeCount(0),
      m_format(format),
      m_width(width),
      m_height(height),
      m_drawColour{0, 0, 0},
      m_rowCache(nullptr) {}

Bitmap::Bitmap(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch0, bool allocate, uint32_t pitch1,
               uint32_t pitch2)
    : Bitmap(format, width, height, bitmapFormatLayout(format).planeCount) {
  const BitmapFormatLayout& layout = bitmapFormatLayout(format);
  const uint32_t pitches[3] = {pitch0, pitch1, pitch2};
  for (uint32_t i = 0; i < layout.planeCount; ++i) {
    const BitmapPlaneLayout& p = layout.planes[i];
    // Halving rounds down: a width of 5 gives a chroma plane 2 samples wide.
    const uint32_t w = p.halfWidth ? width / 2 : width;
    const uint32_t h = p.halfHeight ? height / 2 : height;
    // The layout names which of the three pitch arguments a plane uses, so two planes can share
    // one; a negative index passes 0, the default pitch.
    const uint32_t pitch = p.pitchArgument < 0 ? 0 : pitches[p.pitchArgument];
    appendPlane(allocate ? Plane::allocConstruct(p.pixelFormat, w, h, pitch)
                         : new Plane(p.pixelFormat, nullptr, w, h, pitch, false));
  }
}

Bitmap::Bitmap(FrameBufferType type, uint32_t width, uint32_t height, uint32_t stride, bool allocate)
    : Bitmap(frameBufferForm(type, false).format, width, height, 1) {
  // The type is mapped a second time because the initialiser cannot pass its result on. A refused
  // type has already thrown there, before anything was allocated.
  const FrameBufferForm form = frameBufferForm(type, false);
  const uint32_t pitch = stride * pixelSize(form.format);
  appendPlane(allocate ? Plane::allocConstruct(form.pixelFormat, width, height, pitch)
                       : new Plane(form.pixelFormat, nullptr, width, height, pitch, false));
}

Bitmap::Bitmap(uint8_t* pixels, FrameBufferType type, uint32_t width, uint32_t height, uint32_t stride)
    : Bitmap(frameBufferForm(type, true).format, width, height, 1) {
  const FrameBufferForm form = frameBufferForm(type, true);
  // The final false marks the pixels as borrowed: deleting the bitmap deletes the Plane object but
  // leaves the caller's buffer alone.
  appendPlane(new Plane(form.pixelFormat, pixels, width, height, stride * form.bytesPerPixel, false));
}

Bitmap::Bitmap(uint32_t format, uint32_t width, uint32_t height, Plane** planes, uint32_t count)
    : Bitmap(format, width, height, count) {
  // Only the pointers are copied, so the array stays the caller's, while the planes now belong to
  // the bitmap and are deleted with it.
  for (uint32_t i = 0; i < count; ++i) appendPlane(planes[i]);
}

Bitmap::Bitmap(const Bitmap& source, bool copyData)
    : Bitmap(source.m_format, source.m_width, source.m_height, source.m_planeCount) {
  for (uint32_t i = 0; i < source.m_planeCount; ++i) appendPlane(Plane::copyConstruct(*source.m_planes[i], copyData));
}

Bitmap::~Bitmap() {
  // Planes go before the array that holds their pointers, last one first.
  for (uint32_t i = m_planeCount; i-- > 0;) delete m_planes[i];
  if (m_rowCache != nullptr) leakFree(m_rowCache);
  leakFree(m_planes);
}

// There is no bounds check: the capacity given to the private constructor must cover every plane
// added.
void Bitmap::appendPlane(Plane* plane) { m_planes[m_planeCount++] = plane; }

void Bitmap::operator=(const Bitmap& source) {
  if (&source == this) return;
  if (source.m_format == m_format) {
    // Stops at the smaller plane count, and the target keeps its own size and planes.
    for (uint32_t i = 0; i < source.m_planeCount && i < m_planeCount; ++i) m_planes[i]->copyFrom(*source.m_planes[i]);
  } else if (m_format == BITMAP_YCBCR422) {
    ToCompYCbCr(source, *this);
  } else if (m_format == BITMAP_YCBCR420_16) {
    ToCompYCbCr16_420(source, *this, true);
  } else {
    char text[96];
    std::snprintf(text, sizeof text, "Bitmap::= Unsupported conversion from %u to %u", source.m_format, m_format);
    log(9, text, kSourceFile, __LINE__, "void *", nullptr);
    std::printf("Bitmap::= Unsupported conversion from %u to %u\n", source.m_format, m_format);
    std::fflush(stdout);
  }
}

bool Bitmap::assignOrClone(Bitmap** target, const Bitmap& source) {
  Bitmap* current = *target;
  // Both plane counts are tested before plane 0 is read. Only the first pitch is compared, not
  // those of further planes.
  if (current != nullptr && current->m_format == source.m_format && current->m_width == source.m_width &&
      current->m_height == source.m_height && current->m_planeCount > 0 && source.m_planeCount > 0 &&
      current->m_planes[0]->getPitch() == source.m_planes[0]->getPitch()) {
    *current = source;
    return false;
  }
  // The pointer is cleared between delete and new, so if the copy throws, the caller is left with
  // null and not with a dangling pointer.
  delete current;
  *target = nullptr;
  *target = new Bitmap(source, true);
  return true;
}

FrameBufferType Bitmap::frameBufferType() const {
  switch (m_format) {
    case BITMAP_RGB32: return FRAMEBUF_RGB;
    case BITMAP_BGR32: return FRAMEBUF_BGR;
    case BITMAP_RGB24: return FRAMEBUF_RGB24;
    case BITMAP_BGR24: return FRAMEBUF_BGR24;
    case BITMAP_YUY2: return FRAMEBUF_YUY2;
    // Planar formats land here too, so FRAMEBUF_NB8 does not prove that a bitmap has a single
    // plane.
    default: return FRAMEBUF_NB8;
  }
}

// The allocating frame-buffer constructor multiplies its stride by this value, so a format newly
// mapped there needs a case here or construction throws.
uint32_t Bitmap::pixelSize(uint32_t format) {
  switch (format) {
    case 0:
    case 1: return 4;
    case 2:
    case 3: return 3;
    case 4:
    case 5:
    case 13:
    case 14:
    case 15:
    case 20: return 2;
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22: return 1;
    default: throw new JTextError("Bitmap: Unknown format", kSourceFile, __LINE__);
  }
}
