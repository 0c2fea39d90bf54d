// AtmClient.cpp - the ATM address and the reserved circuit socket of ATM data channels.
#include "surveillance/KVService/SecurityProvider/Common/AtmClient.h"

#include <algorithm>
#include <cstdlib>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/IMedia.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"

namespace kvsec_provider {

namespace {

// Turns a medium's frame size and rate into an ATM bandwidth reservation and creates the socket
// that carries it. reservedSocket collects the figures from the medium, the sucker and the
// packetizer, lets the static computeReservation do the arithmetic, and applies the result to a
// new socket. It needs an attached medium and sucker, which the base constructor provides. The
// constructor itself opens no socket.
constexpr int kFullDebug = 1;
constexpr int kDebug = 3;
constexpr uint32_t kMinBucket = 20480;
constexpr uint32_t kServiceGuaranteed = 3;
constexpr uint32_t kServiceControlledLoad = 2;
constexpr uint32_t kServiceNoTraffic = 0;

}  // namespace

// The base attaches the medium first, so a medium it refuses throws before the address is parsed.
// addressText must stay declared before address, which is built from its characters. Text beyond
// 256 characters is cut off.
IProvider::AtmClient::AtmClient(const AtmConfig& config, const std::string& atmAddress, IProviderMedia* media,
                                IProviderMedia* realMedia, IProviderPacketizer* packetizer, int32_t skip,
                                uint32_t* traceMask, const std::string& name)
    : Client(config.getMtu(), media, packetizer, skip, traceMask, name),
      config(config),
      addressText(atmAddress.substr(0, 256)),
      address(addressText.c_str()),
      realMedia(realMedia) {}

// Example for video: 10000 frame bytes, header 12, overhead 88, 25 frames per second, skip 4,
// margin 120, MTU 8192 and ratio 400 give 10100 x 5 = 50500 bytes per second. CBR then asks for
// rate 50500, peak 60600 and bucket 24576. VBR asks for rate 60600, peak 242400 and bucket 20480 x
// 4 x 4 = 327680, or 81920 for kCodecKvv1.
IProvider::AtmClient::Reservation IProvider::AtmClient::computeReservation(const AtmConfig& config, uint32_t type,
                                                                           uint32_t compression, int32_t frameRate,
                                                                           int32_t skip, uint32_t frameBytes,
                                                                           int32_t headerBytes, int32_t overheadBytes) {
  // Integer division: 25 frames with skip 3 count as 6, and a skip that reaches the frame rate
  // gives 0 and so zero rates. A skip of -1 would divide by zero.
  const int32_t freq = frameRate / (skip + 1);
  const int32_t total = static_cast<int32_t>(frameBytes) + headerBytes;
  int32_t tokenRate = (total + overheadBytes) * freq;
  const uint32_t bucket = std::max<uint32_t>(static_cast<uint32_t>(total), kMinBucket);
  const int32_t burstFactor = compression == kCodecKvv1 ? 1 : 4;
  int32_t extra = 0;
  if (type == kStreamTypeVideo) {
    // For video the margin is held back and added below, so the CBR token rate stays without it.
    // Audio has it in the rate already and keeps extra at 0, which avoids applying it twice.
    extra = config.getBandwidthMargin() - 100;
  } else if (type == kStreamTypeAudio) {
    tokenRate = static_cast<int32_t>(config.getBandwidthMargin() * tokenRate * 0.01);
  } else {
    // Thrown before the QoS class is looked at, so a bad type fails for UBR too.
    throw new JTextError("invalid stream info type", __FILE__, __LINE__);
  }
  // UBR matches neither branch below and returns these zero flows, with only the class and the
  // largest SDU filled in.
  Reservation r = {config.getQosClass(), 0, 0, 0, 0, static_cast<uint32_t>(config.getMtu())};
  if (r.qosClass == AtmConfig::kQosCbr) {
    r.tokenRate = static_cast<uint32_t>(tokenRate);
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): the configured margin may be negative, truncation kept
    r.peakBandwidth = static_cast<uint32_t>((extra + 100) * tokenRate * 0.01 + 0.5);
    r.tokenBucketSize = static_cast<uint32_t>(3 * config.getMtu());
    r.serviceType = kServiceGuaranteed;
  } else if (r.qosClass == AtmConfig::kQosVbr) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): the configured margin may be negative, truncation kept
    const auto scr = static_cast<uint32_t>((extra + 100) * tokenRate * 0.01 + 0.5);
    r.tokenRate = scr;
    r.tokenBucketSize = static_cast<uint32_t>(burstFactor) * bucket * 4;
    // Ratio times rate is an unsigned 32-bit product before the scaling, so it must stay below
    // 2^32.
    r.peakBandwidth = static_cast<uint32_t>(config.getPcrScrRatio() * scr * 0.01);
    r.serviceType = kServiceControlledLoad;
  }
  return r;
}

