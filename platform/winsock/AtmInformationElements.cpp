// AtmInformationElements.cpp - decoding the packed QoS information elements.
#include "platform/winsock/AtmInformationElements.h"

#include <cstring>

#include "platform/winsock/ws2atm.h"

namespace winsock {
namespace {

// Walks a packed run of information elements, each a type word, a length word that counts the
// 8-byte header, and a body, and copies the known ones into one flat result. The has flags tell
// which kinds were seen; a repeated kind overwrites the earlier one. After a false return the
// result may be partly filled.
constexpr uint32_t kHeader = 8;
constexpr uint32_t kAalLength = 24;
// Header 8, two directions of 28 bytes each, and the 4-byte best-effort word: 8 + 56 + 4 = 68.
constexpr uint32_t kTrafficLength = 68;
constexpr uint32_t kBearerLength = 13;
constexpr uint32_t kQosClassLength = 10;

uint32_t word(const uint8_t* at) {
  uint32_t value;
  // Copied rather than dereferenced because elements are not aligned: after a 13-byte bearer
  // element the next header starts at an odd offset.
  std::memcpy(&value, at, sizeof value);
  return value;
}

AtmTrafficDirection direction(const uint8_t* at) {
  return {word(at), word(at + 4), word(at + 8), word(at + 12), word(at + 16), word(at + 20), word(at + 24)};
}

}  // namespace

bool decodeInformationElements(const uint8_t* bytes, size_t length, AtmTrafficParameters* out) {
  *out = {};
  size_t at = 0;
  while (at < length) {
    if (length - at < kHeader) return false;
    const uint32_t type = word(bytes + at);
    const uint32_t size = word(bytes + at + 4);
    // The minimum also guarantees progress, since a size of 0 would loop forever. Comparing with
    // the remaining bytes avoids a sum that could overflow.
    if (size < kHeader || size > length - at) return false;
    const uint8_t* body = bytes + at + kHeader;
    switch (type) {
      case IE_AALParameters:
        if (size != kAalLength) return false;
        out->hasAal = true;
        out->aalType = word(body);
        out->forwardMaxSdu = word(body + 4);
        out->backwardMaxSdu = word(body + 8);
        out->aalMode = body[12];
        out->sscsType = body[13];
        break;
      case IE_TrafficDescriptor:
        if (size != kTrafficLength) return false;
        out->hasTraffic = true;
        out->forward = direction(body);
        out->backward = direction(body + 28);
        out->bestEffort = word(body + 56);
        break;
      case IE_BroadbandBearerCapability:
        if (size != kBearerLength) return false;
        out->hasBearer = true;
        out->bearerClass = body[0];
        out->trafficType = body[1];
        out->timingRequirements = body[2];
        out->clipping = body[3];
        out->userPlane = body[4];
        break;
      case IE_QOSClass:
        if (size != kQosClassLength) return false;
        out->hasQosClass = true;
        out->forwardQosClass = body[0];
        out->backwardQosClass = body[1];
        break;
    }
    at += size;
  }
  return true;
}

}  // namespace winsock
