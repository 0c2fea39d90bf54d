// AVIFileInfo.cpp - "hdrl" with its stream lists, the way to "movi", and "idx1".
#include "kvapi/kviofilters/AVIIO/AVIFileInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kvapi/kviofilters/AVIIO/AVIInput.h"
#include "kvapi/kviofilters/AVIIO/AVIStreamChunk.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

constexpr char kSource[] = "kvapi/kviofilters/AVIIO/AVIInput";
constexpr uint32_t kMinStreamHeader = 56;
constexpr uint32_t kMinBitmapHeader = 40;
// A 16-byte format ends just before cbSize; the full 18 bytes include it.
constexpr uint32_t kMinWaveFormat = 16;
constexpr uint32_t kWaveFormatSize = 18;
// "RIFF" size "AVI " "LIST" size "hdrl": the header list's contents start here.
constexpr uint64_t kHeaderListStart = 24;
// idx1 entries read per call.
constexpr uint32_t kIndexEntriesPerRead = 4096;

// Errors are thrown as pointers, which is why parseStreams catches JError* and not a reference.
[[noreturn]] void fail(const char* text, int line) { throw new JTextError(text, kSource, line); }

// Makes a single read call, so a short read counts as failure; a negative result turns into a huge
// unsigned value and fails as well.
bool readExactly(JFileSocket* file, void* buffer, uint32_t length) {
  return static_cast<uint32_t>(file->read(buffer, static_cast<int32_t>(length))) == length;
}

// A chunk header inside `list` at `offset`, or false when it does not fit before `end`.
bool chunkAt(const std::vector<uint8_t>& list, uint64_t offset, uint64_t end, RiffChunkHeader& chunk) {
  // Only the 8-byte header is checked here; whether the chunk's contents fit is left to the
  // caller. The 64-bit sum cannot wrap for offsets inside the list.
  if (offset + sizeof chunk > end) return false;
  std::memcpy(&chunk, list.data() + offset, sizeof chunk);
  return true;
}

// The descriptor of a video stream from its "strf" bytes; biSize is cut to the chunk.
StreamInfo* videoDescriptor(const uint8_t* format, uint32_t length, const AviStreamHeader& header) {
  StreamBitmapHeader bmi;
  std::memcpy(&bmi, format, sizeof bmi);
  // Needs a length of at least 40, which parseStreams checks before the call. In a 44-byte chunk a
  // biSize of 0 becomes 40, 44 stays, and 1000 becomes 44, so the copy never runs past the chunk.
  const uint32_t size = std::clamp(bmi.biSize, kMinBitmapHeader, length);
  std::vector<uint8_t> bytes(format, format + size);
  bmi.biSize = size;
  std::memcpy(bytes.data(), &bmi, sizeof bmi);
  StreamInfo* info = StreamInfo::makeVideo(reinterpret_cast<const StreamBitmapHeader*>(bytes.data()),
                                           static_cast<int32_t>(size - kMinBitmapHeader));
  if (info == nullptr) fail("Out of memory", __LINE__);
  // The stream header's rate replaces the one makeVideo chose: 30000 over 1001 means 29.97 frames
  // per second.
  info->video.fpsNumerator = header.dwRate;
  info->video.fpsDenominator = header.dwScale;
  return info;
}

// The descriptor of an audio stream from its "strf" bytes; cbSize is cut to the chunk.
StreamInfo* audioDescriptor(const uint8_t* format, uint32_t length, const AviStreamHeader& header) {
  // The buffer has at least 18 zeroed bytes, so a 16-byte format can be viewed as a whole
  // StreamWaveFormat. A length of 30 gives 12 extra bytes, and a stated cbSize of 50 is then cut
  // to 12.
  const uint32_t extra = length > kWaveFormatSize ? length - kWaveFormatSize : 0;
  std::vector<uint8_t> bytes(kWaveFormatSize + extra, 0);
  std::memcpy(bytes.data(), format, length);
  auto* wfx = reinterpret_cast<StreamWaveFormat*>(bytes.data());
  wfx->cbSize = length < kWaveFormatSize ? 0 : static_cast<uint16_t>(std::min<uint32_t>(wfx->cbSize, extra));
  // Samples per chunk: 4096 bytes at 4 bytes per sample give 1024. A sample size of 0 would divide
  // by zero, so the chunk stays 0, meaning unknown; fillIndex may still find it from the index.
  const uint32_t chunk = header.dwSampleSize == 0 ? 0 : header.dwSuggestedBufferSize / header.dwSampleSize;
  StreamInfo* info = StreamInfo::makeAudio(wfx, chunk, static_cast<int32_t>(extra));
  if (info == nullptr) fail("Out of memory", __LINE__);
  return info;
}

}  // namespace

