// CameraDesc.cpp - construction, copies, the grouped settings and the stream descriptor of a
// camera description.
#include "surveillance/KVService/SecurityProvider/Video/CameraDesc.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

namespace {

// Builds, copies and edits a camera description and works out its frame rate. clear gives the base
// state that construction and assign start from. The kind selects which group the frame size and
// quality calls work on, so it must be set before them. The rate is a fraction written by the
// video format setters and by setStreamInfo, where the last call wins, and videoInfo reads it
// together with the stream descriptor.
constexpr uint32_t kCodecKvv2 = fourCC("KVV2");

// Consulted only by setHardwareFormat; setFormats stores its hardware format without this test.
bool isHardwareFormat(int32_t format) {
  static constexpr int32_t kFormats[] = {4353, 4614, 4615, 4876, 8448, 8450, 8451, 8712, 8713, 8714};
  for (const int32_t accepted : kFormats)
    if (format == accepted) return true;
  return false;
}

}  // namespace

CameraDesc::CameraDesc() { clear(); }

CameraDesc::CameraDesc(const CameraDesc& other) : JSerializableObject(other) {
  // Gives the plain fields defined values before assign can throw. The descriptor pointer is
  // already null from its initializer, so the free in clear does nothing.
  clear();
  assign(other);
}

CameraDesc& CameraDesc::operator=(const CameraDesc& other) {
  if (this != &other) assign(other);
  return *this;
}

// Uses free because the descriptor is malloc'd; the lists release themselves.
CameraDesc::~CameraDesc() { std::free(mStreamInfo); }

void CameraDesc::clear() {
  mType = -1;
  mTemporalLevel = 0;
  mBandwidth = 0;
  mFpsNumerator = 5000;
  mFpsDenominator = 100;
  std::free(mStreamInfo);
  // Nulled at once so that a later clear or the destructor cannot free it twice.
  mStreamInfo = nullptr;
  mHost[0] = '\0';
  mProto = -1;
  mPort = -1;
  mTimeout = -1;
  mMaxFrameSize = -1;
  mQuality = -1;
  mSettingsMode = -1;
  mParams.clear();
  mLabel[0] = '\0';
  mBoard = -1;
  mLocalMaxFrameSize = -1;
  mLocalQuality = -1;
  mVideoFormat = 4614;
  mHardwareFormat = 4614;
  mTemporalOption = 0;
  mBoardOption = -1;
  mFileName[0] = '\0';
  mFileIndex = -1;
  mFileSeconds = 0.0;
  mFileFrames = 0;
  mFileDuration = 0;
  mFileFlag = true;
  mFrames.clear();
  mFramePeriod = 0;
  mSequenceStep = 1;
}

void CameraDesc::assign(const CameraDesc& other) {
  // Without this test, clear would wipe the source before it is copied.
  if (this == &other) return;
  // Duplicated before clear, so running out of memory here leaves this description as it was. A
  // null result counts as a failure only when the source has a descriptor.
  StreamInfo* descriptor = StreamInfo::duplicate(other.mStreamInfo);
  if (other.mStreamInfo != nullptr && descriptor == nullptr) throw new JTextError("out of memory", __FILE__, __LINE__);
  clear();
  mType = other.mType;
  mTemporalLevel = other.mTemporalLevel;
  mBandwidth = other.mBandwidth;
  mFpsNumerator = other.mFpsNumerator;
  mFpsDenominator = other.mFpsDenominator;
  mStreamInfo = descriptor;
  std::memcpy(mHost, other.mHost, sizeof mHost);
  mProto = other.mProto;
  mPort = other.mPort;
  mTimeout = other.mTimeout;
  mMaxFrameSize = other.mMaxFrameSize;
  mQuality = other.mQuality;
  mSettingsMode = other.mSettingsMode;
  mParams = other.mParams;
  std::memcpy(mLabel, other.mLabel, sizeof mLabel);
  mBoard = other.mBoard;
  mLocalMaxFrameSize = other.mLocalMaxFrameSize;
  mLocalQuality = other.mLocalQuality;
  mVideoFormat = other.mVideoFormat;
  mHardwareFormat = other.mHardwareFormat;
  mTemporalOption = other.mTemporalOption;
  mBoardOption = other.mBoardOption;
  std::memcpy(mFileName, other.mFileName, sizeof mFileName);
  mFileIndex = other.mFileIndex;
  mFileSeconds = other.mFileSeconds;
  mFileFrames = other.mFileFrames;
  mFileDuration = other.mFileDuration;
  mFileFlag = other.mFileFlag;
  mFrames = other.mFrames;
  mFramePeriod = other.mFramePeriod;
  mSequenceStep = other.mSequenceStep;
}

void CameraDesc::setHost(const char* text) { copyTextField(mHost, sizeof mHost, text); }

void CameraDesc::setFileName(const char* text) { copyTextField(mFileName, sizeof mFileName, text); }

