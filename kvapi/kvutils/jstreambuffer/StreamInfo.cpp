// StreamInfo.cpp - building, measuring and comparing stream descriptors.
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TypeName.h"

// Builds stream descriptors as single heap blocks, measures them and decides whether one stream
// can replace another. A builder gets a zeroed block from allocate, fills or copies the part from
// offset 16 and sets the three kind words; for copied audio these come from the wave format tag,
// so the copy has to come first. maxFrameSize, frameDuration and checkCompatible look at type
// before they touch the union, because type tells which member is valid. A failed comparison
// leaves through reject, which logs both descriptors and then throws.
template <>
struct DeclaredAsStruct<StreamInfo> : std::true_type {};

namespace {

constexpr uint32_t kVideoMaxFrameSize = 131072;
constexpr uint32_t kMp3MaxFrameSize = 1984;
constexpr uint32_t kFrameHeaderSize = 32;
// 96000 bytes of samples plus the 32-byte frame header, used when an audio descriptor has no chunk
// set.
constexpr uint32_t kPcmDefaultMaxFrameSize = 96032;
// The offsets follow from the layout: four common 4-byte words end at 16, the 4-byte chunk puts
// the wave format at 20, and seven 4-byte video words put the bitmap header at 44.
constexpr uint32_t kPartOffset = 16;
constexpr uint32_t kWaveFormatOffset = 20;
constexpr uint32_t kBitmapHeaderOffset = 44;
constexpr int kExceptionLevel = 10;
constexpr int kErrorLevel = 11;

// A zeroed descriptor block of `infoSize` bytes (at least the struct), infoSize set.
StreamInfo* allocate(uint32_t infoSize) {
  // Rounding up to the struct size keeps every fixed field readable when infoSize is smaller. The
  // zero fill matters too: fromVideoInfo leaves scale and fromWaveFormat leaves cbSize at the 0
  // set here.
  void* block = std::calloc(std::max<size_t>(infoSize, sizeof(StreamInfo)), 1);
  if (block == nullptr) return nullptr;
  auto* info = static_cast<StreamInfo*>(block);
  info->infoSize = infoSize;
  return info;
}

uint8_t* bytesOf(StreamInfo* info) { return reinterpret_cast<uint8_t*>(info); }

// A descriptor of `infoSize` bytes whose part from offset 16 is the `length` bytes at `part`.
StreamInfo* fromPart(uint32_t infoSize, const void* part, uint32_t length) {
  StreamInfo* info = allocate(infoSize);
  // The caller must keep 16 + length within the block. Only infoSize is set in the common words so
  // far, so the caller still has to set the kind.
  if (info != nullptr) std::memcpy(bytesOf(info) + kPartOffset, part, length);
  return info;
}

void setKind(StreamInfo* info, uint32_t type, uint32_t subtype, uint32_t content) {
  info->type = type;
  info->subtype = subtype;
  info->content = content;
}

// Subtype and content of an audio descriptor follow the wave format tag.
void setAudioKind(StreamInfo* info) {
  switch (info->audio.wfx.wFormatTag) {
    case kWaveFormatPcm: setKind(info, kStreamTypeAudio, kStreamSubtypeRaw, kContentPcm); break;
    case kWaveFormatMp3: setKind(info, kStreamTypeAudio, kStreamSubtypeCompressed, kContentMp3); break;
    // Any other tag gets content 0. Such a stream is then measured by chunk and nBlockAlign like
    // PCM, and checkCompatible compares its wave format byte for byte.
    default: setKind(info, kStreamTypeAudio, kStreamSubtypeCompressed, 0); break;
  }
}

// The content is ADV601 whatever codec the bitmap header names, so checkCompatible does not
// compare coded size or codec bytes between descriptors built this way.
void setWaveletVideoKind(StreamInfo* info) {
  setKind(info, kStreamTypeVideo, kStreamSubtypeCompressed, kContentAdv601);
}

struct ScaleRule {
  int32_t heightLow, heightHigh, widthLow, widthHigh;
  int32_t scale;
  uint32_t fullWidth, fullHeight;
};

// The height ranges do not overlap, so at most one row can match and row order does not matter.
// Both ranges must hold: 352 x 240 gives scale 1 of 720 x 486, while 640 x 480 fits a height range
// but not its width range and matches nothing.
constexpr ScaleRule kBroadcastScales[] = {{566, 576, 690, 720, 0, 720, 576}, {278, 288, 345, 360, 1, 720, 576},
                                          {139, 144, 172, 180, 2, 720, 576}, {69, 72, 86, 90, 3, 720, 576},
                                          {34, 36, 43, 45, 4, 720, 576},     {480, 486, 704, 720, 0, 720, 486},
                                          {240, 243, 352, 360, 1, 720, 486}, {120, 122, 176, 180, 2, 720, 486},
                                          {60, 61, 88, 90, 3, 720, 486},     {30, 31, 44, 45, 4, 720, 486}};

// Logs the failed check as a caught error plus both descriptors, then throws it on.
[[noreturn]] void reject(const StreamInfo* current, const StreamInfo* other, const char* text) {
  JTextError* error = new JTextError(text, __FILE__, __LINE__);
  log(kExceptionLevel, text, __FILE__, __LINE__, "Exception CATCH", nullptr);
  // writeLog reads both descriptors including their extra bytes, so even a refused descriptor
  // needs lengths that agree with its block.
  std::string dump = "Current stream:\r\n";
  StreamInfo::writeLog(current, dump, "\r\n");
  dump += "\r\nOther stream:\r\n";
  StreamInfo::writeLog(other, dump, "\r\n");
  dump += "\r\n";
  log(kErrorLevel, dump.c_str(), __FILE__, __LINE__, typeNameOf<StreamInfo>().c_str(), nullptr);
  throw error;
}

bool sameVideoDetails(const StreamInfo* a, const StreamInfo* b) {
  const StreamBitmapHeader& x = a->video.bmi;
  const StreamBitmapHeader& y = b->video.bmi;
  // biSize is compared before memcmp runs, so the extra length taken from a also holds for b.
  // Frame rate, broadcast standard and scale are not part of the comparison.
  return x.biBitCount == y.biBitCount && x.biPlanes == y.biPlanes && x.biHeight == y.biHeight &&
         x.biWidth == y.biWidth && x.biSize == y.biSize &&
         std::memcmp(a->videoExtra(), b->videoExtra(), a->videoExtraLength()) == 0;
}

bool sameAudioDetails(const StreamInfo* a, const StreamInfo* b) {
  const uint32_t cbSize = a->audio.wfx.cbSize;
  // The compared range starts at chunk, so a different number of samples per chunk counts as a
  // difference even when the wave formats are equal.
  return cbSize == b->audio.wfx.cbSize &&
         std::memcmp(a->bytes() + kPartOffset, b->bytes() + kPartOffset, cbSize + 24) == 0;
}

}  // namespace

