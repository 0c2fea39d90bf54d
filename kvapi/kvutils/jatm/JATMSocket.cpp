// JATMSocket.cpp - connection ids and the ATM traffic parameters of the QoS block.
#include "kvapi/kvutils/jatm/JATMSocket.h"

#include <cstring>

#include "kvapi/kvutils/base/JSocket_internal.h"
#include "kvapi/kvutils/jatm/AtmQosElements.h"

namespace {

constexpr uint32_t kNotGiven = 0xFFFFFFFFu;
constexpr uint32_t kBestEffort = 1;
constexpr uint32_t kControlledLoad = 2;

// Turns the unsigned "not given" value 0xFFFFFFFF into -1, which bytesToCells passes on and
// fillAtmQosElements writes as the absent marker.
int32_t asInt(ULONG value) { return static_cast<int32_t>(value); }

}  // namespace

void JATMSocket::getConnectionId(uint32_t* vpi, uint32_t* vci, uint32_t* deviceNumber) {
  ATM_CONNECTION_ID id{};
  DWORD returned = 0;
  // The id is read into a local first, so the caller's variables stay untouched when the call
  // fails.
  if (WSAIoctl(getHandle(), SIO_GET_ATM_CONNECTION_ID, nullptr, 0, &id, sizeof id, &returned, nullptr, nullptr) ==
      SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSAIoctl");
  if (vpi) *vpi = id.VPI;
  if (vci) *vci = id.VCI;
  if (deviceNumber) *deviceNumber = id.DeviceNumber;
}

// Converts the FLOWSPECs into cells and hands them to setATMQoS, which resets those same FLOWSPECs
// to service type 1. A second call without new FLOWSPECs therefore finds no type 2 and returns,
// leaving the element block as it is.
void JATMSocket::applyQoS() {
  const QOS* qos = getQoS();
  if (!qos) return;
  const FLOWSPEC sending = qos->SendingFlowspec;
  const FLOWSPEC receiving = qos->ReceivingFlowspec;
  AtmDirectionSettings rx;
  if (isMulticast()) {
    if (sending.ServiceType != kControlledLoad) return;
    // The zeros are given values, not absent ones, so they reach the traffic descriptor as 0. Only
    // the MTU comes from the receiving side, and it stays in bytes.
    rx = {0, 0, 0, 0, asInt(receiving.MaxSduSize)};
  } else {
    // One direction with controlled load is enough; the other direction's values are then
    // converted as well, whatever its service type.
    if (sending.ServiceType != kControlledLoad && receiving.ServiceType != kControlledLoad) return;
    rx = {4, bytesToCells(asInt(receiving.TokenRate)), bytesToCells(asInt(receiving.PeakBandwidth)),
          bytesToCells(asInt(receiving.TokenBucketSize)), asInt(receiving.MaxSduSize)};
  }
  const AtmDirectionSettings tx = {4, bytesToCells(asInt(sending.TokenRate)),
                                   bytesToCells(asInt(sending.PeakBandwidth)),
                                   bytesToCells(asInt(sending.TokenBucketSize)), asInt(sending.MaxSduSize)};
  setATMQoS(tx.category, tx.scr, tx.pcr, tx.mbs, tx.mtu, rx.category, rx.scr, rx.pcr, rx.mbs, rx.mtu);
}

void JATMSocket::setATMQoS(int32_t txCategory, int32_t txSCR, int32_t txPCR, int32_t txMBS, int32_t txMTU,
                           int32_t rxCategory, int32_t rxSCR, int32_t rxPCR, int32_t rxMBS, int32_t rxMTU) {
  KV_SOCKET_LOG(kLevelDebug,
                "setATMQoS() - ATM %s QoS Parameters in cells/s : txSCR=%d txPCR=%d txMBS=%d txMTU=%d rxSCR=%d "
                "rxPCR=%d rxMBS=%d rxMTU=%d\n",
                isMulticast() ? "Multicast" : "Unicast", txSCR, txPCR, txMBS, txMTU, rxSCR, rxPCR, rxMBS, rxMTU);
  // Setting the FLOWSPECs creates the QoS block when there is none.
  setSendingFlowSpec(kNotGiven, kNotGiven, kNotGiven, kNotGiven, kNotGiven, kBestEffort, kNotGiven, kNotGiven);
  setReceivingFlowSpec(kNotGiven, kNotGiven, kNotGiven, kNotGiven, kNotGiven, kBestEffort, kNotGiven, kNotGiven);
  // Fetched only after both setters have run, since before them there may be no block and the
  // pointer would be null.
  QOS* qos = getQoS();
  // The parentheses zero the buffer, which fillAtmQosElements requires: it leaves the padding
  // bytes unwritten.
  auto* block = new char[kAtmQosElementsSize]();
  fillAtmQosElements(reinterpret_cast<uint8_t*>(block), {txCategory, txSCR, txPCR, txMBS, txMTU},
                     {rxCategory, rxSCR, rxPCR, rxMBS, rxMTU});
  // The old buffer goes only once the new one is filled. Whatever is stored in buf must be null or
  // come from new char[], because it is released here with delete[].
  delete[] qos->ProviderSpecific.buf;
  // The QoS block now owns the buffer.
  qos->ProviderSpecific = {kAtmQosElementsSize, block};
}
