// SoftSoundSucker.h - an audio consumer that copies each frame into its user's buffer.
//
// It keeps a copy of the audio descriptor and the frame size it implies (nBlockAlign x samples
// per chunk). A read waits for the next frame until the stop flag is set.
//
// Thread safety: listentoOne takes the client lock, so it may race with readAudio; reads run on
// one user thread. setStop may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvstream/core/SoundSucker.h"

struct StreamInfo;

class SoftSoundSucker : public SoundSucker {
 public:
  // Frees the descriptor copy.
  ~SoftSoundSucker() override;

  // Attaches to `stream` (null detaches) under the client lock and keeps a copy of its
  // descriptor and its frame size. Throws JTextError* "listento needs audio type" when the
  // stream's descriptor is not audio (or missing); nothing changes then.
  void listentoOne(JStream* stream) override;
  // Waits for the next frame and copies its payload (the length in its header) into `buffer`;
  // false, copying nothing, once the stop flag is set. The frame stays held until the next read.
  // REQUIRES: `buffer` holds the stream's largest payload.
  bool readAudio(uint8_t* buffer);
  // Sets or clears the stop flag; setting it ends a waiting read.
  void setStop(bool on) { stop.store(on, std::memory_order_release); }
  // nBlockAlign x chunk of the kept descriptor; 0 without one.
  uint32_t getFrameSize() const { return frameSize; }

  // Class "SoftSoundSucker" has no parameters; other classes go to SoundSucker.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

 protected:
  StreamInfo* info = nullptr;  // of the stream listened to; null when none
  std::atomic<bool> stop{false};
  uint32_t frameSize = 0;
};
