// CFileSource.h - the file-playback operations of every source part.
//
// Frame counts, position, seeking, play rate, play/pause/step, looping, the end-of-file event and
// the file's properties. CSource answers every operation as a part that is not a file does
// (-1, -1.0, 0 or nothing); CAVFileSource plays files.
//
// Thread safety: none of its own; see the implementing part.
#pragma once

#include <string>

class JFlag;

class CFileSource {
 public:
  virtual ~CFileSource() = default;

  virtual int getVideoFrameCount() = 0;
  virtual int getAudioFrameCount() = 0;
  virtual int getTotalFrames() = 0;
  // The last frame read; -1 when not playing a file.
  virtual int getFrame() = 0;
  // Seconds; -1.0 when not playing a file.
  virtual double getTime() = 0;
  virtual double getTotalTime() = 0;
  virtual int seekFrame(int frame) = 0;
  virtual double seekTime(double seconds) = 0;
  virtual int setRate(float rate) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void step() = 0;
  virtual void setLoop(int loop) = 0;
  virtual int isLooping() = 0;
  // Set when the played file ends; null for parts that play no file.
  virtual JFlag* getEofEvent() { return nullptr; }
  virtual double getPlayRate() { return 1.0; }
  // The file's and the stream's parameters as text (partType 1 audio, 2 video); "" by default.
  virtual std::string getProperties(int partType);
};
