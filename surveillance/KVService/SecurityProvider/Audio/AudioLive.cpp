// AudioLive.cpp - the live audio medium: the sound card's inputs through the mixer, the board's
// inputs through text commands to its channel.
#include <cmath>
#include <cstdlib>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jmixer/JMixer.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

namespace kvsec_provider {

namespace {

// Describes, configures and measures a live audio input. Connectors 0 and 1 belong to the sound
// card and are driven through the mixer, while board inputs get text commands through the held
// source. The description remembers the chosen connector, volume and gain: setParams() updates it,
// open() applies the stored connector and volume to the mixer, and getStat() reads levels back.
// The connector names are indexed by connector number, so their order matters.
constexpr const char* kConnectorNames[] = {"WAVEIN_LINEIN", "WAVEIN_MICIN", "DOR2_LINEIN", "DOR2_MICIN",
                                           "DOR2_SPDIFIN"};
constexpr UINT kMixerDevice = 0;
constexpr int kBothChannels = 0;
constexpr int32_t kLineInRecording = 7;
constexpr int32_t kMicrophoneRecording = 8;
constexpr int32_t kBoardLineIn = 2;
constexpr int32_t kBoardMicrophone = 3;

// The mixer recording line of a sound-card connector, 0 for the others.
int32_t recordingLineOf(int32_t connector) {
  if (connector == 0) return kLineInRecording;
  if (connector == 1) return kMicrophoneRecording;
  return 0;
}

// A level of 1 to 32767 in decibels below full scale, truncated towards zero.
int64_t decibelsFullScale(int32_t level) {
  // Zero has no logarithm, so silence counts as level 1, which gives -90. Level 16384, half of
  // full scale, gives -6.
  if (level <= 0) level = 1;
  return static_cast<int64_t>(20 * std::log10(static_cast<double>(level)) - 20 * std::log10(32767.0));
}

MikeDesc liveInput(int32_t board, int32_t connector, bool boardFlag1, bool boardFlag2) {
  MikeDesc description;
  description.setType(MikeDesc::kLocal);
  description.setBoard(board);
  description.setConnector(connector);
  description.setBoardFlag1(boardFlag1);
  description.setBoardFlag2(boardFlag2);
  return description;
}

// Builds the whole description in one expression, because the base class needs it complete in the
// constructor's initialiser list.
MikeDesc pcmInput(int32_t board, int32_t connector, bool boardFlag1, bool boardFlag2, int32_t samplesPerSec,
                  int32_t bitsPerSample, int32_t channels, int32_t samplesPerFrame) {
  MikeDesc description = liveInput(board, connector, boardFlag1, boardFlag2);
  description.setSamplesPerSec(samplesPerSec);
  description.setBitsPerSample(bitsPerSample);
  description.setChannels(channels);
  description.setSamplesPerFrame(samplesPerFrame);
  description.setCompression(MikeDesc::kPcm);
  return description;
}

MikeDesc mp3Input(int32_t board, int32_t connector, bool boardFlag1, bool boardFlag2, int32_t bitRate) {
  MikeDesc description = liveInput(board, connector, boardFlag1, boardFlag2);
  description.setBitRate(bitRate);
  description.setCompression(MikeDesc::kMp3);
  return description;
}

}  // namespace

AudioLive::AudioLive(const MikeDesc& description)
    : IAudio(checkedType(description, MikeDesc::kLocal, "invalid camera desc type")) {}

AudioLive::AudioLive(int32_t board, int32_t connector, bool boardFlag1, bool boardFlag2, int32_t samplesPerSec,
                     int32_t bitsPerSample, int32_t channels, int32_t samplesPerFrame)
    : IAudio(pcmInput(board, connector, boardFlag1, boardFlag2, samplesPerSec, bitsPerSample, channels,
                      samplesPerFrame)) {}

AudioLive::AudioLive(int32_t board, int32_t connector, bool boardFlag1, bool boardFlag2, int32_t bitRate)
    : IAudio(mp3Input(board, connector, boardFlag1, boardFlag2, bitRate)) {}

void AudioLive::addInputParams(JParams& out) const {
  // Without stream information nothing is added, not even the channel.
  if (desc.getStreamInfo() == nullptr) return;
  const int32_t connector = desc.getConnector();
  // The range check guards the table of five names; a connector outside it is left out while the
  // other values still appear.
  if (connector >= 0 && connector <= 4) out.setString("InputConnector", kConnectorNames[connector]);
  out.setInt64("Channel", desc.getBoard());
  out.setInt64("PreAmplificationGain", desc.getPreAmpGain());
}

int32_t AudioLive::getParams(JParams& out) {
  IAudio::getParams(out);
  addInputParams(out);
  return 0;
}

int32_t AudioLive::getRawParams(JParams& out) {
  IAudio::getRawParams(out);
  addInputParams(out);
  return 0;
}

std::string AudioLive::boardCommand(const std::string& command) { return heldSource().control(command.c_str()); }

void AudioLive::selectSoundCardInput(int32_t connector, int32_t line) {
  if (desc.getConnector() == connector) return;
  JMixer mixer(kMixerDevice);
  mixer.selectRecordingSource(line, false);
  // The description changes only once the mixer confirms the selection, so a refused switch leaves
  // the old connector in force. The volume is read back as well, since the new line has its own.
  if (mixer.isRecordingSourceSelected(line)) {
    desc.setConnector(connector);
    desc.setInputVolume(mixer.getVolume(line, kBothChannels));
  }
}

int32_t AudioLive::setParams(const JParams& in) {
  std::string connectorName;
  if (in.getStdString("InputConnector", connectorName, false)) {
    if (connectorName == kConnectorNames[0]) selectSoundCardInput(0, kLineInRecording);
    if (connectorName == kConnectorNames[1]) selectSoundCardInput(1, kMicrophoneRecording);
  }

  // Read after a possible switch, so a volume in the same request goes to the newly selected line.
  const int32_t connector = desc.getConnector();
  if (!desc.isBoard()) {
    int32_t volume = 0;
    if (in.getInt32("InputVolume", volume, false)) {
      // Out-of-range volumes are clamped here, 130 becoming 100, whereas the board's gain and
      // volume below are ignored when out of range.
      volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
      JMixer mixer(kMixerDevice);
      if (const int32_t line = recordingLineOf(connector); line != 0) {
        mixer.setVolume(line, volume, kBothChannels);
        desc.setInputVolume(volume);
      }
    }
    // Inputs that are not on a board stop here, so the gain and "Volume" parameters have no effect
    // on them.
    return 0;
  }

  int32_t gain = 0;
  if (in.getInt32("PreAmplificationGain", gain, false) && gain >= 0 && gain <= 15) {
    const std::string value = std::to_string(gain);
    // Line input has separate left and right amplifiers and needs two commands, the microphone
    // just one. For other connectors no command is sent, but the gain is still stored and later
    // reported.
    if (connector == kBoardLineIn) {
      boardCommand("Korvane2.MAS3587.Left Amplifier Gain=" + value);
      boardCommand("Korvane2.MAS3587.Right Amplifier Gain=" + value);
    } else if (connector == kBoardMicrophone) {
      boardCommand("Korvane2.MAS3587.Micro Amplifier Gain=" + value);
    }
    desc.setPreAmpGain(gain);
  }
  int32_t volume = 0;
  if (in.getInt32("Volume", volume, false) && volume >= -115 && volume <= 12)
    boardCommand("Korvane2.MAS3587.Volume=" + std::to_string(volume));
  return 0;
}

int32_t AudioLive::getStat(JParams& out) {
  // In thousands of bits per second: 2 channels of 16 bits at 44100 samples give 1411200 / 1000 =
  // 1411. Widening the first factor makes the whole product 64-bit.
  if (desc.getCompression() == MikeDesc::kPcm)
    out.setInt64("Bandwidth",
                 static_cast<int64_t>(desc.getChannels()) * desc.getBitsPerSample() * desc.getSamplesPerSec() / 1000);
  else if (desc.getCompression() == MikeDesc::kMp3)
    out.setInt64("Bandwidth", desc.getBitRate() / 1000);

  if (const int32_t line = recordingLineOf(desc.getConnector()); line != 0) {
    JMixer mixer(kMixerDevice);
    const int32_t volume = mixer.getVolume(line, kBothChannels);
    out.setInt64("InputVolume", volume);
    // Keeps the description in step with the mixer, so a later open() restores the level last seen
    // here.
    desc.setInputVolume(volume);
  } else if (desc.isBoard()) {
    out.setInt64("Volume", std::strtol(boardCommand("Korvane2.MAS3587.Volume?").c_str(), nullptr, 10));
    out.setInt64("PreAmplificationGain", desc.getPreAmpGain());
    // One reply holds both peaks: the left in bits 0 to 14, the right in bits 16 to 30. A value of
    // 0x40002000 splits into 8192 on the left and 16384 on the right, reported as -12 and -6.
    const auto peaks = static_cast<uint32_t>(
        std::strtoll(boardCommand("Korvane2.MAS3587.Input Quasi-Peak Left-Right?").c_str(), nullptr, 10));
    out.setInt64("QuasiPeakLeft", decibelsFullScale(static_cast<int32_t>(peaks & 0x7FFF)));
    out.setInt64("QuasiPeakRight", decibelsFullScale(static_cast<int32_t>((peaks >> 16) & 0x7FFF)));
  }
  return 0;
}

void AudioLive::open(LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) {
  // Selects the line and sets its volume before the base class opens the source, so that capture
  // does not begin on another input or at another level. Connectors without a mixer line go
  // straight to the base class.
  if (const int32_t line = recordingLineOf(desc.getConnector()); line != 0) {
    JMixer mixer(kMixerDevice);
    mixer.selectRecordingSource(line, true);
    mixer.setVolume(line, desc.getInputVolume(), kBothChannels);
  }
  IAudio::open(notifier, context, persistent, blocking);
}

}  // namespace kvsec_provider
