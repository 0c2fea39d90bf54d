// ASFStreamFormats.cpp - stream descriptors to and from ASF type-specific data.
#include "kvapi/kviofilters/ASFIO/ASFStreamFormats.h"

#include <cstring>

#include "kvapi/kviofilters/ASFIO/ASFByteReader.h"
#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kvutils/core/doubleToFraction.h"

namespace {

// The parts add up as two 16-byte GUIDs (32), three doubles (56), ten zeros (66), four 16-bit
// sizes (74), bit count (76), header size field (78), a zero word (80), two bytes (82) and the
// scale (86). The decoder reads 66, 68, 76 and 81 as literal offsets, so writer and reader have to
// change together.
constexpr size_t kVideoFixedPart = 86;
// Ends right after the field byte at offset 81, the last fixed field the decoder uses; the scale
// behind it may be absent in the old layout.
constexpr size_t kVideoAccepted = 82;
// Two GUIDs (32), five 32-bit values (52) and four 16-bit values (60).
constexpr size_t kAudioFixedPart = 60;
constexpr size_t kBitmapHeaderSize = sizeof(StreamBitmapHeader);
constexpr size_t kWaveFormatSize = sizeof(StreamWaveFormat);
constexpr uint16_t kOldLayoutMark = 4;
constexpr double kLargestFrameRate = 100000;

// Little-endian and without a bounds check: the caller must have checked the size first. The
// highest offset used is 76, which kVideoAccepted covers.
uint16_t u16At(const std::vector<uint8_t>& data, size_t offset) {
  return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
}

}  // namespace

// The last call copies biSize bytes starting at the bitmap header, so the descriptor must hold its
// codec bytes directly behind it. With a biSize of 44 the size field holds 52 and the result is 86
// + 44 = 130 bytes long.
std::vector<uint8_t> asfVideoTypeData(const StreamInfo* descriptor, double framesPerSecond) {
  const StreamVideoPart& v = descriptor->video;
  const uint32_t biSize = v.bmi.biSize;
  std::vector<uint8_t> data;
  ASFByteWriter out(data);
  out.guid(kAsfWaveletCodec);
  out.guid(kAsfVideoMedia);
  for (int i = 0; i < 3; ++i) out.f64(framesPerSecond);
  out.zeros(10);
  for (int i = 0; i < 2; ++i) {
    out.u16(static_cast<uint16_t>(v.vidx));
    out.u16(static_cast<uint16_t>(v.vidy));
  }
  out.u16(v.bmi.biBitCount);
  out.u16(static_cast<uint16_t>(biSize + 8));
  out.u16(0);
  out.u8(static_cast<uint8_t>(v.videoFormat));
  out.u8(static_cast<uint8_t>(v.fieldFlags));
  out.u32(v.scale);
  out.bytes(&v.bmi, biSize);
  return data;
}

std::vector<uint8_t> asfAudioTypeData(const StreamInfo* descriptor) {
  const StreamAudioPart& a = descriptor->audio;
  // Bytes in one chunk of samples: a block align of 4 and a chunk of 1024 give 4096.
  const uint32_t chunkBytes = uint32_t{a.wfx.nBlockAlign} * a.chunk;
  std::vector<uint8_t> data;
  ASFByteWriter out(data);
  out.guid(kAsfPcmCodec);
  out.guid(kAsfAudioMedia);
  out.u32(a.wfx.wBitsPerSample);
  out.u32(a.wfx.nSamplesPerSec);
  out.u32(chunkBytes);
  out.u32(chunkBytes);
  out.u32(a.chunk);
  out.u16(0);
  out.u16(a.wfx.nChannels);
  out.u16(0);
  out.u16(static_cast<uint16_t>(kWaveFormatSize + a.wfx.cbSize));
  out.bytes(&a.wfx, kWaveFormatSize + a.wfx.cbSize);
  return data;
}

