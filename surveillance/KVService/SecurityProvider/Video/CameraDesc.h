// CameraDesc.h - the description of one video source of the service side (SharedCam::CameraDesc):
// a board input, a remote video server's stream, a recorded file, or a generated ("soft")
// sequence of encoded frames.
//
// It carries the source's identity, the encoding settings to ask for, and once the source is
// open the descriptor of its stream. Kinds: -1 none, 0 local, 1 network, 2 file, 3 soft. Each
// kind reads only its own group of fields; in the network and in the local group at most one of
// the maximum frame size and the quality is set (setting one resets the other to -1).
//
// Identity (equals): local by board; network by host (case of A to Z ignored), port and proto;
// file by file name (case of A to Z ignored); soft by frames (lengths, bytes, tags) and, when
// there are frames, period and step; two descriptions without a kind are equal. Nothing else
// takes part.
//
// Serialised (JSerializableObject.h) as the required keys "type", then local "board" and
// "informat" (the video format), network "host", "proto", "port", "timeout", file "filename";
// soft and kind-less descriptions neither save nor load.
//
// Ownership: the stream descriptor is owned (std::free'd); frame bytes are not: they must
// outlive every description that lists them, copies included. Copies are deep otherwise.
// Errors: refusals throw JTextError* with the texts given at each operation.
// Thread safety: none; a plain value used by one thread at a time.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/Common/JSerializableObject.h"

class CameraDesc : public JSerializableObject {
 public:
  // What videoInfo gives: from the descriptor the picture size, format and scale word (the word
  // after the rate denominator), and the description's rate in hundredths of a frame per second.
  struct VideoInfo {
    uint32_t width;
    uint32_t height;
    uint32_t videoFormat;
    uint32_t framesPerSecond100;
    uint32_t scale;
  };

  CameraDesc();
  CameraDesc(const CameraDesc& other);
  CameraDesc& operator=(const CameraDesc& other);
  ~CameraDesc() override;

  // Clears, then copies every field; the descriptor is duplicated, parameters and frames are
  // copied item by item (frame bytes shared).
  void assign(const CameraDesc& other);
  // Kind -1, rates 5000/100, formats 4614, fileFlag true, sequenceStep 1, every other number -1
  // or 0 as declared, texts empty, lists empty, the descriptor freed.
  void clear();

  bool equals(const CameraDesc& other) const;
  bool operator==(const CameraDesc& other) const { return equals(other); }
  bool operator!=(const CameraDesc& other) const { return !equals(other); }

  int32_t type() const { return mType; }
  void setType(int32_t kind) { mType = kind; }
  uint32_t temporalLevel() const { return mTemporalLevel; }
  void setTemporalLevel(uint32_t level) { mTemporalLevel = level; }
  uint32_t bandwidth() const { return mBandwidth; }
  void setBandwidth(uint32_t level) { mBandwidth = level; }
  uint32_t fpsDenominator() const { return mFpsDenominator; }

  const char* host() const { return mHost; }
  // Cut to 255 characters; null is empty.
  void setHost(const char* text);
  int32_t proto() const { return mProto; }
  void setProto(int32_t code) { mProto = code; }
  int32_t port() const { return mPort; }
  void setPort(int32_t value) { mPort = value; }
  int32_t timeout() const { return mTimeout; }
  void setTimeout(int32_t ms) { mTimeout = ms; }

  // Local and network descriptions: the group's frame size becomes clampFrameSize(value) and its
  // quality -1. Other kinds: nothing.
  void setMaxFrameSize(int32_t value);
  // -1 for kinds other than local and network.
  int32_t maxFrameSize() const;
  // Local and network descriptions: the group's quality becomes `value` and its frame size -1.
  void setQuality(int32_t value);
  int32_t quality() const;

  int32_t settingsMode() const { return mSettingsMode; }
  void setSettingsMode(int32_t mode) { mSettingsMode = mode; }
  const char* label() const { return mLabel; }
  int32_t board() const { return mBoard; }
  void setBoard(int32_t channel) { mBoard = channel; }

  // Board parameters (code, value), applied in list order when capture starts.
  void copyParams(const CameraDesc& other) { mParams = other.mParams; }
  void addParam(uint32_t code, uint32_t value) { mParams.emplace_back(code, value); }
  void clearParams() { mParams.clear(); }
  uint32_t paramCount() const { return static_cast<uint32_t>(mParams.size()); }
  // The code of entry `index`, its value into `value` when given; 0 (value untouched) for an
  // index out of range.
  uint32_t param(uint32_t index, uint32_t* value) const;

