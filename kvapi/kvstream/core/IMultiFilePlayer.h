// IMultiFilePlayer.h - the requests a file player takes: play, pause, step and seek.
//
// Times: `timeStampNtp` and `timeThen` are sample time stamps of the files (microseconds on the
// files' time line); `timePlayStart` is a wall-clock time (JTime since 1601 UTC) at which that
// sample is to be shown, 0 meaning now. A rate is iRateNumerator / iRateDenominator, negative
// for backward play. A stream number of 0 means the video stream, else the audio stream, else
// stream 1. `bTimeMode` is carried along and not used.
//
// Thread safety: every operation may be called from any thread.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jtime/JTime.h"

class IMultiFilePlayer {
 public:
  virtual ~IMultiFilePlayer() = default;
  // The stream's frame duration in milliseconds as a fraction. Throws JTextError* "Unknown
  // stream number".
  virtual void getBufferDurationMs(int streamNumber, uint32_t* iNumerator, uint32_t* iDenominator) = 0;
  // Plays so that the sample of `timeStampNtp` is shown at `timePlayStart`.
  virtual void play2(const JTime& timeStampNtp, const JTime& timePlayStart, bool bTimeMode, int iRateNumerator,
                     uint32_t iRateDenominator, int streamNumber) = 0;
  // Plays from where the player stands, starting now.
  virtual void play(bool bTimeMode, int iRateNumerator, uint32_t iRateDenominator, int streamNumber) = 0;
  // While paused, shows the next frame of the stream.
  virtual void step(int streamNumber) = 0;
  // Pauses when the stream reaches `timeStampNtp`.
  virtual void pause2(const JTime& timeStampNtp, int streamNumber) = 0;
  virtual void pause() = 0;
  // Moves to the sample of `timeThen`; playing resumes (when it was playing) so that it is due
  // at `timePlayStart`.
  virtual void seekToTimeStamp(const JTime& timeThen, const JTime& timePlayStart, bool bTimeMode, int iRateNumerator,
                               uint32_t iRateDenominator, int streamNumber) = 0;
};
