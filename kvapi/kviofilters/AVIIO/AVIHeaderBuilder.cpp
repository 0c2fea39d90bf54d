// AVIHeaderBuilder.cpp - "RIFF" "AVI ", "hdrl" with its stream lists, "JUNK" and the "movi" list head.
#include "kvapi/kviofilters/AVIIO/AVIHeaderBuilder.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kviofilters/AVIIO/AVIFormat.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace {

// Builds the opening bytes of an AVI file in memory. buildAviHeader first collects avih and the
// strl lists in a buffer of their own, because the hdrl list head must state their length, and
// then assembles the RIFF head, that list, the JUNK filler and the movi list head. The RIFF size
// is patched in last, once the length is known.
constexpr uint32_t kMaxBytesPerSec = 4000000;
constexpr uint32_t kFlagsWithoutAudio = 0x10030;  // has index, must use index, trust chunk type
constexpr uint32_t kFlagsWithAudio = 0x10130;     // the same, interleaved
constexpr uint32_t kNoQuality = 0xFFFFFFFF;
constexpr uint32_t kBitmapHeaderOffset = 44;
constexpr uint32_t kWaveFormatOffset = 20;
constexpr uint32_t kWaveFormatSize = 18;

// Appends to a vector it only refers to, so the vector must outlive the sink. Numbers and records
// are copied in the host's byte order, which gives the file's little-endian form only on a
// little-endian host.
class ByteSink {
 public:
  explicit ByteSink(std::vector<uint8_t>& out) : out(out) {}
  void put(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + length);
  }
  void putU32(uint32_t value) { put(&value, 4); }
  void putChunkHeader(uint32_t id, uint32_t size) { putU32(id), putU32(size); }
  void putListHeader(uint32_t id, uint32_t size, uint32_t type) { putChunkHeader(id, size), putU32(type); }
  void putZeros(size_t count) { out.insert(out.end(), count, 0); }
  // A chunk of `length` bytes from `data`, its size field and its body rounded up to even.
  void putChunk(uint32_t id, const void* data, uint32_t length) {
    putChunkHeader(id, riffPadded(length));
    put(data, length);
    putZeros(riffPadded(length) - length);
  }

 private:
  std::vector<uint8_t>& out;
};

// The descriptor's bytes from `offset`, `length` of them, cut to what it holds.
uint32_t available(const StreamInfo* info, uint32_t offset, uint32_t length) {
  // The comparison keeps the unsigned subtraction from wrapping. With infoSize 60, offset 44 and
  // length 40, the result is 16.
  return info->infoSize > offset ? std::min(length, info->infoSize - offset) : 0;
}

AviMainHeader mainHeader(const StreamInfo* video, const StreamInfo* audio, const AviHeaderCounts& counts) {
  AviMainHeader h{};
  h.dwMicroSecPerFrame = 1000000;
  h.dwMaxBytesPerSec = kMaxBytesPerSec;
  h.dwFlags = kFlagsWithoutAudio;
  h.dwStreams = 1;
  if (video != nullptr) {
    const StreamVideoPart& v = video->video;
    // Rounded down: a rate of 30000/1001 gives 1001 * 1000000 / 30000 = 33366. The product needs
    // 64 bits from a denominator of 4295 on.
    h.dwMicroSecPerFrame =
        v.fpsNumerator == 0 ? 0 : static_cast<uint32_t>(uint64_t{v.fpsDenominator} * 1000000 / v.fpsNumerator);
    h.dwTotalFrames = counts.videoFrames;
    h.dwWidth = static_cast<uint32_t>(v.bmi.biWidth);
    h.dwHeight = static_cast<uint32_t>(v.bmi.biHeight);
    if (audio != nullptr) {
      h.dwFlags = kFlagsWithAudio;
      h.dwStreams = 2;
    }
  }
  return h;
}

