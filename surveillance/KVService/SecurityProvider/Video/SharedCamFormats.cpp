// SharedCamFormats.cpp - kinds by name, video format rules and the standard video descriptor.
#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

namespace {

// Holds the stateless rules for camera kinds and video formats. Kind numbers and names are
// converted through two parallel tables, board input codes are translated to format codes, and
// buildVideoStreamInfo turns a format and a codec into a descriptor whose picture size and rate
// follow from the format family. None of it touches a camera instance, so no lock is involved.
// Both tables are indexed by kind, so their order has to follow kLocal to kSoft.
constexpr const char* kLowerNames[] = {"local", "network", "file", "soft"};
constexpr const char* kUpperNames[] = {"LOCAL", "NETWORK", "FILE", "SOFT"};

bool isNtscFamily(int32_t format) { return format == 8448 || format == 4353 || format == 8450 || format == 8451; }

bool isPalFamily(int32_t format) {
  return format == 4614 || format == 4615 || format == 4876 || format == 8712 || format == 8713 || format == 8714;
}

// Copies bytewise because the offset is a position in the allocation, not a member, so alignment
// does not matter. The allocation must reach at least four bytes past the offset.
void putWord(StreamInfo* info, size_t offset, uint32_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(info) + offset, &value, sizeof value);
}

}  // namespace

int32_t SharedCam::typeFromName(const char* text) {
  if (text == nullptr) return -1;
  for (int32_t kind = kLocal; kind <= kSoft; ++kind)
    if (sameTextIgnoringCase(text, kLowerNames[kind])) return kind;
  return -1;
}

const char* SharedCam::typeName(int32_t kind, bool lowerCase) {
  if (kind < kLocal || kind > kSoft) return "";
  return lowerCase ? kLowerNames[kind] : kUpperNames[kind];
}

int32_t SharedCam::linesOf(int32_t format) {
  // The 625-line bit is tested first and wins if both are set. 4614 is 0x1206 and gives 625; 8448
  // is 0x2100 and gives 525.
  if (format & 0x1000) return 625;
  if (format & 0x2000) return 525;
  return 0;
}

int32_t SharedCam::mapInputFormat(int32_t code) {
  int32_t format;
  // The low six bits choose the format, which leaves bit 64 to be tested on its own below. Code 73
  // is 64 + 9: the switch gives 8448, which is above 8191, so the result is 8453. Code 81 is 64 +
  // 17: it gives 4614 and so 4619.
  switch (code & 0x3F) {
    case 9: format = 8448; break;
    case 10: format = 4353; break;
    case 11: format = 8450; break;
    case 12: format = 8451; break;
    case 17: format = 4614; break;
    case 18: format = 4615; break;
    case 19: format = 8712; break;
    case 20: format = 8713; break;
    case 21: format = 8714; break;
    case 25: format = 4876; break;
    default: return code;
  }
  if (code & 64) return format > 8191 ? 8453 : 4619;
  return format;
}

StreamInfo* SharedCam::buildVideoStreamInfo(int32_t format, uint32_t fourcc, uint32_t temporalLevel) {
  const bool spatial = fourcc == kCodecKvv1;
  // Only the larger size has room for the word that putWord stores at offset 84, since 84 + 4 =
  // 88. The bitmap header size below grows by the same four bytes.
  const uint32_t size = spatial ? 84 : 88;
  // The zeros from calloc are what a format outside both families keeps as its size and rate.
  StreamInfo* info = static_cast<StreamInfo*>(std::calloc(1, size));
  if (info == nullptr) throw new JTextError("out of memory", __FILE__, __LINE__);
  info->type = kStreamTypeVideo;
  info->subtype = kStreamSubtypeCompressed;
  info->content = kContentAdv601;
  info->infoSize = size;
  StreamVideoPart& video = info->video;
  video.videoFormat = static_cast<uint32_t>(format);
  if (isNtscFamily(format)) {
    video.vidx = 720;
    video.vidy = 486;
    video.fpsNumerator = 5994;
    video.fpsDenominator = 100;
  } else if (isPalFamily(format)) {
    video.vidx = 720;
    video.vidy = 576;
    video.fpsNumerator = 5000;
    video.fpsDenominator = 100;
  }
  video.bmi.biSize = spatial ? 40 : 44;
  video.bmi.biWidth = static_cast<int32_t>(video.vidx);
  video.bmi.biHeight = static_cast<int32_t>(video.vidy);
  video.bmi.biPlanes = 1;
  video.bmi.biBitCount = 16;
  video.bmi.biCompression = fourcc;
  if (!spatial) putWord(info, 84, temporalLevel);
  return info;
}

// Zero and negative values become 1, and 200 becomes 128.
int32_t SharedCam::clampFrameSize(int32_t value) { return value < 1 ? 1 : value > 128 ? 128 : value; }
