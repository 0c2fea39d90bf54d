// PlayControl.h - what the owner of a file player uses to play, pause and position it.
//
// Speeds are factors (1.0 normal speed); frames are counted from 0 in the pacing stream.
//
// Thread safety: as the implementing player.
#pragma once

#include <cstdint>

class PlayControl {
 public:
  virtual void pause() = 0;
  virtual void play() = 0;
  // setSpeed, then play.
  virtual void playAt(double speed) = 0;
  virtual void setSpeed(double speed) = 0;
  // A paused player delivers one frame.
  virtual void step() = 0;
  // Positions at the frame of `seconds`; returns that frame.
  virtual int32_t seekSeconds(double seconds) = 0;
  virtual void seekFrame(int32_t frame) = 0;
  // The last frame delivered, -1 before the first.
  virtual int32_t currentFrame() = 0;
  virtual double currentSeconds() = 0;
  virtual double lengthSeconds() = 0;
  virtual int32_t frameCount() = 0;
  virtual bool isPlaying() = 0;

 protected:
  ~PlayControl() = default;
};