AviStreamHeader videoStreamHeader(const StreamInfo* video, uint32_t frames) {
  const StreamVideoPart& v = video->video;
  AviStreamHeader h{};
  h.fccType = kVidsType;
  h.fccHandler = v.bmi.biCompression;
  h.dwScale = v.fpsDenominator;
  h.dwRate = v.fpsNumerator;
  h.dwLength = frames;
  h.dwQuality = kNoQuality;
  h.rcFrame[2] = static_cast<int16_t>(v.bmi.biWidth);
  h.rcFrame[3] = static_cast<int16_t>(v.bmi.biHeight);
  return h;
}

AviStreamHeader audioStreamHeader(const StreamInfo* audio, uint32_t frames) {
  const StreamAudioPart& a = audio->audio;
  AviStreamHeader h{};
  h.fccType = kAudsType;
  h.dwScale = a.wfx.nBlockAlign;
  h.dwRate = a.wfx.nAvgBytesPerSec;
  // The length is in blocks of nBlockAlign bytes, the unit in which dwRate / dwScale is a rate per
  // second. A chunk of 1600 and 10 frames give 16000.
  h.dwLength = a.chunk * frames;
  h.dwSuggestedBufferSize = a.chunk * a.wfx.nBlockAlign;
  h.dwQuality = kNoQuality;
  h.dwSampleSize = a.wfx.nBlockAlign;
  return h;
}

// One "strl" list: "strh" and "strf" with `formatLength` bytes of `format`.
void putStreamList(ByteSink& sink, const AviStreamHeader& header, const uint8_t* format, uint32_t formatLength) {
  // Counts the list type, two chunk heads and both bodies, but not the list's own first 8 bytes: a
  // 40-byte format gives 4 + 8 + 56 + 8 + 40 = 116.
  sink.putListHeader(kListId, 4 + 8 + sizeof header + 8 + riffPadded(formatLength), kStrlType);
  sink.putChunk(kStrhId, &header, sizeof header);
  sink.putChunk(kStrfId, format, formatLength);
}

}  // namespace

std::vector<uint8_t> buildAviHeader(const StreamInfo* video, const StreamInfo* audio, const AviHeaderCounts& counts) {
  std::vector<uint8_t> lists;
  ByteSink streams(lists);
  const AviMainHeader avih = mainHeader(video, audio, counts);
  streams.putChunk(kAvihId, &avih, sizeof avih);
  if (video != nullptr) {
    const uint32_t length = available(video, kBitmapHeaderOffset, video->video.bmi.biSize);
    putStreamList(streams, videoStreamHeader(video, counts.videoFrames), video->bytes() + kBitmapHeaderOffset, length);
  }
  if (audio != nullptr) {
    const uint32_t length = available(audio, kWaveFormatOffset, kWaveFormatSize + audio->audio.wfx.cbSize);
    putStreamList(streams, audioStreamHeader(audio, counts.audioFrames), audio->bytes() + kWaveFormatOffset, length);
  }

  std::vector<uint8_t> out;
  ByteSink sink(out);
  sink.putListHeader(kRiffId, 0, kAviFormType);
  sink.putListHeader(kListId, static_cast<uint32_t>(4 + lists.size()), kHdrlType);
  sink.put(lists.data(), lists.size());
  // The 20 bytes added are the JUNK head and the movi list head still to come. With 314 bytes so
  // far, 512 - 334 = 178 zeros make the header 314 + 8 + 178 + 12 = 512 bytes long. The outer
  // remainder turns a filler of 512 into 0.
  const uint32_t junkLength = (kAviBlock - (out.size() + 8 + 12) % kAviBlock) % kAviBlock;
  sink.putChunkHeader(kJunkId, junkLength);
  sink.putZeros(junkLength);
  sink.putListHeader(kListId, 4 + counts.moviDataSize, kMoviType);

  const uint32_t indexSize = !counts.finished ? 0 : 8 + 16 * counts.indexEntries;
  // The RIFF size leaves out its own first 8 bytes. A 512-byte header, 1024 data bytes and one
  // index entry give 504 + 1024 + 24 = 1552.
  const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8) + counts.moviDataSize + indexSize;
  std::memcpy(out.data() + 4, &riffSize, 4);
  return out;
}
