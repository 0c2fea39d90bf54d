// ASFFileCamMike.h - a recorded media file played as live video and audio streams.
//
// A thread of its own reads the file's frames in order and publishes each into the video or the
// audio part (DoubleCam) at the pace of the pacing stream's frame duration (the video stream's
// when the file has video, else the audio stream's), times the speed in hundredths. Frames of
// the other stream are delivered as they come between two paced frames; frames of any further
// stream are passed over. Paused, the thread waits for wakeEvent and then delivers one paced
// frame. A pending seek target is read directly. At the end of a file that does not loop,
// eofFlag is set and the producer pauses; a looping file goes back to its start (eofFlag set too
// with `signalWrap`) and currentFrame restarts from 0.
//
// Errors: the constructor throws "unknown file type" (no reader for the file; the socket is
// deleted), "no audio or video", and the stream's own errors. A reading error ends the thread
// (stopState 2); the streams then receive nothing more.
//
// Thread safety: the state operations may be called from any thread; they meet the thread under
// stateLock, which the thread never holds while it waits, sleeps or delivers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kvapi/kvstream/core/DoubleCam.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"

class FileInput;
class JFileSocket;
struct StreamInfo;

class ASFFileCamMike : public DoubleCam, public JThread {
 public:
  // Which reader factory opens the file: the one that chooses by content (WAVE, AVI, ASF, MP3),
  // or the by-type factory in its by-content mode (AVI for any RIFF file, ASF, MP3).
  enum class Readers { kByContent, kByTypeContent };

  // Set when the file ends, or wraps with `signalWrap`. Auto-reset, initially clear.
  class ASFFileCamMikeEOF : public JFlag {
   public:
    ASFFileCamMikeEOF() : JFlag(false, false) {}
    const char* name() const { return "ASFFileCamMikeEOF"; }
  };

  // Takes `file` over; `loop` is the reader's loop flag. Starts paused. `firstFrame` (`words`
  // 32-bit words, null or 0 for none) is written into the video stream at once.
  ASFFileCamMike(JFileSocket* file, bool loop, const uint32_t* firstFrame, uint32_t words, bool signalWrap,
                 Readers readers = Readers::kByContent);
  // Takes `file` over; the by-type factory with reader kind `readerKind` and looping on. Starts
  // playing. `heapOnly` is the streams' memory option.
  ASFFileCamMike(JFileSocket* file, const uint32_t* firstFrame, uint32_t words, bool heapOnly, int readerKind,
                 bool signalWrap);
  // Stops and joins the thread, then destroys the reader and the streams.
  ~ASFFileCamMike() override;

  // Class "FileCam" has no parameters; every other class goes to DoubleCam.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // 0 running, 1 stop requested, 2 the thread has ended.
  int32_t getStopState() const { return stopState; }

  ASFFileCamMikeEOF eofFlag;

 protected:
  // The pacing stream's descriptor (video, else audio), never null after construction.
  const StreamInfo* pacingInfo() const;

  std::unique_ptr<FileInput> reader;
  int videoStream = 0;  // 1-based reader stream numbers, 0 none
  int audioStream = 0;
  int pacingStream = 0;
  JMutex stateLock;
  int32_t current = -1;
  int32_t speed = 100;
  bool playing = false;
  int32_t seekTarget = -1;
  JFlag wakeEvent;

  // Stops and joins the playing thread; nothing when it was stopped already. A derived class
  // calls it first in its destructor, so that the thread never runs into a half-destroyed object.
  void stopThread();

 private:
  void startUp(bool play, const uint32_t* firstFrame, uint32_t words, bool heapOnly);
  // The playing thread: its entry and its loop.
  static void playThread(void* self);
  void playFrames();
  // Reads frames up to and including one of the pacing stream and delivers them. False when the
  // thread is to end.
  bool readPaced();
  // Reads the frame whose header was read (stream `stream`, `size` bytes) into its part.
  void deliver(int stream, uint32_t size, uint64_t time, uint32_t flags);

  bool signalWrap;
  std::atomic<int32_t> stopState{0};
  std::atomic<bool> wrapped{false};
};
