// MP3Format.h - the layout of the system's MP3 files: the trailer after the frame data and the
// ID3v1 tag.
//
// From the start of a file: D bytes of MPEG audio frames; optionally the parameter block (file
// parameters text NUL, stream parameters text NUL), "KV_TAG_2" and its u32 length; the time index
// (16 bytes per frame: u64 position with bit 63, u64 time in microseconds); the end record {u64 D,
// u32 0xFFFFFFFF, u32 0xFFFFFFFF}; "KV_TAG_1" and the u32 frame count; optionally a 128-byte ID3v1
// tag. Every number is little-endian.
#pragma once

#include <cstdint>

inline constexpr char kMp3IndexTag[8] = {'K', 'V', '_', 'T', 'A', 'G', '_', '1'};
inline constexpr char kMp3ParamsTag[8] = {'K', 'V', '_', 'T', 'A', 'G', '_', '2'};
// A tag and the u32 that follows it.
inline constexpr uint32_t kMp3TagRecordSize = 12;
inline constexpr uint32_t kMp3IndexEntrySize = 16;
inline constexpr uint32_t kMp3EndRecordSize = 16;
// The time index's fixed overhead: end record, tag and frame count.
inline constexpr uint32_t kMp3IndexTrailerOverhead = kMp3EndRecordSize + kMp3TagRecordSize;

// The kind value of a file written by this system: bytes FF E0 00 00.
inline constexpr uint32_t kMp3KindValue = 0x0000E0FF;
// Bytes read and buffered at a time.
inline constexpr uint32_t kMp3ReadBufferSize = 2048;

// The ID3v1 tag: "TAG", title (30), artist (30), album (30), year (4), comment (30), genre.
inline constexpr uint32_t kId3v1Size = 128;
inline constexpr uint32_t kId3v1TitleOffset = 3;
inline constexpr uint32_t kId3v1ArtistOffset = 33;
inline constexpr uint32_t kId3v1TextLength = 30;
inline constexpr uint32_t kId3v1GenreOffset = 127;
inline constexpr uint8_t kId3v1Genre = 43;

// Parameter names carried into the ID3v1 tag.
inline constexpr char kMp3SourceNameParam[] = "sourceName";
inline constexpr char kMp3AuthoringAppParam[] = "authoringApp";
