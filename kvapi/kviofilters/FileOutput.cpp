// FileOutput.cpp - the state and default operations shared by every media file writer.
#include "kvapi/kviofilters/FileOutput.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/jrpc/JParams.h"

// Implements what media file writers share: registering streams, turning stream frames into
// samples and recording each written frame in the FileInfo. The open variants add their streams
// through the virtual addStream and then call the virtual begin, so a derived writer's versions
// run inside these sequences. begin uses fileInfo without a null check, so the pointer must be set
// before any of them is called. The index methods do the same and also keep the last media time.
FileOutput::FileOutput(JSocket* file) : file(file) {}

FileOutput::~FileOutput() {
  if (!fileInfo) return;
  // After a detach the FileInfo belongs to someone else and outlives the writer, so it is only
  // told that no more entries will come.
  if (infoDetached) {
    fileInfo->stopIndexing();
  } else {
    delete fileInfo;
  }
}

void FileOutput::begin(const FileAttributes* attributes) {
  const StreamRecord* video = fileInfo->stream(fileInfo->videoStream);
  if (video && video->descriptor && video->descriptor->type == kStreamTypeVideo &&
      video->descriptor->video.bmi.biCompression == kCodecKvv1)
    firstVideoIsKvv1 = true;
  // The mask has 32 bits, so streams above 32 are left out; a shift by 32 or more would be
  // undefined. Descriptors on streams 1 and 3 give binary 101, which is 5.
  for (int n = 1; n <= fileInfo->streamCount && n <= 32; ++n)
    if (fileInfo->stream(n)->descriptor) describedStreams |= uint32_t{1} << (n - 1);
  if (attributes) std::memcpy(&fileInfo->attributes, attributes, sizeof(FileAttributes));
}

void FileOutput::open(const StreamVideoPart* video, const StreamAudioPart* audio, const FileAttributes* attributes) {
  if (video) addStream(StreamInfo::fromVideoPart(video));
  if (audio) addStream(StreamInfo::fromAudioPart(audio));
  begin(attributes);
}

namespace {

void copyParams(FileOutput& output, int stream, JParams* params) {
  if (!params) return;
  // The result of addStream arrives here unchecked, so streamParams is also asked about 0, the
  // base's answer for a stream it did not add.
  if (JParams* target = output.streamParams(stream)) target->addAll(*params);
}

}  // namespace

void FileOutput::openVideo(const StreamVideoPart* video, JParams* params, const FileAttributes* attributes) {
  if (video) copyParams(*this, addStream(StreamInfo::fromVideoPart(video)), params);
  begin(attributes);
}

void FileOutput::openAudio(const StreamAudioPart* audio, JParams* params, const FileAttributes* attributes) {
  if (audio) copyParams(*this, addStream(StreamInfo::fromAudioPart(audio)), params);
  begin(attributes);
}

int FileOutput::addStream(StreamInfo* descriptor) {
  std::free(descriptor);
  return 0;
}

JParams* FileOutput::streamParams(int) { return nullptr; }

void FileOutput::writeChunk(int stream, const FrameHeader* frame, uint32_t mediaTime, uint32_t frameDuration,
                            bool keyFrame) {
  writeSample(stream, frame->getLength(), frame->payload(), mediaTime, frameDuration, keyFrame, frame->getTimestamp(),
              frame->number);
}

void FileOutput::addIndexEntry(int stream, uint32_t mediaTime, bool keyFrame, uint64_t position) {
  lastMediaTime = mediaTime;
  // The flag shares the word with the position, so positions must stay below 2^63: a key frame at
  // 0x1000 is stored as 0x8000000000001000.
  if (keyFrame) position |= StreamRecord::kKeyFrameBit;
  const StreamRecord* record = fileInfo->stream(stream);
  if (!record) return;
  fileInfo->addPositionEntry(stream, record->frameCount, position);
}

void FileOutput::addTimedIndexEntry(int stream, uint32_t mediaTime, bool keyFrame, uint64_t position,
                                    uint64_t timestamp) {
  StreamRecord* record = fileInfo->stream(stream);
  if (record && timestamp != 0) {
    // The lock covers only the two times and is released before addTimedEntry is called. The times
    // are set ahead of the entry, while frameCount still tells whether this is the stream's first
    // frame.
    JAutoLock guard(fileInfo->lock);
    record->lastTime = JTime(timestamp);
    if (record->frameCount == 0) record->firstTime = JTime(timestamp);
  }
  lastMediaTime = mediaTime;
  if (keyFrame) position |= StreamRecord::kKeyFrameBit;
  if (!record) return;
  fileInfo->addTimedEntry(stream, record->frameCount, position, timestamp);
}

FileInfo* FileOutput::detachFileInfo() {
  infoDetached = true;
  return fileInfo;
}