  // Stores the format, then sets the rate from its line count (525: 5994/100, 625: 5000/100);
  // another line count throws "invalid video format", the format staying stored.
  void setVideoFormat(int32_t format);
  // Stores the format; anything but 4353, 4614, 4615, 4876, 8448, 8450, 8451, 8712, 8713 and 8714
  // throws "invalid video format", the format staying stored.
  void setHardwareFormat(int32_t format);
  // Stores both, then sets the rate from the video format as setVideoFormat does.
  void setFormats(int32_t videoFormat, int32_t hardwareFormat);
  int32_t videoFormat() const { return mVideoFormat; }
  int32_t hardwareFormat() const { return mHardwareFormat; }
  int32_t temporalOption() const { return mTemporalOption; }
  void setTemporalOption(int32_t option) { mTemporalOption = option; }
  void setBoardOption(int32_t option) { mBoardOption = option; }
  int32_t boardOption() const { return mBoardOption; }

  const char* fileName() const { return mFileName; }
  // Cut to 255 characters; null is empty.
  void setFileName(const char* text);
  int32_t fileIndex() const { return mFileIndex; }
  void setFileFlag(bool flag) { mFileFlag = flag; }
  double fileSeconds() const { return mFileSeconds; }
  void setFileSeconds(double seconds) { mFileSeconds = seconds; }
  int64_t fileFrames() const { return mFileFrames; }
  void setFileFrames(int64_t frames) { mFileFrames = frames; }
  int64_t fileDuration() const { return mFileDuration; }
  void setFileDuration(int64_t duration) { mFileDuration = duration; }

  // Frames of a soft source; the bytes are not copied.
  void addFrame(const uint8_t* data, uint32_t length, uint32_t tag) { mFrames.push_back({data, length, tag}); }
  void clearFrames() { mFrames.clear(); }
  uint32_t frameCount() const { return static_cast<uint32_t>(mFrames.size()); }
  // The bytes of frame `index`, their length into `length` when given; null (length untouched)
  // for an index out of range.
  const uint8_t* frame(uint32_t index, uint32_t* length) const;
  void setFramePeriod(uint32_t ms) { mFramePeriod = ms; }
  uint32_t framePeriod() const { return mFramePeriod; }
  // The tag word of frame `index`; 0 for an index out of range.
  uint32_t frameTag(uint32_t index) const { return index < mFrames.size() ? mFrames[index].tag : 0; }
  uint32_t sequenceStep() const { return mSequenceStep; }
  void setSequenceStep(uint32_t step) { mSequenceStep = step; }

  // The owned descriptor, or null.
  const StreamInfo* streamInfo() const { return mStreamInfo; }
  // Takes `descriptor` over (std::malloc'd): its format word becomes mapInputFormat of itself;
  // the rate follows the format's line count (525: 5994/100, 625: 5000/100) or else the
  // descriptor's own rate; a KVV2 descriptor sets temporalLevel to its word at byte 84 (when it
  // is at least 88 bytes long), KVV1 or no compression sets 0, others leave it. Null throws
  // "stream info null pointer" and changes nothing.
  void setStreamInfo(StreamInfo* descriptor);
  // Throws "invalid stream info pointer" without a descriptor.
  VideoInfo videoInfo() const;

  // False for soft and kind-less descriptions (nothing appended) or a missing key on load.
  bool save(VariableList& out, int32_t index) override;
  bool load(const JParams& in, int32_t index) override;
  // The fields depend on the kind: save and load register them.
  void describeFields() override {}

 private:
  struct Frame {
    const uint8_t* data;
    uint32_t length;
    uint32_t tag;
  };

  // The kind's keys ("type" first when `withType`); false for soft and other kinds.
  bool describeKind(bool withType);
  bool sameFrames(const CameraDesc& other) const;
  void setRateFromLines(int32_t format, bool refuseOthers);

  int32_t mType;
  uint32_t mTemporalLevel;
  uint32_t mBandwidth;
  uint32_t mFpsNumerator;
  uint32_t mFpsDenominator;
  StreamInfo* mStreamInfo = nullptr;
  // network
  char mHost[FieldDescriptor::kTextCapacity];
  int32_t mProto;
  int32_t mPort;
  int32_t mTimeout;
  int32_t mMaxFrameSize;
  int32_t mQuality;
  // local
  int32_t mSettingsMode;
  std::vector<std::pair<uint32_t, uint32_t>> mParams;
  char mLabel[FieldDescriptor::kTextCapacity];
  int32_t mBoard;
  int32_t mLocalMaxFrameSize;
  int32_t mLocalQuality;
  int32_t mVideoFormat;
  int32_t mHardwareFormat;
  int32_t mTemporalOption;
  int32_t mBoardOption;
  // file
  char mFileName[FieldDescriptor::kTextCapacity];
  int32_t mFileIndex;
  double mFileSeconds;
  int64_t mFileFrames;
  int64_t mFileDuration;
  bool mFileFlag;
  // soft
  std::vector<Frame> mFrames;
  uint32_t mFramePeriod;
  uint32_t mSequenceStep;
};