StreamInfo* StreamInfo::fromVideoInfo(int32_t width, int32_t height, uint32_t videoFormat, uint32_t framesPerSecond100,
                                      uint32_t fieldFlags) {
  StreamInfo* info = allocate(84);
  if (info == nullptr) return nullptr;
  setWaveletVideoKind(info);
  StreamVideoPart& v = info->video;
  // The picture is taken as full size: vidx and vidy equal the bitmap size, and scaleFromSize is
  // not consulted.
  v.vidx = static_cast<uint32_t>(width);
  v.vidy = static_cast<uint32_t>(height);
  v.videoFormat = videoFormat;
  // The rate arrives in hundredths, so 2997 over 100 means 29.97 frames per second.
  v.fpsNumerator = framesPerSecond100;
  v.fpsDenominator = 100;
  v.fieldFlags = fieldFlags;
  v.bmi.biSize = 40;
  v.bmi.biWidth = width;
  v.bmi.biHeight = height;
  v.bmi.biPlanes = 1;
  v.bmi.biBitCount = 16;
  v.bmi.biCompression = kCodecKvv1;
  return info;
}

StreamInfo* StreamInfo::makeVideo(const StreamBitmapHeader* bmi, int32_t extraLength) {
  // A negative extraLength needs a biSize of at least 40, or the unsigned subtraction wraps. An
  // explicit length should equal biSize - 40, because biSize is copied unchanged and readers
  // derive the extra length from it.
  const uint32_t extra = extraLength < 0 ? bmi->biSize - 40 : static_cast<uint32_t>(extraLength);
  StreamInfo* info = allocate(extra + 84);
  if (info == nullptr) return nullptr;
  setWaveletVideoKind(info);
  StreamVideoPart& v = info->video;
  v.scale = static_cast<uint32_t>(
      scaleFromSize(bmi->biWidth, bmi->biHeight, &v.vidx, &v.vidy, &v.videoFormat, &v.fpsNumerator, &v.fieldFlags));
  v.fpsDenominator = 100;
  // Copies the header and the extra bytes in one go, so they must be contiguous at bmi. With
  // biSize 44, extra is 4, infoSize is 88 and 44 bytes land at offset 44, filling the block
  // exactly.
  std::memcpy(bytesOf(info) + kBitmapHeaderOffset, bmi, extra + 40);
  return info;
}

