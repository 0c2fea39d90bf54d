// PictureFields.h - an interlaced picture seen as its two fields, each with its frame type word.
//
// A field is every other line of the picture, read in place: its first line and a doubled line
// pitch, in the unit of the picture's frame-buffer type. The first field has the frame type
// 0x40000000, the second 0x41000000. Which line of each pair a field holds follows the picture
// size as the decoder's interleaved output does: the 576-line sizes carry the second field on
// the lower line, the 486-line sizes the first field; other sizes are read like the 576-line ones.
//
// Thread safety: immutable after construction; the picture's pixels are not owned.
#pragma once

#include <cstdint>

class PictureFields {
 public:
  struct Field {
    uint8_t* pixels;    // the field's first line
    int32_t linePitch;  // twice the picture's line pitch
    uint32_t frameType;
  };

  // `picture` holds `height` lines of `width` pixels, `linePitch` units of `frameBufferType` apart.
  PictureFields(uint8_t* picture, int32_t width, int32_t height, int32_t linePitch, uint32_t frameBufferType);

  // index 0: the first field, 1: the second. REQUIRES: index is 0 or 1.
  Field field(int index) const;

 private:
  uint8_t* m_picture;
  int32_t m_linePitch;
  int32_t m_lineBytes;
  bool m_firstFieldLower;
};
