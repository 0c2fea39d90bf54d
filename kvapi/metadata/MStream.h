// MStream.h - writes a metadata item buffer and walks through one (item layout: MetadataFormat.h).
//
// A writer owns its buffer, which grows through the process allocator as items are added; its
// size is valid after finish(). A reader walks a buffer that somebody else keeps alive and never
// writes to it: nextItem() returns the type of the item at the cursor without consuming it, and a
// read...() call or skipItem() moves past it.
//
// The buffer comes from outside (a network stream's metadata), so nextItem() checks the item at
// the cursor against the bytes that remain: a header, a declared length, a polygon's points or an
// item's text up to its zero byte that does not fit ends the walk (nextItem() returns -1). It also
// rejects negative lengths and point counts. The read...() calls copy only an item that nextItem()
// accepted; on any other they copy nothing and end the walk.
//
// Thread safety: none; a stream belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "kvapi/metadata/MetadataFormat.h"

class MStream {
 public:
  // A writer with `capacity` bytes allocated.
  explicit MStream(int32_t capacity);
  // A reader over `length` bytes at `buffer`, which the caller keeps alive.
  MStream(const void* buffer, int32_t length);
  // A reader over the other stream's buffer from its start, with the other's size.
  MStream(const MStream& other);
  // Empty: no buffer.
  MStream();
  MStream& operator=(const MStream&) = delete;
  virtual ~MStream();

  // Releases an owned buffer and reads `length` bytes at `buffer` from their start.
  void attach(const void* buffer, int32_t length);
  // Releases an owned buffer and reads on where the other stream's cursor stands, with its size
  // and position, so that the walk stays inside the other's bytes.
  void attach(const MStream& other);
  // Releases an owned buffer and reads a private copy of `length` bytes. False (and an empty
  // stream) when the copy cannot be allocated.
  bool copyFrom(const void* bytes, int32_t length);
  // Releases an owned buffer; start and cursor become `pointer`, not owned, with no capacity: a
  // writer that adds an item afterwards moves the bytes to a buffer of its own.
  void setBuffer(void* pointer);

  void rewind();
  bool hasData() const { return m_cursor != nullptr && m_size > 0; }
  const uint8_t* data() const { return m_start; }
  int32_t size() const { return m_size; }
  int32_t position() const { return m_position; }
  int32_t capacity() const { return m_capacity; }
  // Sets the size to the bytes written and returns it.
  int32_t finish();

  // Writers. Each appends one item at the cursor and returns its total size, or -1 (nothing
  // written) when the buffer cannot grow. A selector outside 0..3 is stored as 0. The size is
  // set by finish().
  int32_t addPolygon(int32_t n, const MPoint* points, uint32_t colour, int32_t parameter2, int32_t transparency,
                     int32_t selector);
  int32_t addCoordText(const char* text, int32_t textSize, int32_t parameter2, int32_t parameter3, uint32_t textColour,
                       uint32_t backgroundColour, int32_t backgroundTransparency, int32_t x, int32_t y,
                       int32_t selector);
  int32_t addCoordText(const char* text, int32_t x, int32_t y, int32_t textSize, int32_t parameter2, int32_t parameter3,
                       uint32_t textColour, uint32_t backgroundColour, int32_t backgroundTransparency,
                       int32_t selector);
  int32_t addText(const char* text, int32_t integer, int32_t selector);
  // -2 and nothing written when bit 31 of `type` is clear; 0 when written; -1 when the buffer
  // cannot grow.
  int32_t addRaw(int32_t type, int32_t length, const void* bytes, int32_t selector);
  static bool isRawType(int32_t type) { return type < 0; }

  // The type of the item at the cursor after skipping unassigned types, or -1 at the end or when
  // the item does not fit in the remaining bytes.
  int32_t nextItem();

  // The current item, without moving (meaningful after nextItem() returned its type; 0 when no
  // header lies at the cursor).
  int32_t selector() const;
  int32_t itemLength() const;
  int32_t rawLength() const { return itemLength(); }
  int32_t pointCount() const;
  int32_t coordTextLength() const { return itemLength() - kMetaCoordTextFixedBytes; }
  int32_t textLength() const { return itemLength() - kMetaTextFixedBytes; }

  // Readers: each copies the current item into the caller's storage (the outputs that are not
  // null) and moves past it. REQUIRES: `points` holds pointCount() points, `text` holds
  // coordTextLength() or textLength() bytes, `bytes` holds rawLength() bytes.
  void readPolygon(MPoint* points, uint32_t* colour, int32_t* parameter2, int32_t* transparency, int32_t* selector);
  void readCoordText(char* text, int32_t* textSize, int32_t* parameter2, int32_t* parameter3, uint32_t* textColour,
                     uint32_t* backgroundColour, int32_t* backgroundTransparency, MPoint* position, int32_t* selector);
  // Returns the position after the item.
  int32_t readText(char* text, int32_t* integer, int32_t* selector);
  void readRaw(void* bytes, int32_t* selector);

  void skipItem();
  // Moves cursor and position by n bytes.
  void advance(int32_t n);

 private:
  void release();
  bool reserve(int32_t need);
  void putHeader(int32_t type, int32_t selector, int32_t length);
  void putInt(int32_t value);
  void putBytes(const void* bytes, int32_t length);
  int32_t fieldAt(int32_t offset) const;
  int32_t remaining() const { return m_size - m_position; }
  // True when a whole header lies between the cursor and the end.
  bool headerFits() const;
  // True when the item at the cursor fits in the remaining bytes as its type requires.
  bool currentItemFits() const;
  // Ends the walk: the position reaches the size.
  void endWalk();

  uint8_t* m_cursor = nullptr;
  uint8_t* m_start = nullptr;
  int32_t m_size = 0;
  int32_t m_position = 0;
  bool m_owned = false;
  int32_t m_capacity = 0;
};
