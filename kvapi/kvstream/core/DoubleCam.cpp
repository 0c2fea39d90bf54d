// DoubleCam.cpp - the two parts of a video and audio producer and their text control.
#include "kvapi/kvstream/core/DoubleCam.h"

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

DoubleCam::DoubleCam(uint32_t* traceMask, const char* name) : Camera(traceMask, name), Mike(traceMask, name) {}

void DoubleCam::setAudioFormat(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels,
                               uint32_t samplesPerChunk) {
  // The qualifier picks the audio part's stream: Camera and Mike each bring their own descriptor,
  // so the bare name would be ambiguous.
  Mike::setStreamInfo(StreamInfo::fromWaveFormat(samplesPerSec, bitsPerSample, channels, samplesPerChunk));
}

int32_t DoubleCam::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result = kVideoCtlUnknown;
  if (!forAnotherClass(command, "DoubleCam", &result)) return result;
  result = Camera::control(command, reply, replyLength);
  // Any other answer is final, even an error, so a JStream "queue" command acts on the video
  // part's buffer alone.
  if (result != kVideoCtlUnknown) return result;
  return Mike::control(command, reply, replyLength);
}
