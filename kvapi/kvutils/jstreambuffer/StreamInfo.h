// StreamInfo.h - the stream descriptor: what a stream carries, as one little-endian block.
//
// The first four words are common: type, subtype, content and infoSize, the length of the whole
// block. A video descriptor continues at offset 16 with the full picture, the frame rate, field
// flags and scale, and a 40-byte bitmap header at offset 44 followed by biSize - 40 codec bytes
// (infoSize = 44 + biSize). An audio descriptor continues with samples per chunk and an 18-byte
// wave format at offset 20 followed by cbSize bytes (infoSize = 84 + cbSize; the bytes after the
// extra bytes are zero). The block is a wire format: it travels as the binary RPC parameter
// "StreamInfo" and is stored exactly as laid out here.
//
// A descriptor lives in a heap block from std::malloc of at least infoSize bytes (the builders and
// duplicate make at least sizeof(StreamInfo)); whoever owns it frees it with std::free. The
// builders return null when memory is short and do not check their input. Every function that
// reads a descriptor REQUIRES infoSize readable bytes whose biSize or cbSize agree with infoSize.
//
// Thread safety: a descriptor is a value used by one thread at a time; a stream guards its own
// (JStream.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little, "descriptors are read in place");

inline constexpr uint32_t kStreamTypeVideo = 1;
inline constexpr uint32_t kStreamTypeAudio = 2;
inline constexpr uint32_t kStreamTypeMetaData = 4;
inline constexpr uint32_t kStreamSubtypeRaw = 1;
inline constexpr uint32_t kStreamSubtypeCompressed = 3;
inline constexpr uint32_t kContentAdv601 = 6;
inline constexpr uint32_t kContentDwt3d = 7;
inline constexpr uint32_t kContentPcm = 1001;
inline constexpr uint32_t kContentMp3 = 1002;
inline constexpr uint32_t kWaveFormatPcm = 1;
inline constexpr uint32_t kWaveFormatMp3 = 85;
inline constexpr uint32_t kVideoFormatPalBghi = 4614;
inline constexpr uint32_t kVideoFormatNtscM = 8448;

constexpr uint32_t fourCC(const char (&code)[5]) {
  return uint32_t{uint8_t(code[0])} | uint32_t{uint8_t(code[1])} << 8 | uint32_t{uint8_t(code[2])} << 16 |
         uint32_t{uint8_t(code[3])} << 24;
}
inline constexpr uint32_t kCodecKvv1 = fourCC("KVV1");

struct StreamBitmapHeader {
  uint32_t biSize;  // 40 plus the codec bytes that follow
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;  // FourCC
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};

struct __attribute__((packed)) StreamWaveFormat {
  uint16_t wFormatTag;  // 1 PCM, 85 MP3
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;  // extra bytes that follow
};

// The extra bytes of an MP3 wave format.
struct __attribute__((packed)) StreamMp3Format {
  uint16_t wID;       // 0 unknown, 1 MPEG, 2 constant frame size
  uint32_t fdwFlags;  // 0 ISO padding, 1 padding on, 2 padding off
  uint16_t nBlockSize;
  uint16_t nFramesPerBlock;
  uint16_t nCodecDelay;
};

// Offset 16 of a video descriptor.
struct StreamVideoPart {
  uint32_t vidx;  // full picture of the source
  uint32_t vidy;
  uint32_t videoFormat;  // broadcast standard, 0 when none
  uint32_t fpsNumerator;
  uint32_t fpsDenominator;
  uint32_t fieldFlags;  // bits 0-3: 0 interlaced, bit 1 even, bit 0 odd; bits 4-7: 0 none, 1 Haar
  uint32_t scale;       // 0 FULL, 1 CIF, 2 QCIF, 3 QQCIF, 4 QQQCIF, 5 QQQQCIF
  StreamBitmapHeader bmi;
};

// Offset 16 of an audio descriptor.
struct __attribute__((packed)) StreamAudioPart {
  uint32_t chunk;  // sample frames per stream frame, 0 = not set
  StreamWaveFormat wfx;
  uint8_t extra[46];  // the first cbSize bytes; more may follow the struct
};

struct StreamInfo {
  static constexpr uint32_t kVideoExtraOffset = 84;
  static constexpr uint32_t kAudioExtraOffset = 38;

