// AVIOutput.cpp - header, 512-aligned data chunks, and "idx1" from the temporary file.
#include "kvapi/kviofilters/AVIIO/AVIOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvapi/kviofilters/AVIIO/AVIFileInfo.h"
#include "kvapi/kviofilters/AVIIO/AVIHeaderBuilder.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"

namespace {

// Writes an AVI file in one forward pass and completes it on destruction. begin writes a
// provisional header, writeSample appends padded chunks and notes each one in a temporary file,
// and the destructor copies those notes behind the data as idx1 and writes the header again with
// the final counts. Both headers must come from the same descriptors, since the second has to
// cover the first exactly.
constexpr char kSource[] = "kvapi/kviofilters/AVIIO/AVIOutput";
// Bytes 8 to 11 of a video frame carry its size in 32-bit words.
constexpr uint32_t kSizeWordOffset = 8;
constexpr uint32_t kEntriesPerCopy = 512;

}  // namespace

AVIOutput::AVIOutput(JSocket* socket, const char* name) : FileOutput(socket), indexFile(std::tmpfile()) {
  if (indexFile == nullptr) {
    // errno is saved before the delete can change it. The destructor does not run when a
    // constructor throws, so the socket is released here.
    const uint32_t error = static_cast<uint32_t>(errno);
    delete file;
    file = nullptr;
    throw new JSysError(error, "tmpfile", kSource, __LINE__);
  }
  fileInfo = new AVIFileInfo(name);
}

AVIOutput::~AVIOutput() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  try {
    if (headerWritten) {
      // The index goes first because it is appended where the last chunk ended. If it fails, the
      // header is not rewritten and the provisional one stays.
      writeIndex();
      file->rewind();
      writeHeader(true);
    }
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  std::fclose(indexFile);
  delete file;
  file = nullptr;
}

AVIFileInfo& AVIOutput::info() const { return *static_cast<AVIFileInfo*>(fileInfo); }

int AVIOutput::addStream(StreamInfo* descriptor) {
  const uint32_t type = descriptor != nullptr ? descriptor->type : 0;
  if (type != kStreamTypeVideo && type != kStreamTypeAudio) {
    // The descriptor belongs to this object from the call on, also when it is rejected, and must
    // come from malloc.
    std::free(descriptor);
    throw new JTextError("AVI files can only contain audio or video", kSource, __LINE__);
  }
  const bool video = type == kStreamTypeVideo;
  const int number = video ? 1 : 2;
  StreamRecord& record = fileInfo->streams[number - 1];
  if (record.descriptor != nullptr) {
    std::free(descriptor);
    throw new JTextError(
        video ? "Only one video stream per AVI file is supported" : "Only one audio stream per AVI file is supported",
        kSource, __LINE__);
  }
  record.descriptor = descriptor;
  StreamInfo::frameDuration(descriptor, &record.durationNumerator, &record.durationDenominator);
  (video ? fileInfo->videoStream : fileInfo->audioStream) = number;
  return number;
}

void AVIOutput::begin(const FileAttributes* attributes) {
  writeHeader(false);
  // Set only after the write succeeded, so the destructor does not complete a file that has no
  // header.
  headerWritten = true;
  FileOutput::begin(attributes);
}

void AVIOutput::writeHeader(bool finished) {
  AviHeaderCounts counts;
  counts.videoFrames = fileInfo->streams[0].frameCount;
  counts.audioFrames = fileInfo->streams[1].frameCount;
  counts.moviDataSize = moviDataSize;
  counts.finished = finished;
  counts.indexEntries = indexEntries;
  const std::vector<uint8_t> header =
      buildAviHeader(fileInfo->streams[0].descriptor, fileInfo->streams[1].descriptor, counts);
  file->write(header.data(), static_cast<int32_t>(header.size()));
  // The header starts the file, so its length is the position of the first chunk, which
  // writeSample needs for its index positions.
  info().moviStart = header.size();
}

void AVIOutput::writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t, bool keyFrame,
                            uint64_t timestamp, uint32_t) {
  const uint32_t id = stream == 1 ? kVideoChunkId : stream == 2 ? kAudioChunkId : 0;
  const RiffChunkHeader chunk{id, size};
  file->write(&chunk, sizeof chunk);
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (stream == 1 && size >= kSizeWordOffset + 4) {
    // The size word is changed in a copy, as the caller's data is const. A frame of 1000 bytes
    // gets 250; one shorter than 12 bytes goes out unchanged.
    uint8_t head[kSizeWordOffset + 4];
    std::memcpy(head, bytes, sizeof head);
    const uint32_t words = size / 4;
    std::memcpy(head + kSizeWordOffset, &words, 4);
    file->write(head, sizeof head);
    file->write(bytes + sizeof head, static_cast<int32_t>(size - sizeof head));
  } else {
    file->write(bytes, static_cast<int32_t>(size));
  }
  uint32_t written = sizeof chunk + size;
  if (written % kAviBlock != 0) {
    // The 16 covers the heads of the data chunk and of the filler. A size of 1000 gives 512 - 504
    // = 8, in all 8 + 1000 + 8 + 8 = 1024. A size of 496 leaves room for the filler's head alone
    // and gets a further 512 zeros, the largest filler, so zeros must hold that many.
    const uint32_t junk = kAviBlock - (size + 16) % kAviBlock;
    const RiffChunkHeader filler{kJunkId, junk};
    file->write(&filler, sizeof filler);
    file->write(zeros, static_cast<int32_t>(junk));
    written += sizeof filler + junk;
  }
  // The movi size counts the chunk first, so that a failed index write leaves later offsets right.
  const uint32_t offset = moviDataSize;
  moviDataSize += written;
  fileInfo->dataSize = moviDataSize;
  // The added 4 is the length of the movi type, from which idx1 counts: the first chunk has offset
  // 4, and one after 1024 bytes has 1028.
  const AviIndexEntry entry{id, keyFrame && stream == 1 ? kAviKeyFrameFlag : 0, offset + 4, size};
  if (std::fwrite(&entry, sizeof entry, 1, indexFile) != 1)
    throw new JSysError(static_cast<uint32_t>(errno), "fwrite", kSource, __LINE__);
  // Counted only after the entry was written, because writeIndex expects to read back exactly this
  // many.
  ++indexEntries;
  addTimedIndexEntry(stream, mediaTime, keyFrame, info().moviStart + offset, timestamp);
}

void AVIOutput::writeIndex() {
  // A stdio stream must be repositioned between writing and reading.
  if (std::fflush(indexFile) != 0 || std::fseek(indexFile, 0, SEEK_SET) != 0)
    throw new JSysError(static_cast<uint32_t>(errno), "fseek", kSource, __LINE__);
  const RiffChunkHeader idx1{kIdx1Id, indexEntries * static_cast<uint32_t>(sizeof(AviIndexEntry))};
  file->write(&idx1, sizeof idx1);
  std::vector<AviIndexEntry> entries(kEntriesPerCopy);
  for (uint32_t done = 0; done < indexEntries;) {
    const size_t n =
        std::fread(entries.data(), sizeof(AviIndexEntry), std::min(kEntriesPerCopy, indexEntries - done), indexFile);
    // A short read only moves done on by what arrived, but a read of nothing would repeat forever.
    if (n == 0) throw new JSysError(static_cast<uint32_t>(errno), "fread", kSource, __LINE__);
    file->write(entries.data(), static_cast<int32_t>(n * sizeof(AviIndexEntry)));
    done += static_cast<uint32_t>(n);
  }
}