AVIFileInfo::AVIFileInfo(const char* name) : FileInfo(name, true) {
  kind = kKindRiff;
  setStreamCount(2);
  streams[0].indexKind = StreamRecord::kIndexTimed;
  streams[1].indexKind = StreamRecord::kIndexTimed;
}

// The order matters: readHeaderList loads the bytes that parseStreams decodes and whose size tells
// findMovi where to start; findMovi sets moviStart and dataSize, which choose and feed the
// branches below. Afterwards the file stands at the first chunk of "movi".
AVIFileInfo::AVIFileInfo(JFileSocket* file, uint32_t kindValue, const char* name, bool headersOnly)
    : FileInfo(name, false) {
  kind = kKindRiff;
  readHeaderList(file, kindValue);
  parseStreams();
  findMovi(file);
  if (headersOnly) {
    dropUnsizedAudio();
  } else if (dataSize == 0) {
    uint64_t fileSize = 0;
    file->getFileInfo(nullptr, &fileSize, nullptr, nullptr, nullptr);
    // A "movi" list without a usable size is taken to reach the end of the file: with 10000 bytes
    // and moviStart 2060 the data size is 7940. There is then no place to look for "idx1", so the
    // index is built while reading.
    dataSize = fileSize > moviStart ? fileSize - moviStart : 0;
    indexWhileReading = true;
    for (int i = 0; i < streamCount; ++i) {
      // Reading counts the frames; a length left in a stream header would block the appends.
      streams[i].frameCount = 0;
      streams[i].indexKind = StreamRecord::kIndexPosition;
    }
    dropUnsizedAudio();
  } else {
    readIndex(file);
  }
  // The header and index reads have moved the file position, so it is set back to the first data
  // chunk.
  file->seek64(static_cast<int64_t>(moviStart), 0);
}

void AVIFileInfo::readHeaderList(JFileSocket* file, uint32_t kindValue) {
  // With kKindRiff the caller has already consumed the four "RIFF" bytes: the preset id stands in
  // for them and only 8 bytes are read. Otherwise all 12 are read over the array.
  uint32_t riff[3] = {kRiffId, 0, 0};
  const bool riffRead = kindValue == kKindRiff;
  if (!readExactly(file, riffRead ? &riff[1] : riff, riffRead ? 8 : 12) || riff[0] != kRiffId ||
      riff[2] != kAviFormType)
    fail("Not an AVI file", __LINE__);
  RiffListHeader hdrl;
  if (!readExactly(file, &hdrl, sizeof hdrl) || hdrl.id != kListId || hdrl.type != kHdrlType || hdrl.size < 4)
    fail("Invalid AVI file : no header", __LINE__);
  if (hdrl.size > kAviMaxHeaderList) fail("Invalid AVI file : header too bug", __LINE__);
  try {
    // The list size counts the "hdrl" type code, which has been read already: a size of 300 leaves
    // 296 bytes. The check for at least 4 above keeps this from wrapping.
    headerList.resize(hdrl.size - 4);
  } catch (const std::bad_alloc&) {
    fail("Out of memory", __LINE__);
  }
  if (!headerList.empty() && !readExactly(file, headerList.data(), static_cast<uint32_t>(headerList.size())))
    fail("Invalid AVI file : no header", __LINE__);
}

