// CRecording.h - one recording of one source entry: a stream recorder (ASFFileSucker) writing
// through a fast file writer, and the decimation of its video.
//
// A record is idle (source id -1, no recorder) until a start succeeds; it is then recording until
// it is deleted or stopped. A failed start leaves it idle with no recorder. Results are the
// display control's error numbers (KVErrorCodes.h).
//
// Thread safety: the host's thread only; the recorder and the file writer run their own threads.
#pragma once

#include <cstdint>

class ASFFileSucker;
class JStream;

// How a recording thins the video: a skip count and a field setting (0 all fields, 1 first, 2
// second) for the recorder.
struct RecordingDecimation {
  bool applies = false;
  uint32_t skipCount = 0;
  bool setsFields = false;
  uint32_t fieldSetting = 0;
};

// The decimation for a wanted rate `realFps` (0: every frame) of a video part whose effective
// rate is `effectiveRate` hundredths per second, coded at `temporalLevel` (temporal streams are
// recorded whole), whose standard has `standardLines` lines (625 selects first fields).
RecordingDecimation recordingDecimation(double realFps, int32_t temporalLevel, int32_t effectiveRate,
                                        int32_t standardLines);

// What one start writes and with which buffers.
struct RecordingTarget {
  const char* fileName;  // UTF-8
  const char* format;    // the writer is chosen by the text after its last "."
  uint32_t bufferCount;  // at least 1
  uint32_t bufferSize;   // bytes, rounded up to whole 4096-byte pages
};

class CRecording {
 public:
  static constexpr uint32_t kDefaultBufferCount = 8;
  static constexpr uint32_t kDefaultBufferSize = 524288;

  CRecording() = default;
  // Deletes the recorder (which finishes the file).
  ~CRecording();
  CRecording(const CRecording&) = delete;
  CRecording& operator=(const CRecording&) = delete;

  // Record the audio stream, the video stream (thinned by `decimation`) or both. 16 when already
  // recording; the failure numbers of the recorder's creation and attachment otherwise (see
  // CRecording.cpp); 0 once recording.
  int32_t startAudio(int32_t sourceId, JStream* audio, const RecordingTarget& target);
  int32_t startVideo(int32_t sourceId, JStream* video, const RecordingDecimation& decimation,
                     const RecordingTarget& target);
  int32_t startAudioVideo(int32_t sourceId, JStream* audio, JStream* video, const RecordingDecimation& decimation,
                          const RecordingTarget& target);
  // Deletes the recorder: 17 when the record was not recording, else 0.
  int32_t stop();

  bool isRecording() const { return recording; }
  int32_t getSourceId() const { return sourceId; }
  // 0 when not recording, else 1 for an attached audio reader plus 2 for an attached video reader.
  int32_t recordingState() const;
  // -1.0 when not recording, else the bytes the attached readers have taken.
  double recordedBytes() const;
  // The recorder's missed video and audio frames; both 0 when not recording.
  void skippedFields(int32_t* video, int32_t* audio) const;
  // Video frames in the file being written; 0 when not recording.
  uint32_t recordedFrames() const;

  CRecording* next = nullptr;

 private:
  enum class Attach { kAudio, kVideo, kBoth };
  int32_t start(int32_t id, Attach attach, JStream* audio, JStream* video, const RecordingDecimation* decimation,
                const RecordingTarget& target);
  void goIdle();

  ASFFileSucker* recorder = nullptr;
  bool recording = false;
  int32_t sourceId = -1;
};
