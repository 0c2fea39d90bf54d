// MikeDesc.h - the description of one audio source (SharedMike::MikeDesc): a sound-card or board
// input of this computer, a remote source, a list of files, or frames the program generates.
//
// Shared microphones are looked up, created and reconfigured from it; audio media hold one each.
// Kinds: -1 none, 0 local, 1 network, 2 file, 3 soft. Compression: 0 PCM, 1 MP3; setting an MP3
// value (the bit rate) selects MP3, setting a PCM value (rate, bits, channels, samples per frame)
// selects PCM.
//
// Identity (operator==, called on an existing source's description with the request as the
// argument): none equals none; local by board and connector family (a request without a
// connector matches any); network by host (case ignored), port and protocol; file by the
// file-name text (case ignored); soft by frames (lengths and bytes) and, with frames, period.
//
// Travels as a nested RPC object of type "SharedMike::MikeDesc": "type", then local "board",
// network "host", "proto", "p\xF4rt" (the port's key, byte 0xF4 second), "timeout", file
// "filename" (written only); other kinds refuse to travel.
//
// Ownership: the stream descriptor is owned (std::free'd) and duplicated by copies; frame bytes
// and the end event are not owned and are shared by copies.
// Errors: refusals throw JTextError* with the texts given at each operation; the description is
// left as it was, except that a failing deserialise keeps the keys read before the failure.
// Thread safety: none; an object that shares a description between threads guards it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

class JFlag;

class MikeDesc : public JRPCObject {
 public:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kLocal = 0;
  static constexpr int32_t kNetwork = 1;
  static constexpr int32_t kFile = 2;
  static constexpr int32_t kSoft = 3;
  static constexpr int32_t kPcm = 0;
  static constexpr int32_t kMp3 = 1;
  static constexpr int32_t kMinSamplesPerFrame = 512;
  static constexpr int32_t kMaxSamplesPerFrame = 4096;

  // The PCM format the microphone streams are built from.
  struct AudioFormat {
    uint32_t samplesPerSec;
    uint32_t bitsPerSample;
    uint32_t channels;
    uint32_t samplesPerChunk;
  };

  // Every field at its default; audio class -1 and 1024 samples per frame.
  MikeDesc();
  MikeDesc(const MikeDesc& other);
  MikeDesc& operator=(const MikeDesc& other);
  ~MikeDesc() override;

  // Copies every field of `other` into this fresh description.
  void copy(const MikeDesc& other);
  // reset, then copy.
  void assign(const MikeDesc& other);
  // Frees the descriptor and restores the defaults, except the audio class and the samples per
  // frame, which keep their values; the frame list is emptied.
  void reset();

  bool operator==(const MikeDesc& other) const;
  bool operator!=(const MikeDesc& other) const { return !(*this == other); }

  // Throws "cannot serialise, invalid type" for kinds other than 0, 1 and 2.
  void serialise(JRPCSerialisation& serialisation) const override;
  // Reads "type", then the kind's keys as mandatory; throws "cannot deserialise, invalid type"
  // for other kinds, after the type was stored.
  void deserialise(JRPCDeserialisation& deserialisation, bool nested) override;

  int32_t getType() const { return type; }
  void setType(int32_t value) { type = value; }

  // The held descriptor (still owned here), null when none.
  StreamInfo* getStreamInfo() const { return streamInfo; }
  // Takes `info` over, freeing the previous one. Null throws "stream info null pointer".
  void setStreamInfo(StreamInfo* info);
  // The wave format's rate, bits and channels and the descriptor's samples per chunk. Throws
  // "invalid stream info pointer" without a descriptor.
  AudioFormat copyStreamInfo() const;

  const std::string& getHost() const { return host; }
  void setHost(const std::string& value) { host = value; }
  int32_t getProto() const { return proto; }
  void setProto(int32_t value) { proto = value; }
  int32_t getPort() const { return port; }
  void setPort(int32_t value) { port = value; }
  int32_t getTimeout() const { return timeout; }
  void setTimeout(int32_t value) { timeout = value; }