  // 84 bytes: type 1, subtype 3, content 6, fps denominator 100, scale 0, bitmap header of
  // biSize 40, width x height, 1 plane, 16 bits, "KVV1".
  static StreamInfo* fromVideoInfo(int32_t width, int32_t height, uint32_t videoFormat, uint32_t framesPerSecond100,
                                   uint32_t fieldFlags);
  // `bmi` followed by its extra bytes; `extraLength` below 0 means biSize - 40. The full picture,
  // standard, rate and field flags come from scaleFromSize (biWidth, biHeight).
  static StreamInfo* makeVideo(const StreamBitmapHeader* bmi, int32_t extraLength);
  // `part` as laid out from offset 16, biSize + 28 bytes.
  static StreamInfo* fromVideoPart(const StreamVideoPart* part);
  // 84 bytes of PCM: type 2, subtype 1, content 1001.
  static StreamInfo* fromWaveFormat(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels,
                                    uint32_t samplesPerChunk);
  // `part` as laid out from offset 16, cbSize + 24 bytes.
  static StreamInfo* fromAudioPart(const StreamAudioPart* part);
  // `wfx` followed by its extra bytes; `extraLength` below 0 means cbSize.
  static StreamInfo* makeAudio(const StreamWaveFormat* wfx, uint32_t samplesPerChunk, int32_t extraLength);

  // A heap copy of infoSize bytes; null for null.
  static StreamInfo* duplicate(const StreamInfo* info);
  // The chunk size, frame header included, that one frame needs: video 131072; MP3 1984; other
  // audio chunk x nBlockAlign + 32 (96032 when chunk is 0); other types 32.
  static uint32_t maxFrameSize(const StreamInfo* info);
  // One frame's duration in milliseconds as numerator / denominator: video 1000 x fps
  // denominator / fps numerator; MP3 576000 (below 32000 Hz) or 1152000 / nSamplesPerSec; other
  // audio 1000 x chunk x nBlockAlign / nAvgBytesPerSec; other types 0 / 0.
  static void frameDuration(const StreamInfo* info, uint32_t* numerator, uint32_t* denominator);
  // frameDuration as a double; 0.0 when its denominator is 0.
  static double frameDurationMs(const StreamInfo* info);
  // The scale index of a coded picture of width x height, and the full picture, standard, fps
  // numerator and field flags that go with it.
  static int32_t scaleFromSize(int32_t width, int32_t height, uint32_t* fullWidth, uint32_t* fullHeight,
                               uint32_t* videoFormat, uint32_t* fpsNumerator, uint32_t* fieldFlags);

  // Throws JTextError* "Incompatible stream: differing ..." when `other` cannot replace this
  // descriptor (with `typeOnly`, only the types are compared). Before it throws it logs the text
  // as "Exception CATCH" (level 10) and both descriptors' log forms at level 11.
  void checkCompatible(const StreamInfo* other, bool typeOnly) const;

  // The text forms (StreamInfoText.cpp), appended to `out`; every item is followed by `separator`.
  // Attribute form: Type="Video"<S>SubType=...; log form: type=Video<S>subtype=...
  static void writeAttributes(const StreamInfo* info, std::string& out, const char* separator);
  static void writeLog(const StreamInfo* info, std::string& out, const char* separator);

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  // The codec bytes after the bitmap header, biSize - 40 of them.
  const uint8_t* videoExtra() const { return bytes() + kVideoExtraOffset; }
  uint32_t videoExtraLength() const { return video.bmi.biSize > 40 ? video.bmi.biSize - 40 : 0; }
  // The cbSize bytes after the wave format.
  const uint8_t* audioExtra() const { return bytes() + kAudioExtraOffset; }

  uint32_t type;
  uint32_t subtype;
  uint32_t content;
  uint32_t infoSize;
  union {
    StreamVideoPart video;
    StreamAudioPart audio;
  };
};

static_assert(sizeof(StreamBitmapHeader) == 40 && sizeof(StreamWaveFormat) == 18 && sizeof(StreamMp3Format) == 12);
static_assert(offsetof(StreamInfo, video.bmi) == 44 && offsetof(StreamInfo, audio.wfx) == 20);
static_assert(sizeof(StreamInfo) == 84);
