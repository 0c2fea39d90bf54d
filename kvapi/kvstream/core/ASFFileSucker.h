// ASFFileSucker.h - the stream recorder: one video and one audio stream into a media file.
//
// A double consumer with a thread of its own that pulls the frames of its two readers and hands
// them to a file writer (FileOutput) chosen by the file name's extension. The reading side
// decimates: with skip count s it reads every (s + 1)-th frame, and with a field setting only
// first (1) or second (2) fields. Each written frame's presentation time is computed from the
// count of frames taken, on the grid of the (reduced) frame rate the file is opened with.
// swapFileOutput replaces the writer while recording without losing or duplicating a frame; the
// recorder thread cuts video only before a temporal key frame.
//
// Output states: 0 no output opened yet, 1 paused (a reader was detached), 2 recording audio,
// 3 recording video, 4 recording video and audio. The first attachment opens the output; a
// stream attached later to a running recording is read but not added to the file.
//
// Thread safety: the recorder thread and the callers of the attach operations and of
// swapFileOutput meet on the two reader locks, always taken video first, then audio. A live swap
// is a rendezvous: the caller publishes the new output under the locks and waits until the
// recorder thread has switched between two frames. The decimation setters are called before the
// recorder is attached; the byte totals and missed counts may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvstream/core/DoubleSucker.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"

class FileOutput;
class JError;
class JParams;
class JSocket;
struct StreamInfo;

class ASFFileSucker : public DoubleSucker, public JThread {
 public:
  static constexpr uint32_t kStateNone = 0;
  static constexpr uint32_t kStatePaused = 1;
  static constexpr uint32_t kStateAudio = 2;
  static constexpr uint32_t kStateVideo = 3;
  static constexpr uint32_t kStateBoth = 4;

  // The writer FileOutput::create gives for (file, fileName, name) and the recorder thread at
  // priority 15. Throws JTextError* "unsupported output format: '<fileName>'" when no writer
  // knows the extension (the socket stays the caller's then).
  ASFFileSucker(JSocket* file, const char* fileName, const char* name);
  // Detaches both readers, stops and joins the thread, deletes the current and the pending
  // output (their destructors finish the files). The output last returned by swapFileOutput is
  // the caller's. Errors are logged and ignored.
  ~ASFFileSucker() override;

  void setSkipCount(uint32_t count) { skipCount = count; }
  // 0 all frames, 1 only first fields, 2 only second fields.
  void setFieldSetting(uint32_t setting) { fieldSetting = setting; }

  // Attach (or with null detach) the video reader, the audio reader, or both. Throws JTextError*
  // "watch needs video type" / "listento needs audio type" for a stream of the other type, and
  // the readers' attach errors.
  void watch(JStream* stream, int32_t* position) override;
  void listento(JStream* stream, int32_t* position) override;
  void watchAndListenAt(JStream* video, int32_t* videoPosition, JStream* audio, int32_t* audioPosition) override;

  // Makes `next` (owned from now on, may be null) the output and returns the one it replaces
  // (the caller deletes it to finish that file), or null. While recording it waits until the
  // recorder thread has cut at the next key frame. When `next` is null or cannot be opened with
  // the stored descriptors, the recorder goes on without output (frames dropped) and the error
  // goes to `error` when given ("Could not start a NULL output" for null), else is deleted.
  FileOutput* swapFileOutput(FileOutput* next, JError** error, JParams* params);

  // Class "ASFFileSucker" has no parameters; other classes go to DoubleSucker.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  uint32_t outputState() const { return state.load(); }
  // Payload bytes of the frames taken while an output was set.
  double videoBytes() const { return videoByteTotal.load(); }
  double audioBytes() const { return audioByteTotal.load(); }
  // Frames the readers found missing between two reads (not those passed over on purpose).
  int32_t videoMissed() const;
  int32_t audioMissed() const;
  // Video frames in the file the current output is writing (its file information), 0 without an
  // output. REQUIRES: called on the thread that calls swapFileOutput.
  uint32_t outputVideoFrames() const;

 protected:
  void run() override;

 private:
  // The copy of `stream`'s descriptor after checking its type (null stream: null).
  static StreamInfo* checkedInfo(JStream* stream, uint32_t type, const char* refusal);
  // Applies the decimation to the frame rate and takes the temporal level.
  void prepareVideo(StreamInfo* info);
  void updateState(bool videoAttached, bool audioAttached, StreamInfo* video, StreamInfo* audio, bool videoCall,
                   bool audioCall);
  // REQUIRES: both reader locks held (recorder thread).
  bool pullVideo();
  bool pullAudio();
  void carryOutSwap();
  void passFailed(JError* error);
  // The caller's side of a swap once the new output could not be opened.
  FileOutput* dropUnusable(FileOutput* next, JError* failure, JError** error);

  FileOutput* output = nullptr;
  FileOutput* pending = nullptr;
  FileOutput* previous = nullptr;
  bool swapPending = false;
  JFlag swapDone{false, false};
  uint32_t skipCount = 0;
  uint32_t fieldSetting = 0;
  StreamInfo* videoInfo = nullptr;
  StreamInfo* audioInfo = nullptr;
  uint32_t temporalLevel = 0;
  std::atomic<uint32_t> state{kStateNone};
  std::atomic<uint32_t> stopFlag{0};
  std::atomic<double> videoByteTotal{0};
  std::atomic<double> audioByteTotal{0};
  uint32_t misses = 0;
  uint64_t videoFrames = 0;
  uint64_t audioFrames = 0;
};
