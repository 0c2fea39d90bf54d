// AtmConfig.h - how a provider's ATM data channels open and reserve their circuits.
//
// Receivers share one point-to-multipoint circuit when `multicastEnabled`, else each gets its
// own. `mtu` is the AAL5 frame size (header included) and the largest SDU of a reservation;
// `qosClass` chooses the reservation (CBR, UBR: none, VBR), sized from the measured data rate
// times `bandwidthMargin` percent, with the peak at `pcrScrRatio` percent of the sustained rate
// for VBR. `interfaceNumber` is reported only.
//
// Thread safety: a plain value; copies are independent.
#pragma once

#include <cstdint>

class AtmConfig {
 public:
  static constexpr int32_t kQosCbr = 0;
  static constexpr int32_t kQosUbr = 1;
  static constexpr int32_t kQosVbr = 2;

  // "CBR", "UBR" or "VBR" for the classes 0 to 2; null for any other value.
  static const char* qosClassName(int32_t qosClass);
  // The class of the exact text "CBR", "UBR" or "VBR"; -1 for any other text or null.
  static int32_t qosClassFromName(const char* name);

  bool getMulticastEnabled() const { return multicastEnabled; }
  int32_t getInterfaceNumber() const { return interfaceNumber; }
  int32_t getMtu() const { return mtu; }
  int32_t getPcrScrRatio() const { return pcrScrRatio; }
  int32_t getBandwidthMargin() const { return bandwidthMargin; }
  int32_t getQosClass() const { return qosClass; }

  void setMulticastEnabled(bool value) { multicastEnabled = value; }
  void setInterfaceNumber(int32_t value) { interfaceNumber = value; }
  void setMtu(int32_t value) { mtu = value; }
  void setPcrScrRatio(int32_t value) { pcrScrRatio = value; }
  void setBandwidthMargin(int32_t value) { bandwidthMargin = value; }
  // Accepts 0, 1 and 2; any other value throws JTextError "invalid qos" and changes nothing.
  void setQosClass(int32_t value);

 private:
  bool multicastEnabled = false;
  int32_t interfaceNumber = 0;
  int32_t mtu = 8192;
  int32_t pcrScrRatio = 400;
  int32_t bandwidthMargin = 100;
  int32_t qosClass = kQosUbr;
};
