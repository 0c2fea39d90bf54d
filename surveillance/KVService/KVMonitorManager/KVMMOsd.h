// KVMMOsd.h - one on-screen text line of a monitor: a text with placeholders, a position, colour
// indexes, a background transparency and a text size.
//
// Positions are codes or pixels: iX 65536 left, 65537 centred, 65538 right, otherwise a pixel
// column; iY 65539 top, 65540 middle, 65541 bottom, 65542 + p (p = 0..100) p percent down the
// usable height, otherwise a pixel line. An OSD is unset when iX or iY is -1. Colours are
// indexes into the output's OSD palette (5 is the alert colour). The text holds at most 255
// characters; longer texts are cut.
//
// Serialised (JSerializableObject.h) as the required keys "iX", "iY", "szOsd", "eTextColor",
// "eBackColor", "uBackTransparency", "uTextSize", in that order, each followed by the index
// suffix. The date and time placeholders of the text are formatted by KVMMOsdTime.h.
//
// Thread safety: none; a value used by one thread at a time.
#pragma once

#include <cstdint>

#include "surveillance/KVService/Common/JSerializableObject.h"

class KVMMOsd : public JSerializableObject {
 public:
  static constexpr int32_t kLeft = 0x10000;
  static constexpr int32_t kCentre = 0x10001;
  static constexpr int32_t kRight = 0x10002;
  static constexpr int32_t kTop = 0x10003;
  static constexpr int32_t kMiddle = 0x10004;
  static constexpr int32_t kBottom = 0x10005;
  static constexpr int32_t kPercentDown = 0x10006;  // + 0..100
  static constexpr uint32_t kAlertColor = 5;

  class KVMMOsdTime;  // KVMMOsdTime.h

  // The text is copied only when it is non-empty (null counts as empty), cut to 255 characters.
  KVMMOsd(int32_t iX, int32_t iY, const char* text, uint32_t textColor, uint32_t backColor, uint32_t transparency,
          uint32_t size);
  // Left, top, size 18, transparency 75, text colour 3, background 6, and `text`.
  static KVMMOsd fromText(const char* text);
  // The shared empty OSD: (-1, -1), empty text, colours 3 and 6, transparency 0, size 18.
  static const KVMMOsd& emptyOsd();

  // Fresh descriptors pointing into the new object.
  KVMMOsd(const KVMMOsd& other);
  // The six numbers and the text; the descriptors stay.
  KVMMOsd& operator=(const KVMMOsd& other) = default;

  // Appends `other`'s text to this text, cut to 255 characters.
  void appendText(const KVMMOsd& other);
  // The texts compared without regard to the case of ASCII letters.
  bool sameText(const KVMMOsd& other) const;
  bool differentText(const KVMMOsd& other) const { return !sameText(other); }
  bool isUnset() const { return iX == -1 || iY == -1; }

  int32_t x() const { return iX; }
  int32_t y() const { return iY; }
  const char* text() const { return szOsd; }
  uint32_t textColor() const { return eTextColor; }
  uint32_t backColor() const { return eBackColor; }
  uint32_t backTransparency() const { return uBackTransparency; }
  uint32_t textSize() const { return uTextSize; }

  // Left, top, size 18, transparency 75, empty text, text colour 3, background 6.
  void setDefaults();
  // Reads HKEY_LOCAL_MACHINE\`path` (KVMMOsdRegistry.cpp): "OsdPosition" (a cell 1..9 of a
  // three-by-three grid, row by row from the top left; other values and a missing one give left
  // and top), "OsdTransparency" (75 when missing), "OsdText" (cut to 255 characters); size 18
  // and colours 3 and 6. False when the key cannot be opened or "OsdText" cannot be read; every
  // unreadable value is logged as "Exception CATCH". Never throws.
  bool loadFromRegistry(const char* path);

  // The seven descriptors, keyed by each field's name after `prefix` (vecOfOsd names its entries
  // "vecofosdat<i>_" or "vecofosd<index>at<i>_").
  void describeFieldsWithPrefix(const char* prefix);
  void describeFields() override;

 private:
  int32_t iX;
  int32_t iY;
  uint32_t uTextSize;
  uint32_t uBackTransparency;
  uint32_t eTextColor;
  uint32_t eBackColor;
  char szOsd[FieldDescriptor::kTextCapacity];
};
