// ASFOutput.h - the writer of ASF files: header and data object head once the streams are
// known, one 32-byte-headed frame record per frame, the timed indexes at the end, and the header
// and data size rewritten in place.
//
// It writes through a plain file socket (synchronous), a JDirectIOSocket (whole 512-byte blocks:
// every record starts on a block boundary and is padded with zeros) or a JFastIOSocket (queued
// writes; each frame enters the index when the fast writer reports its payload written). Until
// the writer is destroyed the file keeps "being written" set, a data size of 0 and no index, so
// that a crash leaves a file that readers read to its end and that repair can complete.
//
// Errors: JTextError "Unsupported direct i/o block size" (source kvapi/kviofilters/ASFIO/ASFOutput)
// for a direct-I/O block outside 512 ... 8 388 608 bytes; "invalid frame" for a frame of a stream
// the writer does not have or a payload that does not fit the record's 24-bit length; the
// socket's write errors propagate from begin, writeSample and writeChunk. The destructor logs and
// drops the errors of finishing the file.
//
// Thread safety: one thread at a time; with the fast writer recordFrame also runs on the fast
// writer's thread, and the index appends and byte counts are guarded by the FileInfo lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvutils/jfastio/JFastIOSocket.h"
#include "kvapi/kvutils/jrpc/JParams.h"

class ASFFileInfo;
class JSocket;

class ASFOutput : public FileOutput {
 public:
  // The fast writer's notification of one frame: calls recordFrame once its payload is written.
  class AsyncIONotify : public JFastIOSocket::AsyncIONotify {
   public:
    AsyncIONotify(ASFOutput* output, int stream, uint32_t mediaTime, bool keyFrame, uint64_t timestamp,
                  uint32_t recordSize);
    void done() override;

   private:
    ASFOutput* output;
    int stream;
    uint32_t mediaTime;
    bool keyFrame;
    uint64_t timestamp;
    uint32_t recordSize;
  };

  // Owns `file` from now on; the FileInfo is kept under `name`.
  ASFOutput(JSocket* file, const char* name);
  // The same with an empty name, then open with the parts given (either may be null).
  ASFOutput(JSocket* file, const StreamVideoPart* video, const StreamAudioPart* audio);
  // Finishes the file: index objects, final header and data size; then deletes the socket.
  ~ASFOutput() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  void begin(const FileAttributes* attributes) override;
  int addStream(StreamInfo* descriptor) override;
  JParams* streamParams(int stream) override;
  // Stream 1 is written from the stream frame as it is (its 32-byte head is the record's head).
  void writeChunk(int stream, const FrameHeader* frame, uint32_t mediaTime, uint32_t frameDuration,
                  bool keyFrame) override;
  void writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t frameDuration,
                   bool keyFrame, uint64_t timestamp, uint32_t flags) override;

  // Enters a written frame into the timed index (position = data size so far) and the counts.
  void recordFrame(int stream, uint32_t mediaTime, bool keyFrame, uint64_t timestamp, uint32_t recordSize);

 private:
  struct OutputStream {
    uint64_t bytes = 0;
    uint64_t largestRecord = 0;
    double frameRate = 0;
    StreamInfo* descriptor = nullptr;  // owned until begin hands it to the FileInfo
    bool handedOver = false;
    JParams params;
  };

  ASFFileInfo* info() const;
  void checkFrame(int stream, uint32_t size) const;
  // Writes `size` bytes of `data` as whole zero-padded blocks; returns the bytes written.
  uint64_t writeBlocks(const void* data, uint64_t size);
  void writeIndexes();
  void completeHeader();
  void rewriteHeader();

  JFastIOSocket* fast = nullptr;
  std::vector<std::unique_ptr<OutputStream>> outputs;
  uint32_t largestMediaTime = 0;
  uint8_t* blockBuffer = nullptr;
  bool begun = false;
};
