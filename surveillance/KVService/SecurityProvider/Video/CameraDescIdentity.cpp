// CameraDescIdentity.cpp - when two camera descriptions name the same source.
#include <cstring>

#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

// Decides whether two camera descriptions name the same source. equals lets the kind of the
// left-hand description choose the fields that matter and demands the same kind on the right; for
// the soft kind it hands over to sameFrames, which compares the frame lists in order. Fields
// outside the chosen case, such as the timeout of a network camera, have no influence on the
// answer.
bool CameraDesc::sameFrames(const CameraDesc& other) const {
  if (mFrames.size() != other.mFrames.size()) return false;
  // Two empty lists match whatever their frame period and sequence step are, because this returns
  // before those are compared.
  if (mFrames.empty()) return true;
  for (size_t i = 0; i < mFrames.size(); ++i) {
    const Frame& a = mFrames[i];
    const Frame& b = other.mFrames[i];
    if (a.length != b.length || a.tag != b.tag) return false;
    // A shared data pointer saves the byte comparison, and the length test keeps memcmp away from
    // the pointers of empty frames.
    if (a.length != 0 && a.data != b.data && std::memcmp(a.data, b.data, a.length) != 0) return false;
  }
  return mFramePeriod == other.mFramePeriod && mSequenceStep == other.mSequenceStep;
}

bool CameraDesc::equals(const CameraDesc& other) const {
  switch (mType) {
    case SharedCam::kLocal: return other.mType == SharedCam::kLocal && mBoard == other.mBoard;
    case SharedCam::kNetwork:
      return other.mType == SharedCam::kNetwork && sameTextIgnoringCase(mHost, other.mHost) && mPort == other.mPort &&
             mProto == other.mProto;
    case SharedCam::kFile: return other.mType == SharedCam::kFile && sameTextIgnoringCase(mFileName, other.mFileName);
    case SharedCam::kSoft: return other.mType == SharedCam::kSoft && sameFrames(other);
    // Two descriptions of type -1 are equal to each other, while any other unlisted type is
    // unequal even to itself.
    case -1: return other.mType == -1;
    default: return false;
  }
}
