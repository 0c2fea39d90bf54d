// ASFPlayer.h - a recorded media file played as live streams, with the controls of its owner.
//
// An ASFFileCamMike (video and audio parts, paced by the video stream when there is one, else
// by the audio stream) with the PlayControl operations. It starts paused. Frames are counted
// from 0 in the pacing stream; a frame lasts frameSeconds, the pacing descriptor's frame duration
// (1.0 s when it gives none).
//
// Errors: as ASFFileCamMike ("unknown file type", "no audio or video").
//
// Thread safety: the PlayControl operations may be called from any thread; they meet the thread
// under the state lock, which the thread never holds while it waits, sleeps or delivers.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/ASFFileCamMike.h"
#include "kvapi/kvstream/core/PlayControl.h"

class ASFPlayer : public ASFFileCamMike, public PlayControl {
 public:
  // Takes `file` over; `loop` is the reader's loop flag; see ASFFileCamMike.
  ASFPlayer(JFileSocket* file, bool loop, const uint32_t* firstFrame, uint32_t words, bool signalWrap,
            Readers readers = Readers::kByContent);
  // The same without a first frame.
  ASFPlayer(JFileSocket* file, bool loop, bool signalWrap);
  ~ASFPlayer() override { stopThread(); }

  void pause() override;
  void play() override;
  void playAt(double speed) override;
  void setSpeed(double speed) override;
  void step() override;
  int32_t seekSeconds(double seconds) override;
  void seekFrame(int32_t frame) override;
  int32_t currentFrame() override;
  double currentSeconds() override;
  double lengthSeconds() override;
  // The reader's frame count of the video stream, else of the audio stream.
  int32_t frameCount() override;
  bool isPlaying() override;

  // Whether the reader goes back to the start at the end of the file; setLooping changes it.
  bool isLooping();
  void setLooping(bool loop);
  // speed x 0.01.
  double speedFactor();
  // The pacing stream's span in microseconds: its last frame time minus its first.
  int64_t duration();
  double getFrameSeconds() const { return frameSeconds; }

 private:
  void computeFrameSeconds();

  double frameSeconds = 1.0;
  bool looping;
};