JSVCSocket* IProvider::AtmClient::reservedSocket() {
  MediaInfo info;
  info.size = MediaInfo::kHeadSize;
  getMedia()->getMediaInfo(info);
  // From here on this method owns the descriptor and frees it on both the normal and the error
  // path.
  if (info.streamInfo == nullptr) throw new JTextError("cannot get stream info", __FILE__, __LINE__);
  std::unique_ptr<JSVCSocket> made;
  try {
    uint32_t frameBytes = getMedia()->getFrameSize();
    if (realMedia != nullptr && realMedia != getMedia()) {
      // Only the frame size comes from the real medium; the frame rate and the descriptor remain
      // those of the attached one.
      frameBytes = realMedia->getFrameSize();
      providerLog(*this, kDebug, "createSocket() - Getting MaxBufferSize from poIRealMedia: %d\n",
                  static_cast<int32_t>(frameBytes));
    }
    const int32_t header = getSucker()->getHeaderSize();
    const int32_t total = static_cast<int32_t>(frameBytes) + header;
    // The packetizer is asked about the frame with its header included, since that is what it has
    // to split.
    const int32_t overhead = getPacketizer() != nullptr ? getPacketizer()->overhead(total, config.getMtu()) : 0;
    const int32_t skipValue = getSkip();
    const int32_t rate = getMedia()->getFrameRate();
    const Reservation r = computeReservation(config, info.streamInfo->type, info.streamInfo->video.bmi.biCompression,
                                             rate, skipValue, frameBytes, header, overhead);
    providerLog(*this, kFullDebug, "createSocket() - iFreq = %d, iTotalBufferSize = %d, iTokenRate = %d\n",
                rate / (skipValue + 1), total, (total + overhead) * (rate / (skipValue + 1)));
    if (config.getMulticastEnabled())
      made = std::make_unique<JSVCMulticastSocket>(true, getTraceMask(), getName().c_str());
    else
      made = std::make_unique<JSVCSocket>(getTraceMask(), getName().c_str());
    if (r.qosClass != AtmConfig::kQosUbr) {
      providerLog(*this, kDebug,
                  "JATMSocket::createSocket() - Setting %s QOS (bytes/s): txSCR=%d, txPCR=%d, txMAXBURST=%d, "
                  "txMAXSDU=%d\n",
                  r.qosClass == AtmConfig::kQosCbr ? "CBR" : "VBR", static_cast<int32_t>(r.tokenRate),
                  static_cast<int32_t>(r.peakBandwidth), static_cast<int32_t>(r.tokenBucketSize),
                  static_cast<int32_t>(r.maxSdu));
      made->setSendingFlowSpec(r.tokenRate, r.tokenBucketSize, r.peakBandwidth, 0, 0, r.serviceType, r.maxSdu, 1);
      // The circuit only sends, so no bandwidth is reserved for receiving. Both flow specs must be
      // set before applyQoS.
      made->setReceivingFlowSpec(0, 0, 0, 0, 0, kServiceNoTraffic, r.maxSdu, 1);
      made->applyQoS();
    }
  } catch (JError* error) {
    std::free(info.streamInfo);
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
  std::free(info.streamInfo);
  // Ownership passes to the caller; on a throw the unique_ptr has deleted the socket instead.
  return made.release();
}

}  // namespace kvsec_provider