void AVIFileInfo::parseStreams() {
  const uint64_t end = headerList.size();
  RiffChunkHeader chunk;
  if (!chunkAt(headerList, 0, end, chunk) || chunk.id != kAvihId || chunk.size < sizeof(AviMainHeader) ||
      sizeof chunk + uint64_t{chunk.size} > end)
    fail("Missing AVI compatibility header", __LINE__);
  struct Accepted {
    StreamInfo* descriptor;
    bool video;
    uint32_t frames;
  };
  // Descriptors stay here until all lists have parsed; only then do the stream records take them
  // over. If a later list fails, release frees them before the error goes on.
  std::vector<Accepted> accepted;
  auto release = [&accepted] {
    for (Accepted& a : accepted) std::free(a.descriptor);
  };
  try {
    uint64_t offset = sizeof chunk + riffPadded(chunk.size);
    RiffListHeader list;
    // Stops at the first list that is not "strl", at the end of the header list or at
    // kAviMaxStreams.
    while (accepted.size() < kAviMaxStreams && offset + sizeof list <= end) {
      std::memcpy(&list, headerList.data() + offset, sizeof list);
      if (list.id != kListId || list.type != kStrlType) break;
      // The size counts from behind the 8-byte chunk header: a list at 64 with size 116 ends at
      // 188, and its "strh" starts at 76. The end is clipped to the bytes loaded.
      const uint64_t listEnd = std::min<uint64_t>(offset + sizeof chunk + list.size, end);
      const uint64_t strhAt = offset + sizeof list;
      // Advanced before the checks so that the continue for skipped streams reaches the next list.
      // An odd size is followed by a pad byte.
      offset += sizeof chunk + uint64_t{riffPadded(list.size)};
      if (!chunkAt(headerList, strhAt, listEnd, chunk) || chunk.id != kStrhId || chunk.size < kMinStreamHeader ||
          strhAt + sizeof chunk + kMinStreamHeader > listEnd)
        fail("bad type for stream header", __LINE__);
      AviStreamHeader header;
      std::memcpy(&header, headerList.data() + strhAt + sizeof chunk, sizeof header);
      const bool enabled = (header.dwFlags & kAviStreamDisabled) == 0;
      const bool video = header.fccType == kVidsType;
      if (!enabled || (!video && header.fccType != kAudsType)) continue;
      const uint64_t strfAt = strhAt + sizeof chunk + riffPadded(chunk.size);
      const uint32_t minimum = video ? kMinBitmapHeader : kMinWaveFormat;
      if (!chunkAt(headerList, strfAt, listEnd, chunk) || chunk.id != kStrfId || chunk.size < minimum ||
          strfAt + sizeof chunk + chunk.size > listEnd)
        fail(video ? "Missing stream format" : "Missing audio stream format", __LINE__);
      const uint8_t* format = headerList.data() + strfAt + sizeof chunk;
      if (video) {
        videoHeader = header;
        // dwLength is a provisional frame count: fillIndex replaces it when "idx1" has entries for
        // the stream, and the constructor zeroes it when the index is built while reading.
        accepted.push_back({videoDescriptor(format, chunk.size, header), true, header.dwLength});
      } else {
        audioHeader = header;
        accepted.push_back({audioDescriptor(format, chunk.size, header), false, 0});
      }
    }
  } catch (JError*) {
    release();
    throw;
  }
  setStreamCount(static_cast<int>(accepted.size()));
  for (size_t i = 0; i < accepted.size(); ++i) {
    StreamRecord& record = streams[i];
    record.descriptor = accepted[i].descriptor;
    record.frameCount = accepted[i].frames;
    StreamInfo::frameDuration(record.descriptor, &record.durationNumerator, &record.durationDenominator);
    // Stream numbers count from 1 and 0 means none; the first stream of each kind wins. Audio,
    // video, audio gives audioStream 1 and videoStream 2.
    int32_t& number = accepted[i].video ? videoStream : audioStream;
    if (number == 0) number = static_cast<int32_t>(i + 1);
  }
}

void AVIFileInfo::findMovi(JFileSocket* file) {
  // First byte behind "hdrl", with a pad byte for an odd size: 297 bytes of contents give 24 + 297
  // + 1 = 322.
  uint64_t position = kHeaderListStart + headerList.size() + (headerList.size() & 1);
  for (;;) {
    RiffListHeader list;
    file->seek64(static_cast<int64_t>(position), 0);
    if (!readExactly(file, &list, sizeof list)) fail("Invalid AVI file : no movi", __LINE__);
    if (list.id == kListId && list.type == kMoviType) {
      moviStart = position + sizeof list;
      // The size includes the "movi" type code, so 1004 means 1000 bytes of chunks. A size of 4 or
      // less, such as a 0 never filled in, gives 0 and makes the constructor measure the file
      // instead.
      dataSize = list.size >= 5 ? list.size - 4 : 0;
      return;
    }
    // Counted from the chunk header, though 12 bytes were read, because a chunk that is no list
    // has contents where the type would be. Each step moves at least 8 bytes, so the search ends
    // at "movi" or at a failed read.
    position += sizeof(RiffChunkHeader) + uint64_t{riffPadded(list.size)};
  }
}

void AVIFileInfo::readIndex(JFileSocket* file) {
  uint64_t fileSize = 0;
  JTime created;
  file->getFileInfo(nullptr, &fileSize, &created, nullptr, nullptr);
  uint64_t position = moviStart + dataSize;
  RiffChunkHeader chunk;
  for (;;) {
    // A file without "idx1" is no error: the streams simply stay without an index.
    if (position + sizeof chunk > fileSize) return;
    file->seek64(static_cast<int64_t>(position), 0);
    if (!readExactly(file, &chunk, sizeof chunk)) return;
    if (chunk.id == kIdx1Id) break;
    position += sizeof chunk + uint64_t{riffPadded(chunk.size)};
  }
  const uint64_t available = fileSize - position - sizeof chunk;
  // A chunk size beyond the end of the file is cut to what is there: 1600 stated bytes with 1000
  // left give 62 whole 16-byte entries.
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(chunk.size, available) / sizeof(AviIndexEntry));
  std::vector<AviIndexEntry> entries(count);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(kIndexEntriesPerRead, count - done);
    if (!readExactly(file, entries.data() + done, n * static_cast<uint32_t>(sizeof(AviIndexEntry)))) {
      // Drops the whole block that failed and keeps the earlier ones: if the second read fails,
      // 4096 entries remain.
      entries.resize(done);
      break;
    }
    done += n;
  }
  fillIndex(entries);
  for (int i = 0; i < streamCount; ++i) {
    StreamRecord& record = streams[i];
    if (record.index == nullptr || record.frameCount == 0) continue;
    record.firstTime = created;
    // The index holds no times, so they are reckoned from the file's creation time: 101 frames end
    // 100 frame durations later. The test for 0 frames above keeps frameCount - 1 from wrapping.
    record.lastTime = JTime(created.value + uint64_t{record.frameCount - 1} * record.frameDurationMicroseconds());
  }
}

