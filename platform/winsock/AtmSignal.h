// AtmSignal.h - the call signalling between ATM endpoints of the stand-in, one datagram a message.
//
// SETUP goes from the caller's signalling port to the called socket's booked port; CONNECT and
// RELEASE go between the signalling ports of the two ends. An answer must echo the call
// reference of its SETUP, and a RELEASE of an established circuit must come from the far end's
// signalling port, so a stray datagram cannot answer or end a call.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/winsock/ws2qos.h"

namespace winsock {

inline constexpr uint32_t kAtmSignalMagic = 0x5441564Bu;  // "KVAT"
inline constexpr uint32_t kMaxInformationElements = 1024;

enum class AtmSignalType : uint32_t { Setup = 1, Connect = 2, Release = 3 };

struct AtmSignal {
  uint32_t magic = kAtmSignalMagic;
  AtmSignalType type = AtmSignalType::Setup;
  uint64_t callReference = 0;
  uint16_t dataPort = 0;            // the sender's data port
  uint16_t signalPort = 0;          // the sender's signalling port
  uint8_t callingAddress[20] = {};  // SETUP: the caller's NSAP address with its selector
  uint32_t hasQos = 0;              // SETUP: the FLOWSPECs and elements below are given
  FLOWSPEC sending = {};
  FLOWSPEC receiving = {};
  uint32_t elementsLength = 0;
  uint8_t elements[kMaxInformationElements] = {};
};

// The message in `bytes`; nothing when it is not a whole, well-formed signal.
inline std::optional<AtmSignal> readSignal(const void* bytes, int length) {
  AtmSignal signal;
  if (length != static_cast<int>(sizeof signal)) return std::nullopt;
  std::memcpy(&signal, bytes, sizeof signal);
  const uint32_t type = static_cast<uint32_t>(signal.type);
  if (signal.magic != kAtmSignalMagic || type < 1 || type > 3 || signal.elementsLength > kMaxInformationElements)
    return std::nullopt;
  return signal;
}

}  // namespace winsock