StreamInfo* StreamInfo::fromVideoPart(const StreamVideoPart* part) {
  const uint32_t biSize = part->bmi.biSize;
  // The part holds 28 bytes before the bitmap header, so 16 + 28 + biSize gives the infoSize of
  // biSize + 44.
  StreamInfo* info = fromPart(biSize + 44, part, biSize + 28);
  if (info != nullptr) setWaveletVideoKind(info);
  return info;
}

StreamInfo* StreamInfo::fromWaveFormat(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels,
                                       uint32_t samplesPerChunk) {
  StreamInfo* info = allocate(84);
  if (info == nullptr) return nullptr;
  setKind(info, kStreamTypeAudio, kStreamSubtypeRaw, kContentPcm);
  info->audio.chunk = samplesPerChunk;
  StreamWaveFormat& w = info->audio.wfx;
  w.wFormatTag = kWaveFormatPcm;
  w.nChannels = static_cast<uint16_t>(channels);
  w.nSamplesPerSec = samplesPerSec;
  // Multiplying before dividing keeps sample sizes that are not whole bytes right: 12 bits x 2
  // channels / 8 is 3 bytes per block. For 16 bits, 2 channels and 8000 Hz this gives 32000 bytes
  // per second and a block of 4.
  w.nAvgBytesPerSec = bitsPerSample * samplesPerSec * channels / 8;
  w.nBlockAlign = static_cast<uint16_t>(bitsPerSample * channels / 8);
  w.wBitsPerSample = static_cast<uint16_t>(bitsPerSample);
  return info;
}

StreamInfo* StreamInfo::fromAudioPart(const StreamAudioPart* part) {
  const uint32_t cbSize = part->wfx.cbSize;
  StreamInfo* info = fromPart(cbSize + 84, part, cbSize + 24);
  if (info != nullptr) setAudioKind(info);
  return info;
}

StreamInfo* StreamInfo::makeAudio(const StreamWaveFormat* wfx, uint32_t samplesPerChunk, int32_t extraLength) {
  const uint32_t extra = extraLength < 0 ? wfx->cbSize : static_cast<uint32_t>(extraLength);
  StreamInfo* info = allocate(extra + 84);
  if (info == nullptr) return nullptr;
  // Reads the full 18-byte format for PCM too, so the source must include cbSize.
  std::memcpy(bytesOf(info) + kWaveFormatOffset, wfx, extra + 18);
  info->audio.chunk = samplesPerChunk;
  setAudioKind(info);
  StreamWaveFormat& w = info->audio.wfx;
  // frameDuration divides by this field for PCM, so a missing value is derived: block 4 at 44100
  // Hz gives 176400.
  if (w.wFormatTag == kWaveFormatPcm && w.nAvgBytesPerSec == 0) w.nAvgBytesPerSec = w.nBlockAlign * w.nSamplesPerSec;
  return info;
}

StreamInfo* StreamInfo::duplicate(const StreamInfo* info) {
  if (info == nullptr) return nullptr;
  StreamInfo* copy = allocate(info->infoSize);
  if (copy != nullptr) std::memcpy(copy, info, info->infoSize);
  return copy;
}

uint32_t StreamInfo::maxFrameSize(const StreamInfo* info) {
  if (info->type == kStreamTypeVideo) return kVideoMaxFrameSize;
  if (info->type != kStreamTypeAudio) return kFrameHeaderSize;
  if (info->content == kContentMp3) return kMp3MaxFrameSize;
  if (info->audio.chunk == 0) return kPcmDefaultMaxFrameSize;
  // A chunk of 1024 with nBlockAlign 4 needs 4096 + 32 = 4128 bytes.
  return info->audio.chunk * info->audio.wfx.nBlockAlign + kFrameHeaderSize;
}

