// MP3Output.cpp - frames, then parameters, time index and ID3v1 tag at the end.
#include "kvapi/kviofilters/MP3/MP3Output.h"

#include <cstdlib>
#include <string>

#include "kvapi/kviofilters/MP3/MP3FileInfo.h"
#include "kvapi/kviofilters/MP3/MP3Format.h"
#include "kvapi/kviofilters/MP3/MP3Id3v1Tag.h"
#include "kvapi/kviofilters/MP3/MP3IndexTrailer.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"

namespace {

// Appends frames to the socket as they arrive and collects what the end of the file needs:
// writeSample grows the data size and the index, and the destructor has writeTrailer put them
// after the last frame. Nothing already written is revisited.
constexpr char kSource[] = "kvapi/kviofilters/MP3/MP3Output";

}  // namespace

MP3Output::MP3Output(JSocket* socket, const char* name) : FileOutput(socket) { fileInfo = new MP3FileInfo(name); }

MP3Output::~MP3Output() {
  // An exception leaving a destructor would end the program, so it is caught here and the socket
  // is still deleted.
  try {
    writeTrailer();
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  delete file;
  file = nullptr;
}

// Takes over `descriptor` in every case: it is freed on refusal and otherwise kept in the stream
// record, whose non-null descriptor marks the stream as taken.
int MP3Output::addStream(StreamInfo* descriptor) {
  if (descriptor == nullptr || descriptor->type != kStreamTypeAudio || descriptor->content != kContentMp3) {
    std::free(descriptor);
    throw new JTextError("MP3 files can only be used with MP3 encoded audio", kSource, __LINE__);
  }
  StreamRecord& record = fileInfo->streams[0];
  if (record.descriptor != nullptr) {
    std::free(descriptor);
    throw new JTextError("MP3 files can only contain one stream", kSource, __LINE__);
  }
  record.descriptor = descriptor;
  StreamInfo::frameDuration(descriptor, &record.durationNumerator, &record.durationDenominator);
  return 1;
}

JParams* MP3Output::streamParams(int stream) { return stream == 1 ? &fileInfo->streams[0].params : nullptr; }

void MP3Output::writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t, bool keyFrame,
                            uint64_t timestamp, uint32_t) {
  file->write(data, static_cast<int32_t>(size));
  // dataSize is still the offset of this frame's first byte: frames of 417 and 418 bytes are
  // indexed at 0 and 417, and dataSize ends at 835.
  addTimedIndexEntry(stream, mediaTime, keyFrame, fileInfo->dataSize, timestamp);
  fileInfo->dataSize += size;
}

void MP3Output::writeTrailer() {
  StreamRecord& record = fileInfo->streams[0];
  std::string fileText, streamText;
  fileInfo->params.toString(fileText, ',');
  record.params.toString(streamText, ',');
  if (!fileText.empty() || !streamText.empty()) {
    const std::string block = fileText + '\0' + streamText + '\0';
    file->write(block.data(), static_cast<int32_t>(block.size()));
    file->write(kMp3ParamsTag, sizeof kMp3ParamsTag);
    // Counts both texts and their two terminators but not the tag: "a=1" with an empty second text
    // gives 5.
    const uint32_t length = static_cast<uint32_t>(block.size());
    file->write(&length, 4);
  }
  const uint32_t count = record.index != nullptr ? record.frameCount : 0;
  writeMp3IndexTrailer(*file, record.index, count, fileInfo->dataSize);

  // Has to come last, since players look for an ID3v1 tag in the final 128 bytes of a file.
  std::string title, artist;
  const bool hasTitle = record.params.getStdString(kMp3SourceNameParam, title, false);
  const bool hasArtist = fileInfo->params.getStdString(kMp3AuthoringAppParam, artist, false);
  if (hasTitle || hasArtist) {
    const auto tag = buildId3v1Tag(hasTitle ? &title : nullptr, hasArtist ? &artist : nullptr);
    file->write(tag.data(), static_cast<int32_t>(tag.size()));
  }
}
