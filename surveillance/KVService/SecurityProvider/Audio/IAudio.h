// IAudio.h - an audio medium: the source a provider serves, described by a MikeDesc and fed by
// the shared source of that description. Kinds: AudioLive (an input of this computer),
// AudioFile (recorded files) and AudioSoft (generated frames).
//
// A medium is closed (no shared source, client id -1) after construction and after close; open
// takes a reference on the shared source of the description and registers one client with the
// notifier, context, persistent and blocking flags given. Owners close a medium before deleting
// it. PCM frames are (samples per frame x channels x bits + 7) / 8 bytes; MP3 frames are the
// silent frame sizes of their bit rate.
//
// Errors: JTextError* "cannot create mike", "cannot connect mike" (blocking open without a
// stream; close must follow), "invalid compression mode", "bit rate not supported", and the
// kinds' construction errors.
//
// Thread safety: none of its own; the owner serialises open, close and the description reads.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"
#include "surveillance/KVService/SecurityProvider/Common/IMedia.h"

class JStream;
class LinkNotifier;
class SharedMike;

namespace kvsec_provider {

class IAudio : public IProviderMedia, public JTraceableObject {
 public:
  ~IAudio() override;

  // Size 0: the full size only; 1 to 11: -1; otherwise type 2 and a copy of the descriptor, and
  // from a size of 240 (an AudioMediaInfo) a copy of the description too.
  int32_t getMediaInfo(MediaInfo& info) override;
  int32_t setMediaInfo(const MediaInfo&) override { return -1; }
  // A sucker of the open shared source's stream; throws "medium has no stream" without one.
  IMediaSucker* createSucker(IMediaSuckerNotify* notify, const SuckerParams& params) override;
  int32_t getFrameRate() override;
  int32_t getFrameDuration() override;
  // MP3: "Compression" "MP3", "TargetBitRate"; PCM: "Compression" "PCM", "Channels",
  // "BitsPerSamples", "SamplesPerSec". Nothing without a descriptor.
  int32_t getParams(JParams& out) override;
  // "StreamInfo": the descriptor as a block; nothing without one.
  int32_t getRawParams(JParams& out) override;

  virtual void open(LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking);
  virtual void close();
  // A shared source is held and its stream exists.
  virtual bool isOpen();
  // Refreshes the description from the held source's descriptor when there is one; returns 0.
  virtual int32_t getDesc(MikeDesc& out);
  virtual int32_t setDesc(const MikeDesc&) { return -1; }
  // The held source's stream; only on an open medium.
  virtual JStream* getStream();

 protected:
  explicit IAudio(const MikeDesc& description);

  // `description`, or a thrown JTextError* `refusal` when its type is not `type`.
  static const MikeDesc& checkedType(const MikeDesc& description, int32_t type, const char* refusal);

  // The PCM or MP3 frame bytes of the description.
  uint32_t compressedFrameSize() const;
  // The open shared source; throws "medium is not open" when closed.
  SharedMike& heldSource();

  MikeDesc desc;
  SharedMike* source = nullptr;
  int32_t clientId = -1;
};

// The full record of an audio medium: the head and, for a size of 240 or more, the description.
struct AudioMediaInfo : MediaInfo {
  MikeDesc desc;
};

// The live input of a sound card or board (a type-0 description). Connectors 0 and 1 are the
// sound card's line and microphone inputs (mixer recording lines 7 and 8 of device 0); 2 to 4
// the board's line, microphone and S/PDIF inputs, driven by text commands to the board channel
// through the open shared source.
class AudioLive : public IAudio {
 public:
  // Throws "invalid camera desc type" unless the type is 0.
  explicit AudioLive(const MikeDesc& description);
  // A PCM input (samples per frame clamped to 512..4096 by the description).
  AudioLive(int32_t board, int32_t connector, bool boardFlag1, bool boardFlag2, int32_t samplesPerSec,
            int32_t bitsPerSample, int32_t channels, int32_t samplesPerFrame);
  // An MP3 input at `bitRate` bits per second.
  AudioLive(int32_t board, int32_t connector, bool boardFlag1, bool boardFlag2, int32_t bitRate);

  uint32_t getFrameSize() override { return compressedFrameSize(); }
  // "InputConnector" (the sound-card inputs switch the mixer's recording line), then for the
  // sound card "InputVolume" (clamped to 0..100), for the board "PreAmplificationGain" (0..15)
  // and "Volume" (-115..12 dB) as board commands; absent or out-of-range values are skipped.
  // Board commands on a closed medium throw "medium is not open". Returns 0.
  int32_t setParams(const JParams& in) override;
  // "Bandwidth" in kbit/s; the sound card's "InputVolume" read from the mixer; the board's
  // "Volume", "PreAmplificationGain", "QuasiPeakLeft" and "QuasiPeakRight" (dB full scale).
  int32_t getStat(JParams& out) override;
  // The IAudio parameters, then "InputConnector", "Channel" and "PreAmplificationGain".
  int32_t getParams(JParams& out) override;
  int32_t getRawParams(JParams& out) override;
  // The sound-card inputs first become the only recording source at the description's input
  // volume (mixer errors pass and nothing is opened); then IAudio::open.
  void open(LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) override;

 private:
  void addInputParams(JParams& out) const;
  void selectSoundCardInput(int32_t connector, int32_t line);
  // The board channel's answer to `command`, through the open shared source.
  std::string boardCommand(const std::string& command);
};

// A list of recorded files (a type-2 description).
class AudioFile : public IAudio {
 public:
  // Throws "invalid Mike desc type" unless the type is 2.
  explicit AudioFile(const MikeDesc& description);
  // A type-2 description of `fileName`.
  explicit AudioFile(const std::string& fileName);
  uint32_t getFrameSize() override { return compressedFrameSize(); }
  int32_t setParams(const JParams&) override { return 0; }
  // "CurrentFile" and "BitRate" of the open source.
  int32_t getStat(JParams& out) override;
  // The IAudio parameters, then "Files".
  int32_t getParams(JParams& out) override;
  int32_t getRawParams(JParams& out) override;
};

// Frames generated by the program (a type-3 description).
class AudioSoft : public IAudio {
 public:
  // Throws "invalid mike desc type" unless the type is 3.
  explicit AudioSoft(const MikeDesc& description);
  // A type-3 description that owns `streamInfo` (null throws "stream info null pointer") and
  // publishes `frame` (bytes not owned, kept alive by the caller) every `periodMs`.
  static AudioSoft* fromParameters(StreamInfo* streamInfo, const uint8_t* frame, uint32_t bytes, uint32_t periodMs);
  // The largest generated frame, -1 as unsigned without frames.
  uint32_t getFrameSize() override;
  int32_t setParams(const JParams&) override { return 0; }
  int32_t getStat(JParams&) override { return 0; }
};

}  // namespace kvsec_provider