  int32_t getSettingsMode() const { return settingsMode; }
  void setSettingsMode(int32_t value) { settingsMode = value; }
  int32_t getCompression() const { return compression; }
  void setCompression(int32_t value) { compression = value; }
  int32_t getConnector() const { return connector; }
  void setConnector(int32_t value) { connector = value; }
  // Connector 0 or 1 (the sound card's inputs) / 2, 3 or 4 (a board's inputs).
  bool isWaveIn() const { return connector == 0 || connector == 1; }
  bool isBoard() const { return connector >= 2 && connector <= 4; }
  int32_t getAudioClass() const { return audioClass; }
  void setAudioClass(int32_t value) { audioClass = value; }
  int32_t getBoard() const { return board; }
  void setBoard(int32_t value) { board = value; }

  int32_t getBitRate() const { return bitRate; }
  // Also selects MP3.
  void setBitRate(int32_t value);
  int32_t getSamplesPerSec() const { return samplesPerSec; }
  int32_t getBitsPerSample() const { return bitsPerSample; }
  int32_t getChannels() const { return channels; }
  int32_t getSamplesPerFrame() const { return samplesPerFrame; }
  // Each also selects PCM; the samples per frame are clamped to 512..4096.
  void setSamplesPerSec(int32_t value);
  void setBitsPerSample(int32_t value);
  void setChannels(int32_t value);
  void setSamplesPerFrame(int32_t value);

  bool getBoardFlag1() const { return boardFlag1; }
  void setBoardFlag1(bool value) { boardFlag1 = value; }
  bool getBoardFlag2() const { return boardFlag2; }
  void setBoardFlag2(bool value) { boardFlag2 = value; }
  int32_t getPreAmpGain() const { return preAmpGain; }
  void setPreAmpGain(int32_t value) { preAmpGain = value; }
  int32_t getInputVolume() const { return inputVolume; }
  // Clamped to 0..100.
  void setInputVolume(int32_t value);

  const std::string& getFileName() const { return fileName; }
  void setFileName(const std::string& value) { fileName = value; }
  double getPosition() const { return position; }
  void setPosition(double seconds) { position = seconds; }
  int64_t getCurrentFrame() const { return currentFrame; }
  void setCurrentFrame(int64_t value) { currentFrame = value; }
  bool getLooping() const { return looping; }
  void setLooping(bool value) { looping = value; }
  JFlag* getEndEvent() const { return endEvent; }
  void setEndEvent(JFlag* event) { endEvent = event; }

  // Frames of a soft source, published in order; the bytes are neither owned nor copied.
  void addFrame(const uint8_t* data, uint32_t length) { frames.push_back({data, length}); }
  // The bytes of frame `index` and, when `length` is given, their count; null (length untouched)
  // for an index out of range.
  const uint8_t* getFrame(uint32_t index, uint32_t* length = nullptr) const;
  uint32_t getFrameCount() const { return static_cast<uint32_t>(frames.size()); }
  int32_t getPeriod() const { return period; }
  void setPeriod(int32_t milliseconds) { period = milliseconds; }

 private:
  struct Frame {
    const uint8_t* data;
    uint32_t length;
  };

  bool sameFrames(const MikeDesc& other) const;

  int32_t type;
  StreamInfo* streamInfo = nullptr;
  std::string host;
  int32_t proto;
  int32_t port;
  int32_t timeout;
  int32_t settingsMode;
  int32_t compression;
  int32_t connector;
  int32_t audioClass = -1;
  int32_t board;
  int32_t bitRate;
  int32_t samplesPerSec;
  int32_t bitsPerSample;
  int32_t channels;
  int32_t samplesPerFrame = 1024;
  bool boardFlag1;
  bool boardFlag2;
  int32_t preAmpGain;
  int32_t inputVolume;
  std::string fileName;
  double position;
  int64_t currentFrame;
  bool looping;
  JFlag* endEvent;
  std::vector<Frame> frames;
  int32_t period;
};
