// PictureFields.cpp - field views of an interlaced picture.
#include "kvapi/kvcodec/PictureFields.h"

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace {

constexpr uint32_t kFirstFieldLower = 0x2000;

// The RGB types count their pitch in 4-byte units, the 24-bit ones included; a YUY2 pitch of 720
// is therefore 1440 bytes.
int32_t bytesPerPitchUnit(uint32_t frameBufferType) {
  switch (frameBufferType) {
    case FRAMEBUF_RGB:
    case FRAMEBUF_BGR:
    case FRAMEBUF_RGB24:
    case FRAMEBUF_BGR24: return 4;
    case FRAMEBUF_YUY2: return 2;
    default: return 1;
  }
}

}  // namespace

PictureFields::PictureFields(uint8_t* picture, int32_t width, int32_t height, int32_t linePitch,
                             uint32_t frameBufferType)
    : m_picture(picture), m_linePitch(linePitch), m_lineBytes(linePitch * bytesPerPitchUnit(frameBufferType)) {
  // Only the field order is kept; the other results are required by the call and dropped.
  uint32_t fullWidth, fullHeight, fieldOrder, fps, fieldFlags;
  StreamInfo::scaleFromSize(width, height, &fullWidth, &fullHeight, &fieldOrder, &fps, &fieldFlags);
  m_firstFieldLower = (fieldOrder & kFirstFieldLower) != 0;
}

PictureFields::Field PictureFields::field(int index) const {
  const bool lower = (index == 0) == m_firstFieldLower;
  return {m_picture + (lower ? m_lineBytes : 0), m_linePitch * 2, index == 0 ? kFrameFirstField : kFrameSecondField};
}
