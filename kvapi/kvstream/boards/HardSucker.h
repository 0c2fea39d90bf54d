// HardSucker.h - streams played out through a board channel, with the board's audio controls.
//
// The board reads the compressed chunks straight from the producers' stream buffers: attaching a
// reader gives a reader slot, and the buffer's descriptor with that slot goes to the channel's
// replay operations, so nothing is copied. Moving to another stream switches the board without a
// stop (change) when allowed: always for the one-argument forms, and with `check` only when the
// temporal level (video) or sample rate (audio) stays the same; otherwise the replay is stopped
// and started again. Volume, balance, bass and treble drive the "MAS3587" chip's parameters of
// the same names, when the board has them. watchAndListen replays both sides with the channel's
// combined operations (start, change or stop of both at once).
//
// Thread safety: watch and listento run under their own reader's lock, so a video and an audio
// change may overlap but two changes of one side never do. The channel must outlive the consumer.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/DoubleSucker.h"
#include "platform/winmm/mmsystem.h"

class BoardParameter;
class KorvaneChannel;
class JStream;

class HardSucker : public DoubleSucker {
 public:
  // Reads the audio controls from the board; the video reader adds getMaxTemporalLevel chunks
  // to each buffer it attaches to.
  explicit HardSucker(KorvaneChannel* channel);
  // Stops what is replayed (errors logged and dropped).
  ~HardSucker() override;

  // Replays `stream` (null: stops the side). Throws JTextError "watch needs video type" /
  // "listen needs audio type" (nothing changes) and the channel's errors (both attachments of
  // the side are then released and it is idle).
  virtual void watch(JStream* stream, bool check);
  virtual void listento(JStream* stream, bool check);
  // watch(stream, false) and listento(stream, false); the position is not used.
  void watch(JStream* stream, int32_t* position) override;
  void listento(JStream* stream, int32_t* position) override;
  void watchAndListen(JStream* video, JStream* audio) override;

  // 0, -1 without the control, -2 when the chip parameter is missing or the board refuses.
  int32_t setVolume(int32_t value) override;
  int32_t setBalance(int32_t value) override;
  int32_t setBass(int32_t value) override;
  int32_t setTreble(int32_t value) override;

  // "HardSucker" has no parameters (-3, or -5 for bad syntax); other classes go to Sucker, then
  // SoundSucker, then the channel's text control.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // The temporal level / sample rate replayed now, -1 when the side is idle.
  int32_t currentTemporalLevel() const { return temporalLevel; }
  int32_t currentSampleRate() const { return sampleRate; }

 private:
  struct ChipControl {
    BoardParameter* parameter = nullptr;  // not owned
    int32_t min = 0;
    int32_t max = 0;
  };
  struct VideoParameters {
    uint32_t format;
    int32_t temporalLevel;
    int32_t resolutionLevel;
    int32_t frameDivisor;
  };

  void readAudioControls();
  int32_t writeControl(const ChipControl& control, int32_t value);
  // The stream's parameters; throws the wrong-type error.
  static VideoParameters videoParameters(JStream* stream);
  static WAVEFORMATEX audioFormat(JStream* stream);

  ChipControl volumeControl, balanceControl, bassControl, trebleControl;
  int32_t temporalLevel = -1;
  int32_t sampleRate = -1;
  KorvaneChannel* channel;
  WAVEFORMATEX replayFormat{};  // the audio format handed to the channel
};
