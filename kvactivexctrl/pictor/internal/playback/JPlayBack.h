// JPlayBack.h - the display control's one audio output: a source's audio stream on the sound card.
//
// Holds one sound-card playback consumer on the default wave output. When the output cannot be
// opened the holder is not ready and refuses to play; ensureReady tries again. While ready it
// plays at most one stream at a time, recorded with the id of the source it belongs to.
//
// Thread safety: used from the control's thread only; the consumer plays on its own thread.
#pragma once

#include <cstdint>

class JStream;
class WinmmSoundSucker;

class JPlayBack {
 public:
  // Opens the consumer on wave output 0; a failure is logged and leaves the holder not ready.
  JPlayBack();
  // Stops playback and deletes the consumer.
  ~JPlayBack();
  JPlayBack(const JPlayBack&) = delete;
  JPlayBack& operator=(const JPlayBack&) = delete;

  // 1 when ready; otherwise tries to open the consumer again (quietly) and returns the new flag.
  int ensureReady();
  // Attaches the consumer to `stream` and records `sourceId`. Returns 0, 6
  // (KVERR_NOSOUNDCAPABILITITES) when not ready, 16 (KVERR_ALREADYPLAYING) when attaching fails
  // (logged; the recorded id stays).
  int play(int32_t sourceId, JStream* stream);
  // Detaches the consumer and forgets the id; returns the id recorded before the call.
  int32_t stop();
  int32_t playingSourceId() const { return sourceId; }

 private:
  // Creates the consumer; a thrown error is logged when `logFailure`, dropped otherwise.
  void open(bool logFailure);

  WinmmSoundSucker* consumer = nullptr;
  int32_t sourceId = -1;
  int ready = 0;
};
