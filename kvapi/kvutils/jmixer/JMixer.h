// JMixer.h - the sound-card mixer by logical line: recording source, volumes in percent, mute.
//
// Line values: 1 playback master, 2 wave, 3 line-in, 4 microphone and 5 CD playback (the
// speakers destination and its sources); 6 recording master, 7 line-in, 8 microphone and 9 CD
// recording (the wave-input destination and its sources). The recording source is chosen through
// the wave-input destination's mux (mode 1), per-source mute or on-off switches (mode 0), or not
// at all on a device whose recording destination has a mixer control (mode 2). Each operation
// binds a short-lived control object. Errors of the device and of control reads and writes
// propagate as JMixerError or JTextError.
//
// Thread safety: none; one thread uses a mixer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/jmixer/JMixerDevice.h"
#include "kvapi/kvutils/jmixer/MixerLineEntry.h"

class JMixer {
 public:
  enum Mode : int32_t { kNotOpened = -1, kSwitches = 0, kMux = 1, kMixer = 2 };

  JMixer();
  // Constructs, then opens device `id`.
  explicit JMixer(UINT id);
  virtual ~JMixer();
  JMixer(const JMixer&) = delete;
  JMixer& operator=(const JMixer&) = delete;

  // Opens the device and learns its playback and recording lines and the recording-select mode.
  // Never throws: errors are logged (CATCH) and the mixer stays as far as it got.
  void open(UINT id);
  void close();
  bool isOpen() const { return device.isOpen(); }
  int32_t getMode() const { return mode; }
  const std::vector<MixerLineEntry>& getPlaybackSources() const { return playbackSources; }
  const std::vector<MixerLineEntry>& getRecordingSources() const { return recordingSources; }
  // The product name of the open device; a closed one throws "mixer not open".
  std::string getProductName() const;

  // Whether the device offers line `line` as a playback or recording source. A closed mixer
  // throws "mixer not open!".
  bool isAvailable(int32_t line);

  // Recording source selection by mode (see the header comment). In mode 0 a line without a
  // recording source throws "destination line not found"; with `exclusive` the other sources
  // are deselected.
  void selectRecordingSource(int32_t line, bool exclusive);
  bool isRecordingSourceSelected(int32_t line);
  void selectRecordingSources(const std::vector<int32_t>& lines, bool exclusive);
  void deselectRecordingSource(int32_t line);
  void deselectRecordingSources(const std::vector<int32_t>& lines);
  void selectAllRecordingSources();
  void deselectAllRecordingSources();
  std::vector<bool> areRecordingSourcesSelected(const std::vector<int32_t>& lines);

  // Volume of lines 1 to 9 in percent (0..100) on the channels of `channelMode` (JVolumeControl);
  // other lines throw "invalid line type".
  int32_t getVolume(int32_t line, int channelMode);
  void setVolume(int32_t line, int32_t percent, int channelMode);

  // Mute of lines 1 to 5; other lines throw "invalid line type". setMute answers the state read
  // back.
  bool setMute(int32_t line, bool muted);
  bool isMuted(int32_t line);

  // The source line type of line value `line`; 0xFFFF for lines without a source.
  static uint32_t sourceTypeOf(int32_t line);
  // The line value of a line type (MixerDefines.h); -1 for others.
  static int32_t lineOf(uint32_t lineType);

 private:
  const MixerLineEntry& findSrc(int32_t line) const;
  // Writes a switch of `switchType` on recording source `entry`; false when it has none.
  bool setSwitch(const MixerLineEntry& entry, uint32_t switchType, bool state);
  // Selects or deselects `entry` through its mute switch, else its on-off switch. Answers the
  // switch kind used, 0 for none.
  uint32_t switchSource(const MixerLineEntry& entry, bool selected);
  bool switchSelected(const MixerLineEntry& entry);

  JMixerDevice device;
  MixerLineEntry playbackDestination;
  MixerLineEntry recordingDestination;
  std::vector<MixerLineEntry> playbackSources;
  std::vector<MixerLineEntry> recordingSources;
  int32_t mode;
};
