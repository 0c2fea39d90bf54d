// AVIFormat.h - the RIFF "AVI " records that the AVI reader and writer share.
//
// A RIFF file is a tree of chunks {FourCC id, u32 size, size bytes} and lists {"LIST", u32 size,
// FourCC type, size - 4 bytes of chunks}. Most writers follow a chunk of odd size with a pad
// byte; our writer puts the next movi chunk right after it. An AVI file holds "LIST" "hdrl" (the
// main header "avih" and one "strl" list per stream with "strh" and "strf"), "LIST" "movi" with
// the data chunks ("nndc"/"nndb" video, "nnwb" audio of stream nn, counted from 0), and "idx1"
// with one entry per data chunk. Every number is little-endian.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

inline constexpr uint32_t kRiffId = fourCC("RIFF");
inline constexpr uint32_t kListId = fourCC("LIST");
inline constexpr uint32_t kJunkId = fourCC("JUNK");
inline constexpr uint32_t kAviFormType = fourCC("AVI ");
inline constexpr uint32_t kHdrlType = fourCC("hdrl");
inline constexpr uint32_t kStrlType = fourCC("strl");
inline constexpr uint32_t kMoviType = fourCC("movi");
inline constexpr uint32_t kAvihId = fourCC("avih");
inline constexpr uint32_t kStrhId = fourCC("strh");
inline constexpr uint32_t kStrfId = fourCC("strf");
inline constexpr uint32_t kIdx1Id = fourCC("idx1");
inline constexpr uint32_t kVidsType = fourCC("vids");
inline constexpr uint32_t kAudsType = fourCC("auds");
inline constexpr uint32_t kVideoChunkId = fourCC("00db");
inline constexpr uint32_t kAudioChunkId = fourCC("01wb");

inline constexpr uint32_t kAviKeyFrameFlag = 0x10;       // AVIIF_KEYFRAME in "idx1"
inline constexpr uint32_t kAviStreamDisabled = 0x1;      // AVISF_DISABLED in "strh"
inline constexpr uint32_t kAviMaxHeaderList = 0x100000;  // largest "hdrl" accepted
inline constexpr uint32_t kAviMaxStreams = 16;
inline constexpr uint32_t kAviBlock = 512;  // data chunks start at multiples of this

struct RiffChunkHeader {
  uint32_t id;
  uint32_t size;
};

struct RiffListHeader {
  uint32_t id;  // "RIFF" or "LIST"
  uint32_t size;
  uint32_t type;
};

struct AviMainHeader {  // "avih"
  uint32_t dwMicroSecPerFrame;
  uint32_t dwMaxBytesPerSec;
  uint32_t dwPaddingGranularity;
  uint32_t dwFlags;
  uint32_t dwTotalFrames;
  uint32_t dwInitialFrames;
  uint32_t dwStreams;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint32_t dwReserved[4];
};

struct AviStreamHeader {  // "strh"
  uint32_t fccType;
  uint32_t fccHandler;
  uint32_t dwFlags;
  uint16_t wPriority;
  uint16_t wLanguage;
  uint32_t dwInitialFrames;
  uint32_t dwScale;
  uint32_t dwRate;
  uint32_t dwStart;
  uint32_t dwLength;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwQuality;
  uint32_t dwSampleSize;
  int16_t rcFrame[4];  // left, top, right, bottom
};

struct AviIndexEntry {  // one entry of "idx1"
  uint32_t ckid;
  uint32_t dwFlags;
  uint32_t dwChunkOffset;  // from the "movi" list type
  uint32_t dwChunkLength;
};

static_assert(sizeof(RiffChunkHeader) == 8 && sizeof(RiffListHeader) == 12);
static_assert(sizeof(AviMainHeader) == 56 && sizeof(AviStreamHeader) == 56 && sizeof(AviIndexEntry) == 16);

// The size a chunk of `size` bytes takes in the file with its pad byte, without its header.
constexpr uint32_t riffPadded(uint32_t size) { return size + (size & 1); }

// Whether `id` can be a chunk id: four letters, digits or spaces. A pad byte (zero) cannot
// begin one.
constexpr bool riffIdPlausible(uint32_t id) {
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = static_cast<char>(id >> shift & 0xFF);
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ')) return false;
  }
  return true;
}
