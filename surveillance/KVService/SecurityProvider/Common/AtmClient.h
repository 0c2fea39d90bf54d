// AtmClient.h - the ATM part of a provider's data channels: the receiver's ATM address and the
// circuit socket with its bandwidth reservation.
//
// The reservation follows the configuration's QoS class: UBR none; CBR a guaranteed sending
// flow at the measured rate; VBR a controlled-load flow whose sustained rate carries the
// bandwidth margin and whose peak is pcrScrRatio percent of it. The measured rate is (frame
// bytes + the sucker's header + the packetizer's header bytes) x the frames per second divided
// by skip + 1; audio rates are taken times the bandwidth margin first.
//
// Errors: the address text must parse (JSysError "WSAStringToAddress"); reservedSocket throws
// "cannot get stream info" and "invalid stream info type", and the socket's errors.
//
// Thread safety: as DataChannel.h.
#pragma once

#include <memory>
#include <string>

#include "kvapi/kvutils/jatm/JSVCAddr.h"
#include "surveillance/KVService/SecurityProvider/Common/AtmConfig.h"
#include "surveillance/KVService/SecurityProvider/Common/DataChannel.h"

class JSVCSocket;

namespace kvsec_provider {

class IProvider::AtmClient : public IProvider::Client {
 public:
  // The sending flow a reservation asks for (the fields of the Windows Sockets flow spec).
  struct Reservation {
    int32_t qosClass;
    uint32_t tokenRate;
    uint32_t tokenBucketSize;
    uint32_t peakBandwidth;
    uint32_t serviceType;
    uint32_t maxSdu;
  };

  // `realMedia` (null allowed) sizes the reservation's frames when it differs from `media`.
  AtmClient(const AtmConfig& config, const std::string& atmAddress, IProviderMedia* media, IProviderMedia* realMedia,
            IProviderPacketizer* packetizer, int32_t skip, uint32_t* traceMask, const std::string& name);

  bool hasReservation() override { return config.getQosClass() != AtmConfig::kQosUbr; }

  // The reservation of a stream of `type` (1 video, 2 audio) with `frameBytes` per frame at
  // `frameRate` frames per second; `compression` is the descriptor's FourCC. Throws "invalid
  // stream info type" for any other type. No flows for UBR.
  static Reservation computeReservation(const AtmConfig& config, uint32_t type, uint32_t compression, int32_t frameRate,
                                        int32_t skip, uint32_t frameBytes, int32_t headerBytes, int32_t overheadBytes);

  const std::string& getAddressText() const { return addressText; }

 protected:
  // A new SVC socket (point-to-multipoint root when multicast is enabled) with the reservation
  // applied.
  JSVCSocket* reservedSocket();

  AtmConfig config;
  std::string addressText;
  JSVCAddr address;
  IProviderMedia* realMedia;
};

}  // namespace kvsec_provider