// The kind at the time of the call decides the group. With kind -1, 2 or 3 the value is dropped,
// and a later setType does not bring it back.
void CameraDesc::setMaxFrameSize(int32_t value) {
  if (mType == SharedCam::kLocal) {
    mLocalMaxFrameSize = SharedCam::clampFrameSize(value);
    mLocalQuality = -1;
  } else if (mType == SharedCam::kNetwork) {
    mMaxFrameSize = SharedCam::clampFrameSize(value);
    mQuality = -1;
  }
}

int32_t CameraDesc::maxFrameSize() const {
  if (mType == SharedCam::kLocal) return mLocalMaxFrameSize;
  if (mType == SharedCam::kNetwork) return mMaxFrameSize;
  return -1;
}

void CameraDesc::setQuality(int32_t value) {
  if (mType == SharedCam::kLocal) {
    mLocalQuality = value;
    mLocalMaxFrameSize = -1;
  } else if (mType == SharedCam::kNetwork) {
    mQuality = value;
    mMaxFrameSize = -1;
  }
}

int32_t CameraDesc::quality() const {
  if (mType == SharedCam::kLocal) return mLocalQuality;
  if (mType == SharedCam::kNetwork) return mQuality;
  return -1;
}

// A stored code may itself be 0, so compare the index with paramCount to tell an entry from a
// miss.
uint32_t CameraDesc::param(uint32_t index, uint32_t* value) const {
  if (index >= mParams.size()) return 0;
  if (value != nullptr) *value = mParams[index].second;
  return mParams[index].first;
}

const uint8_t* CameraDesc::frame(uint32_t index, uint32_t* length) const {
  if (index >= mFrames.size()) return nullptr;
  if (length != nullptr) *length = mFrames[index].length;
  return mFrames[index].data;
}

// Without refuseOthers an unlisted line count keeps the rate already set. 5994/100 stands for
// 59.94 and 5000/100 for 50.
void CameraDesc::setRateFromLines(int32_t format, bool refuseOthers) {
  switch (SharedCam::linesOf(format)) {
    case 525:
      mFpsNumerator = 5994;
      mFpsDenominator = 100;
      break;
    case 625:
      mFpsNumerator = 5000;
      mFpsDenominator = 100;
      break;
    default:
      if (refuseOthers) throw new JTextError("invalid video format", __FILE__, __LINE__);
      break;
  }
}

void CameraDesc::setVideoFormat(int32_t format) {
  // Stored before the check, so after a refusal the new format stands beside the previous rate.
  mVideoFormat = format;
  setRateFromLines(format, true);
}

void CameraDesc::setHardwareFormat(int32_t format) {
  mHardwareFormat = format;
  if (!isHardwareFormat(format)) throw new JTextError("invalid video format", __FILE__, __LINE__);
}

void CameraDesc::setFormats(int32_t videoFormat, int32_t hardwareFormat) {
  mVideoFormat = videoFormat;
  mHardwareFormat = hardwareFormat;
  setRateFromLines(videoFormat, true);
}

void CameraDesc::setStreamInfo(StreamInfo* descriptor) {
  if (descriptor == nullptr) throw new JTextError("stream info null pointer", __FILE__, __LINE__);
  // The old descriptor is freed first, so the argument must not be the one already held.
  std::free(mStreamInfo);
  mStreamInfo = descriptor;
  StreamVideoPart& video = descriptor->video;
  const int32_t format = SharedCam::mapInputFormat(static_cast<int32_t>(video.videoFormat));
  // The mapped format is written back into the descriptor, so videoInfo reports that one.
  video.videoFormat = static_cast<uint32_t>(format);
  // With no line count to go by, the rate comes from the descriptor, even if its denominator is 0.
  if (SharedCam::linesOf(format) == 0) {
    mFpsNumerator = video.fpsNumerator;
    mFpsDenominator = video.fpsDenominator;
  } else {
    setRateFromLines(format, false);
  }
  const uint32_t compression = video.bmi.biCompression;
  if (compression == kCodecKvv2) {
    // The word takes bytes 84 to 87, hence the minimum of 88; a shorter descriptor keeps the
    // previous level.
    if (descriptor->infoSize >= 88) std::memcpy(&mTemporalLevel, descriptor->bytes() + 84, sizeof mTemporalLevel);
  } else if (compression == 0 || compression == kCodecKvv1) {
    mTemporalLevel = 0;
  }
}

CameraDesc::VideoInfo CameraDesc::videoInfo() const {
  if (mStreamInfo == nullptr) throw new JTextError("invalid stream info pointer", __FILE__, __LINE__);
  const StreamVideoPart& video = mStreamInfo->video;
  // Multiplied in 64 bits because a numerator above 42949672 would overflow 32 bits when scaled by
  // 100. The division rounds down: 30000/1001 gives 2997. A zero denominator gives 0.
  const uint32_t rate =
      mFpsDenominator == 0 ? 0 : static_cast<uint32_t>(uint64_t{mFpsNumerator} * 100 / mFpsDenominator);
  return {video.vidx, video.vidy, video.videoFormat, rate, video.fieldFlags};
}
