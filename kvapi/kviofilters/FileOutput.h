// FileOutput.h - the writer of every media file kind, and the factory that chooses it by the
// file name's extension.
//
// A writer owns its socket (a file socket, a direct-I/O socket or the fast file writer) and a
// FileInfo that it builds and fills while it writes. Its streams come from open, openVideo,
// openAudio or addStream, followed by begin, which each writer replaces with its own (calling
// FileOutput::begin first) to write or prepare its header. Frames come through writeChunk (a
// stream frame: 32-byte FrameHeader and payload) or writeSample. The concrete destructor
// finishes the file; the base destructor then deletes the FileInfo, or, after detachFileInfo,
// only stops its index collection. Stream numbers are 1-based; media times are milliseconds
// from the start of the recording, time stamps JTime microseconds.
//
// A concrete writer sets `fileInfo` in its constructor; it owns `file` and deletes it once the
// file is finished (the base never touches the socket).
//
// Thread safety: a writer is used by one thread at a time.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileAttributes.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

class FileInfo;
class JParams;
class JSocket;
struct FrameHeader;

class FileOutput {
 public:
  // Marks KVV1 video, the described streams, and copies `attributes` (may be null) into the
  // FileInfo.
  virtual void begin(const FileAttributes* attributes);
  // Adds a video stream when `video` is given, then an audio stream when `audio` is given (each
  // descriptor built from the part, StreamInfo::fromVideoPart / fromAudioPart), then begin.
  virtual void open(const StreamVideoPart* video, const StreamAudioPart* audio, const FileAttributes* attributes);
  // Adds a video stream when `video` is given and copies `params` (may be null) into its
  // streamParams list when it has one; then begin.
  virtual void openVideo(const StreamVideoPart* video, JParams* params, const FileAttributes* attributes);
  // The same for an audio stream.
  virtual void openAudio(const StreamAudioPart* audio, JParams* params, const FileAttributes* attributes);
  // Adds a stream and returns its number (1-based). Takes ownership of `descriptor` (a std::malloc
  // block) whatever the outcome; the base frees it and returns 0.
  virtual int addStream(StreamInfo* descriptor);
  // The parameter list of `stream`, null when none; the base has none.
  virtual JParams* streamParams(int stream);
  // writeSample of the frame's payload, with the header's length, time stamp (bit 63 cleared)
  // and second word (the frame's flags).
  virtual void writeChunk(int stream, const FrameHeader* frame, uint32_t mediaTime, uint32_t frameDuration,
                          bool keyFrame);
  // Writes one frame of `stream`.
  virtual void writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t frameDuration,
                           bool keyFrame, uint64_t timestamp, uint32_t flags) = 0;
  // Deletes the FileInfo unless it was detached; then only stops its index collection.
  virtual ~FileOutput();
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // Stores `mediaTime` as the last media time and appends `position` (bit 63 set for a key
  // frame) to the stream's position index as its next frame.
  void addIndexEntry(int stream, uint32_t mediaTime, bool keyFrame, uint64_t position);
  // The same into the timed index with `timestamp`; a time stamp other than 0 becomes the
  // stream's last time, and its first time while the stream has no frame.
  void addTimedIndexEntry(int stream, uint32_t mediaTime, bool keyFrame, uint64_t position, uint64_t timestamp);
  // Hands the FileInfo over to the caller; the writer no longer deletes it.
  FileInfo* detachFileInfo();
  FileInfo* getFileInfo() const { return fileInfo; }

  // The writer for the extension of `fileName` (the text after its last '.', any letter case):
  // asf and asfv2 ASF, avi AVI, mp3 MP3, wav WAVE; null otherwise (the socket stays the
  // caller's). The writer owns `file` and keeps its FileInfo under `name`.
  static FileOutput* create(JSocket* file, const char* fileName, const char* name);

 protected:
  explicit FileOutput(JSocket* file);

  JSocket* file;
  FileInfo* fileInfo = nullptr;
  bool infoDetached = false;
  bool firstVideoIsKvv1 = false;
  uint32_t lastMediaTime = 0;
  uint32_t describedStreams = 0;  // bit n - 1: stream n has a descriptor
};