StreamInfo* asfVideoDescriptor(const std::vector<uint8_t>& typeData) {
  if (typeData.size() < kVideoAccepted) return nullptr;
  ASFByteReader in(typeData.data(), typeData.size());
  if (!asfGuidEquals(in.guid(), kAsfWaveletCodec)) return nullptr;
  // Read only to move on to the rate at offset 32; its value is not compared.
  in.guid();
  const double framesPerSecond = in.f64();
  const uint16_t width = u16At(typeData, 66);
  const uint16_t height = u16At(typeData, 68);
  const uint16_t headerField = u16At(typeData, 76);
  const uint8_t fieldFlags = typeData[81];

  // Both branches leave a bitmap header followed by its codec bytes here, so the code after them
  // does not depend on the layout.
  std::vector<uint8_t> header;
  if (headerField == kOldLayoutMark) {
    StreamBitmapHeader bmi{};
    bmi.biSize = kBitmapHeaderSize;
    bmi.biWidth = width;
    bmi.biHeight = height;
    bmi.biPlanes = 1;
    bmi.biBitCount = 16;
    bmi.biCompression = kCodecKvv1;
    header.assign(reinterpret_cast<const uint8_t*>(&bmi), reinterpret_cast<const uint8_t*>(&bmi) + sizeof bmi);
  } else {
    // headerField is the bitmap header size + 8: the header and its codec bytes must be there.
    if (headerField < kBitmapHeaderSize + 8 || kVideoFixedPart + headerField - 8 > typeData.size()) return nullptr;
    header.assign(typeData.begin() + kVideoFixedPart, typeData.begin() + kVideoFixedPart + headerField - 8);
    // The copied header carries its own biSize, which may disagree with headerField; it is
    // overwritten with the number of bytes really present.
    const uint32_t biSize = static_cast<uint32_t>(header.size());
    std::memcpy(header.data(), &biSize, sizeof biSize);
  }
  const auto* bmi = reinterpret_cast<const StreamBitmapHeader*>(header.data());
  // makeVideo takes the full picture, standard and scale from the coded size of the header.
  StreamInfo* info = StreamInfo::makeVideo(bmi, static_cast<int32_t>(header.size() - kBitmapHeaderSize));
  if (info == nullptr) return nullptr;
  // A numerator of 0 marks "no usable rate" and skips the assignment below. A NaN rate also ends
  // up here, since it fails both comparisons.
  int32_t numerator = 0;
  int32_t denominator = 1;
  // A garbage rate keeps the standard's rate rather than overflow the fraction.
  if (framesPerSecond > 0 && framesPerSecond < kLargestFrameRate)
    doubleToFraction(framesPerSecond, &numerator, &denominator);
  if (numerator > 0 && denominator > 0) {
    info->video.fpsNumerator = static_cast<uint32_t>(numerator);
    info->video.fpsDenominator = static_cast<uint32_t>(denominator);
  }
  info->video.fieldFlags = fieldFlags;
  return info;
}

StreamInfo* asfAudioDescriptor(const std::vector<uint8_t>& typeData) {
  if (typeData.size() < kAudioFixedPart) return nullptr;
  ASFByteReader in(typeData.data(), typeData.size());
  // The || runs left to right, so the first guid() call gets the codec and the second the media
  // type.
  if (!asfGuidEquals(in.guid(), kAsfPcmCodec) || !asfGuidEquals(in.guid(), kAsfAudioMedia)) return nullptr;
  const uint32_t bits = in.u32();
  const uint32_t rate = in.u32();
  in.u32();
  in.u32();
  const uint32_t chunk = in.u32();
  in.u16();
  const uint16_t channels = in.u16();
  in.u16();
  const uint16_t formatSize = in.u16();

  std::vector<uint8_t> format;
  // No stored wave format: a plain PCM one is built from the fixed fields. Two channels of 16 bits
  // at 48000 Hz give a block align of 4 and 192000 bytes per second.
  if (formatSize == 0) {
    StreamWaveFormat wfx{};
    wfx.wFormatTag = kWaveFormatPcm;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = static_cast<uint16_t>(bits);
    wfx.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    wfx.nAvgBytesPerSec = wfx.nBlockAlign * rate;
    format.assign(reinterpret_cast<const uint8_t*>(&wfx), reinterpret_cast<const uint8_t*>(&wfx) + sizeof wfx);
  } else {
    if (formatSize < kWaveFormatSize || kAudioFixedPart + formatSize > typeData.size()) return nullptr;
    format.assign(typeData.begin() + kAudioFixedPart, typeData.begin() + kAudioFixedPart + formatSize);
    // cbSize is made to match the bytes copied, whatever the stored format says, and so agrees
    // with the extra size passed to makeAudio.
    const uint16_t extra = static_cast<uint16_t>(formatSize - kWaveFormatSize);
    std::memcpy(format.data() + offsetof(StreamWaveFormat, cbSize), &extra, sizeof extra);
  }
  const auto* wfx = reinterpret_cast<const StreamWaveFormat*>(format.data());
  return StreamInfo::makeAudio(wfx, chunk, static_cast<int32_t>(format.size() - kWaveFormatSize));
}