// Two passes: the first counts the entries per stream so that each index is allocated at its exact
// size, the second fills it in file order. Both must skip the same entries, or the second would
// write past the end of an index.
void AVIFileInfo::fillIndex(const std::vector<AviIndexEntry>& entries) {
  std::vector<uint32_t> counts(streamCount, 0);
  for (const AviIndexEntry& e : entries) {
    const AviChunkKind k = aviChunkKind(e.ckid);
    if (k.stream >= 1 && k.stream <= streamCount) ++counts[k.stream - 1];
  }
  std::vector<uint32_t> filled(streamCount, 0);
  for (int i = 0; i < streamCount; ++i) {
    // A stream without entries keeps its null index and the frame count from its header.
    if (counts[i] == 0) continue;
    StreamRecord& record = streams[i];
    record.index = std::malloc(sizeof(uint64_t) * counts[i]);
    if (record.index == nullptr) fail("Out of memory", __LINE__);
    record.indexKind = StreamRecord::kIndexPosition;
    record.frameCount = counts[i];
  }
  for (const AviIndexEntry& e : entries) {
    const AviChunkKind k = aviChunkKind(e.ckid);
    if (k.stream < 1 || k.stream > streamCount) continue;
    StreamRecord& record = streams[k.stream - 1];
    // Offsets are taken from the "movi" type code, 4 bytes before moviStart: with moviStart 2060
    // an offset of 4 gives position 2060, the first chunk.
    uint64_t position = moviStart - 4 + e.dwChunkOffset;
    if (k.video) {
      // The flag shares the 64-bit word with the position, so whoever reads an entry has to mask
      // it off before seeking.
      if (e.dwFlags & kAviKeyFrameFlag) position |= StreamRecord::kKeyFrameBit;
    } else if (StreamInfo* d = record.descriptor;
               d != nullptr && d->type == kStreamTypeAudio && d->audio.wfx.nBlockAlign != 0 &&
               uint64_t{d->audio.wfx.nBlockAlign} * d->audio.chunk < e.dwChunkLength) {
      // The chunk grows to the longest one in the index: at a block align of 4, a 4096-byte entry
      // raises a chunk of 0 to 1024 samples.
      d->audio.chunk = e.dwChunkLength / d->audio.wfx.nBlockAlign;
    }
    record.positions()[filled[k.stream - 1]++] = position;
  }
}

void AVIFileInfo::dropUnsizedAudio() {
  const StreamRecord* audio = stream(audioStream);
  // Only the number is cleared; the stream record and its descriptor stay in place.
  if (audio != nullptr && audio->descriptor->audio.chunk == 0) audioStream = 0;
}

FileInput* AVIFileInfo::openInput() {
  JFileSocket* socket = new JFileSocket(fileName(), 0, true);
  // Counted after the socket is opened, so that an error thrown while opening leaves the reader
  // count unchanged.
  addReader();
  return new AVIInput(socket, this);
}

const StreamBitmapHeader* AVIFileInfo::videoSize(uint32_t* width, uint32_t* height) {
  // Without a loaded header list, as after the constructor that takes only a name, the base class
  // answers.
  if (headerList.size() < 8 + sizeof(AviMainHeader)) return FileInfo::videoSize(width, height);
  const StreamRecord* video = stream(videoStream);
  if (video == nullptr || video->descriptor == nullptr) return nullptr;
  AviMainHeader avih;
  // Skips the 8-byte "avih" chunk header. Width and height come from the main header, while the
  // returned bitmap header belongs to the stream's descriptor and lives only as long as that does.
  // Either output pointer may be null.
  std::memcpy(&avih, headerList.data() + 8, sizeof avih);
  if (width) *width = avih.dwWidth;
  if (height) *height = avih.dwHeight;
  return &video->descriptor->video.bmi;
}
