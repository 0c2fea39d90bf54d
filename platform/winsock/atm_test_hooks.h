// atm_test_hooks.h - seams for tests of the ATM stand-in: adapters, set-up time, circuit QoS.
//
// Product code never includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/winsock/AtmInformationElements.h"
#include "platform/winsock/winsock2.h"

namespace kvtest {

// Replaces the adapters (device n = entry n; each selector byte is cleared). An empty list
// leaves the process without ATM. resetAtmNetwork restores the one default adapter and the
// 10 s call set-up time.
void setAtmAdapters(const std::vector<std::array<uint8_t, 20>>& adapters);
void setAtmCallSetupLimit(DWORD ms);
void resetAtmNetwork();

// What one end of a circuit keeps of its QoS.
struct AtmCircuitQos {
  FLOWSPEC sending;
  FLOWSPEC receiving;
  std::vector<uint8_t> elements;          // the provider-specific buffer as passed
  winsock::AtmTrafficParameters traffic;  // `elements` decoded
  bool decoded;                           // false when `elements` did not decode
};
// The QoS kept for ATM socket `s`; false when `s` is not an ATM socket or keeps none.
bool atmCircuitQos(SOCKET s, AtmCircuitQos* out);

}  // namespace kvtest