void StreamInfo::frameDuration(const StreamInfo* info, uint32_t* numerator, uint32_t* denominator) {
  *numerator = 0;
  *denominator = 0;
  // With 5000 over 100 this yields 100000 / 5000, which is 20 ms.
  if (info->type == kStreamTypeVideo) {
    *numerator = 1000 * info->video.fpsDenominator;
    *denominator = info->video.fpsNumerator;
  } else if (info->type == kStreamTypeAudio) {
    const StreamWaveFormat& w = info->audio.wfx;
    // An MP3 frame holds 1152 samples, or 576 at the lower sampling rates, hence the factors times
    // 1000: 1152000 / 44100 is about 26.12 ms. The other branch turns the chunk into bytes and
    // divides by bytes per second; its 32-bit product needs chunk x nBlockAlign to be at most
    // 4294967.
    if (info->content == kContentMp3) {
      *numerator = w.nSamplesPerSec < 32000 ? 576000 : 1152000;
      *denominator = w.nSamplesPerSec;
    } else {
      *numerator = 1000 * info->audio.chunk * w.nBlockAlign;
      *denominator = w.nAvgBytesPerSec;
    }
  }
}

double StreamInfo::frameDurationMs(const StreamInfo* info) {
  uint32_t numerator, denominator;
  frameDuration(info, &numerator, &denominator);
  return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
}

int32_t StreamInfo::scaleFromSize(int32_t width, int32_t height, uint32_t* fullWidth, uint32_t* fullHeight,
                                  uint32_t* videoFormat, uint32_t* fpsNumerator, uint32_t* fieldFlags) {
  int32_t scale = -1;
  for (const ScaleRule& rule : kBroadcastScales) {
    if (height >= rule.heightLow && height <= rule.heightHigh && width >= rule.widthLow && width <= rule.widthHigh) {
      scale = rule.scale;
      *fullWidth = rule.fullWidth;
      *fullHeight = rule.fullHeight;
      break;
    }
  }
  if (scale < 0) {
    // Sizes outside the table get a scale from height alone, never 0, and the full picture is the
    // coded one doubled scale times: 160 x 120 gives scale 2 and 640 x 480. The shift is done in
    // 64 bits so that it cannot overflow int32_t.
    scale = height < 32 ? 4 : height < 64 ? 3 : height < 128 ? 2 : 1;
    *fullWidth = static_cast<uint32_t>(int64_t{width} << scale);
    *fullHeight = static_cast<uint32_t>(int64_t{height} << scale);
  }
  *fieldFlags = 0;
  // Standard and rate follow from the full picture. The rate is in hundredths, as makeVideo sets
  // the denominator to 100.
  if (*fullWidth == 720 && *fullHeight == 486) {
    *fpsNumerator = 5994;
    *videoFormat = kVideoFormatNtscM;
  } else if (*fullWidth == 720 && *fullHeight == 576) {
    *fpsNumerator = 5000;
    *videoFormat = kVideoFormatPalBghi;
  } else {
    *fieldFlags = 3;
    *fpsNumerator = 100;
    *videoFormat = 0;
  }
  return scale;
}

void StreamInfo::checkCompatible(const StreamInfo* other, bool typeOnly) const {
  // Type goes first because the union members read below are only comparable when both descriptors
  // have the same type.
  if (type != other->type) reject(this, other, "Incompatible stream: differing type");
  if (typeOnly) return;
  if (subtype != other->subtype) reject(this, other, "Incompatible stream: differing subtype");
  if (content != other->content) reject(this, other, "Incompatible stream: differing content");
  if (type == kStreamTypeVideo) {
    if (video.vidx != other->video.vidx || video.vidy != other->video.vidy)
      reject(this, other, "Incompatible stream: differing image size");
    if (video.bmi.biCompression != other->video.bmi.biCompression)
      reject(this, other, "Incompatible stream: differing compression algorithm");
    // These contents may differ in coded size and codec bytes: 720 x 576 and 360 x 288 pictures of
    // the same 720 x 576 source are compatible.
    if (content == kContentAdv601 || content == kContentDwt3d) return;
    if (!sameVideoDetails(this, other)) reject(this, other, "Incompatible stream: differing video info");
  } else if (type == kStreamTypeAudio) {
    // MP3 streams pass here even when sampling rate or channels differ.
    if (content == kContentMp3) return;
    if (!sameAudioDetails(this, other)) reject(this, other, "Incompatible stream: differing audio info");
  }
}
