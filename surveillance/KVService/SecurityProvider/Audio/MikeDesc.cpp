// MikeDesc.cpp - construction, copies, defaults and the field rules of an audio source description.
#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"

#include <algorithm>
#include <cstdlib>

#include "kvapi/kvutils/base/JError.h"

// Most fields have no initialiser in the class and get their first value from `reset`, so a new
// field needs a default there.
MikeDesc::MikeDesc() : JRPCObject("SharedMike::MikeDesc") { reset(); }

// Relies on the null initialiser of `streamInfo`, because `reset` frees that pointer before
// setting it.
MikeDesc::MikeDesc(const MikeDesc& other) : JRPCObject(other) {
  reset();
  copy(other);
}

MikeDesc& MikeDesc::operator=(const MikeDesc& other) {
  if (this != &other) assign(other);
  return *this;
}

MikeDesc::~MikeDesc() { std::free(streamInfo); }

void MikeDesc::copy(const MikeDesc& other) {
  // Without this check a self-copy would free the descriptor and then duplicate the freed memory.
  if (this == &other) return;
  std::free(streamInfo);
  streamInfo = StreamInfo::duplicate(other.streamInfo);
  type = other.type;
  host = other.host;
  proto = other.proto;
  port = other.port;
  timeout = other.timeout;
  settingsMode = other.settingsMode;
  compression = other.compression;
  connector = other.connector;
  audioClass = other.audioClass;
  board = other.board;
  bitRate = other.bitRate;
  samplesPerSec = other.samplesPerSec;
  bitsPerSample = other.bitsPerSample;
  channels = other.channels;
  samplesPerFrame = other.samplesPerFrame;
  boardFlag1 = other.boardFlag1;
  boardFlag2 = other.boardFlag2;
  preAmpGain = other.preAmpGain;
  inputVolume = other.inputVolume;
  fileName = other.fileName;
  position = other.position;
  currentFrame = other.currentFrame;
  looping = other.looping;
  endEvent = other.endEvent;
  // Copies the list but not the frame bytes, so they must outlive each copy of the description.
  frames = other.frames;
  period = other.period;
}

void MikeDesc::assign(const MikeDesc& other) {
  // Must come before `reset`, which would wipe the source of a self-assignment.
  if (this == &other) return;
  reset();
  copy(other);
}

void MikeDesc::reset() {
  std::free(streamInfo);
  streamInfo = nullptr;
  type = kNone;
  host.clear();
  proto = -1;
  port = -1;
  timeout = -1;
  settingsMode = -1;
  compression = -1;
  connector = -1;
  board = -1;
  bitRate = -1;
  samplesPerSec = -1;
  bitsPerSample = -1;
  channels = -1;
  boardFlag1 = false;
  boardFlag2 = true;
  preAmpGain = 0;
  inputVolume = 25;
  fileName.clear();
  position = 0.0;
  currentFrame = 0;
  looping = true;
  endEvent = nullptr;
  frames.clear();
  period = 0;
}

void MikeDesc::setStreamInfo(StreamInfo* info) {
  if (info == nullptr) throw new JTextError("stream info null pointer", __FILE__, __LINE__);
  // Handing back the pointer already held must not free it, or the description would keep a
  // dangling one.
  if (info != streamInfo) std::free(streamInfo);
  streamInfo = info;
}

// Returned by value, so the figures stay valid after the descriptor is replaced.
MikeDesc::AudioFormat MikeDesc::copyStreamInfo() const {
  if (streamInfo == nullptr) throw new JTextError("invalid stream info pointer", __FILE__, __LINE__);
  const StreamAudioPart& audio = streamInfo->audio;
  return {audio.wfx.nSamplesPerSec, audio.wfx.wBitsPerSample, audio.wfx.nChannels, audio.chunk};
}

// The last setter decides the compression: setBitRate followed by setChannels leaves PCM selected,
// with the bit rate still stored.
void MikeDesc::setBitRate(int32_t value) {
  bitRate = value;
  compression = kMp3;
}

void MikeDesc::setSamplesPerSec(int32_t value) {
  samplesPerSec = value;
  compression = kPcm;
}

void MikeDesc::setBitsPerSample(int32_t value) {
  bitsPerSample = value;
  compression = kPcm;
}

void MikeDesc::setChannels(int32_t value) {
  channels = value;
  compression = kPcm;
}

void MikeDesc::setSamplesPerFrame(int32_t value) {
  // A request for 100 becomes 512 and one for 8000 becomes 4096, without an error, so read the
  // value back when the exact size matters.
  samplesPerFrame = std::clamp(value, kMinSamplesPerFrame, kMaxSamplesPerFrame);
  compression = kPcm;
}

// Out-of-range values are pulled in, not refused: 130 is stored as 100 and -5 as 0.
void MikeDesc::setInputVolume(int32_t value) { inputVolume = std::clamp(value, 0, 100); }

// The pointer leads to the bytes given to addFrame, valid as long as their owner keeps them. An
// index equal to the frame count is already out of range.
const uint8_t* MikeDesc::getFrame(uint32_t index, uint32_t* length) const {
  if (index >= frames.size()) return nullptr;
  if (length != nullptr) *length = frames[index].length;
  return frames[index].data;
}
