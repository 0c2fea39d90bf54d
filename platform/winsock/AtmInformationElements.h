// AtmInformationElements.h - the ATM QoS information elements of a circuit, decoded.
//
// Reads the provider-specific buffer of an ATM QoS block (ws2atm.h): AAL parameters, traffic
// descriptor, broadband bearer capability and QoS class, in any order. Rates, burst sizes and
// SDU sizes keep the field-absent marker SAP_FIELD_ABSENT as they came.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winsock {

struct AtmTrafficDirection {
  uint32_t peakCellRate0, peakCellRate01;
  uint32_t sustainableCellRate0, sustainableCellRate01;
  uint32_t maxBurstSize0, maxBurstSize01;
  uint32_t tagging;
};

struct AtmTrafficParameters {
  bool hasAal = false, hasTraffic = false, hasBearer = false, hasQosClass = false;
  uint32_t aalType = 0, forwardMaxSdu = 0, backwardMaxSdu = 0;
  uint8_t aalMode = 0, sscsType = 0;
  AtmTrafficDirection forward{}, backward{};
  uint32_t bestEffort = 0;
  uint8_t bearerClass = 0, trafficType = 0, timingRequirements = 0, clipping = 0, userPlane = 0;
  uint8_t forwardQosClass = 0, backwardQosClass = 0;
};

// Decodes the elements of `bytes`. Rejects (returns false) a buffer whose elements do not fill
// it exactly, an element shorter than its header or its body, and an element of a known type
// whose length is not that type's length; elements of other types are skipped.
bool decodeInformationElements(const uint8_t* bytes, size_t length, AtmTrafficParameters* out);

}  // namespace winsock
