// CAVFileSource.h - the audio and video part of a recorded file: plays a media file through a
// multi-file player into an audio and a video stream.
//
// One object is both parts of its entry. Construction only probes the file (reader by content,
// frame counts, audio and video descriptions, protocol by the file's kind); connect opens it
// again and makes the player (paused), play/pause/step/seek drive the player. While playing, an
// end-of-file thread (CEofThread) polls the player once per video frame and sets the part's
// end-of-file event when the player has paused with no request pending (the end of the input; a
// play the player thread has not yet taken is not an end).
//
// Thread safety: every operation runs on the control's thread; the end-of-file thread reads the
// player's paused flag and sets the event, which the widget's end-of-file thread waits on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"

class FileInput;
class MultiFilePlayer;

class CAVFileSource : public CASource, public CVSource {
 public:
  // Polls the player of a playing file part for its end; joined by the destructor.
  class CEofThread : public JThread {
   public:
    // Clears the part's end-of-file event and starts. Raises JSysError "CreateThread".
    explicit CEofThread(CAVFileSource* part);
    ~CEofThread() override;
    CEofThread(const CEofThread&) = delete;
    CEofThread& operator=(const CEofThread&) = delete;
    void run() override;

   private:
    std::atomic<bool> stopFlag{false};
    CAVFileSource* part;
  };

  // `url` is "file://" + path. Throws JTextError* "Not a KV file" (no reader, bad video
  // description), "Aucune trame Video ou Audio" (neither stream), the reader's JTextError* and
  // the file's JSysError*.
  explicit CAVFileSource(const char* url);
  ~CAVFileSource() override;

  // 0 (also when connected already), else an error number; the part is then reset.
  int connect() override;
  // 12 when not connected; else back to the constructed state; 0.
  int disconnect() override;
  int getRate() override;

  int getVideoFrameCount() override { return videoFrameCount; }
  int getAudioFrameCount() override { return audioFrameCount; }
  int getTotalFrames() override;
  int getFrame() override;
  double getTime() override;
  double getTotalTime() override;
  int seekFrame(int frame) override;
  double seekTime(double seconds) override;
  int setRate(float rate) override;
  void play() override;
  void pause() override;
  void step() override;
  void setLoop(int loop) override;
  int isLooping() override { return loopFlag; }
  JFlag* getEofEvent() override { return &eofEvent; }
  double getPlayRate() override { return playRate; }
  std::string getProperties(int partType) override;

  char* makeStreamName() override;
  int getTemporalLevel() override { return temporalLevel; }
  int getFPS() override;
  int getFramesLost() override { return 0; }
  int32_t* getWidth() override { return &fileWidth; }
  int32_t* getHeight() override { return &fileHeight; }

  // The player while connected (null otherwise); for tests and the playback members.
  MultiFilePlayer* getPlayer() const { return player; }
  bool isPlaying() const { return playing; }

 private:
  // Opens the file and a reader by content. Throws as the constructor.
  FileInput* openReader();
  // Deletes the thread and the player and forgets the reader and streams.
  void reset(bool clearDescriptions);
  // Seconds of `frames` video frames; -1.0 without a player or for -1 frames.
  double framesToSeconds(int frames);
  // Asks the player to play at the stored rate.
  void startPlayer();
  void seekToMicroseconds(int64_t us);

  FileInput* reader = nullptr;
  MultiFilePlayer* player = nullptr;
  int32_t videoFrameCount = 0;
  int32_t audioFrameCount = 0;
  int32_t fileWidth = 0;
  int32_t fileHeight = 0;
  int32_t temporalLevel = 0;
  uint64_t dataSize = 0;
  float playRate = 1.0f;
  int loopFlag = 1;
  bool playing = false;
  JFlag eofEvent{false, false};
  CEofThread* eofThread = nullptr;
  std::string path;
};
