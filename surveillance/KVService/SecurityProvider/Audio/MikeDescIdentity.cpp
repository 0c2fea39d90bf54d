// MikeDescIdentity.cpp - when an audio source description names the same source as a request.
#include <cstring>

#include "kvapi/kvutils/core/TextCase.h"
#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"

namespace {

// Compares two descriptions for identity: the left side's type picks the case, and only the fields
// that identify that kind count. Local sources match on board and connector group, network ones on
// host, port and protocol, file ones on their list text, soft ones on frame contents and period.
// Text matches regardless of case, with the lengths compared first.
bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && toLowerString(a) == toLowerString(b);
}

}  // namespace

bool MikeDesc::sameFrames(const MikeDesc& other) const {
  if (frames.size() != other.frames.size()) return false;
  // Two empty frame lists are equal whatever their periods.
  if (frames.empty()) return true;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& a = frames[i];
    const Frame& b = other.frames[i];
    if (a.length != b.length) return false;
    // The length test keeps memcmp away from the pointers of empty frames, and equal pointers need
    // no comparison.
    if (a.length != 0 && a.data != b.data && std::memcmp(a.data, b.data, a.length) != 0) return false;
  }
  return period == other.period;
}

bool MikeDesc::operator==(const MikeDesc& other) const {
  switch (type) {
    case kNone: return other.type == kNone;
    case kLocal:
      if (other.type != kLocal || other.board != board) return false;
      // Any two sound-card connectors match each other, as do any two board connectors. The -1
      // test is one-sided: connector 3 equals a request with -1, so operand order matters.
      return (isWaveIn() && other.isWaveIn()) || (isBoard() && other.isBoard()) ||
             (other.connector == -1 && connector != -1);
    case kNetwork:
      return other.type == kNetwork && sameTextIgnoringCase(host, other.host) && port == other.port &&
             proto == other.proto;
    case kFile: return other.type == kFile && sameTextIgnoringCase(fileName, other.fileName);
    case kSoft: return other.type == kSoft && sameFrames(other);
    default: return false;
  }
}
