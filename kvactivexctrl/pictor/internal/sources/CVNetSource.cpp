// CVNetSource.cpp - the network video part: connect, descriptor, receiver record, parameters.
#include "kvactivexctrl/pictor/internal/sources/CVNetSource.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/network/NetCam.h"
#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace {

// Receives live video from a server and answers questions about it from two sources: the stream
// descriptor, read once during connect, and the header words of the last frame, read on each call.
// The link owns the connection; the receiver and stream pointers only borrow from it and are
// cleared together with it in release. Nearly every operation tests the connected flag first, so
// connect raises it last. A separate wake-up flag lets disconnect end a thread blocked in
// waitLinkLoss. Rates are held in hundredths of a picture per second, so 5994 means 59.94.
constexpr int32_t kPalRate = 5000;
constexpr int32_t kNtscRate = 5994;
constexpr int32_t kPalBghi = 0x1206;
constexpr int32_t kFullRateMark = 0;
constexpr int32_t kReducedRateMark = 2;
constexpr int kHeaderInfoWord = 0;
constexpr int kHeaderFrameSize = 4;
constexpr int kLargestFrameKilobytes = 128;
constexpr uint32_t kCodecKvv2 = fourCC("KVV2");

// The video standards by colour family: the NTSC family shows 720 x 486 at 59.94, the PAL and
// SECAM families 720 x 576 at 50.
struct StandardGeometry {
  uint32_t standard;
  int32_t height;
  int32_t nominalRate;
};
constexpr StandardGeometry kStandards[] = {
    {0x2100, 486, kNtscRate}, {0x1101, 486, kNtscRate}, {0x2102, 486, kNtscRate}, {0x2103, 486, kNtscRate},
    {0x1206, 576, kPalRate},  {0x1207, 576, kPalRate},  {0x2208, 576, kPalRate},  {0x2209, 576, kPalRate},
    {0x220A, 576, kPalRate},  {0x130C, 576, kPalRate},
};
constexpr int32_t kPictureWidth = 720;

// The geometry of `standard`; null for a code outside the table.
const StandardGeometry* geometryOf(uint32_t standard) {
  // Null makes readDescriptor throw, so a stream with a standard outside this table cannot be
  // connected.
  for (const StandardGeometry& entry : kStandards)
    if (entry.standard == standard) return &entry;
  return nullptr;
}

// Compares exactly, in hundredths: 2997 or 2500 counts as reduced.
bool isFullRate(int32_t rate) { return rate == 5000 || rate == 5994 || rate == 6000; }

}  // namespace

// The address is parsed in the initializer list, so a bad one throws before the body runs and no
// part comes into being.
CVNetSource::CVNetSource(const char* url, int32_t addressCode)
    : CVSource(url), addressCode(addressCode), link(parseNetSourceAddress(url, TrailingColonReport::Log), addressCode) {
  category = KV_SC_NETWORK;
  protocol = netSourceProtocol(addressCode);
  name = link.host();
  // PAL values stand in until the first connect reads a descriptor.
  video = {kPictureWidth, 576, kPalBghi, kPalRate, kFullRateMark};
  nominalRate = kPalRate;
}

CVNetSource::~CVNetSource() {
  endAsync();  // a background connect may still be running on this part
  disconnect();
  // The disconnect above returns early on a part that is not connected, for instance after
  // dropConnection, and then wakes nobody; this call covers that case.
  wakeUp.set();
}

int CVNetSource::connect() {
  if (isConnected()) return KVERR_SOURCEALREADYCONNECTED;
  // An earlier disconnect leaves the flag set, which would make the next waitLinkLoss return at
  // once.
  wakeUp.reset();
  try {
    JStream* receiving = link.open(false);
    if (receiving == nullptr) return KVERR_NOERROR;
    // Runs before the pointers are stored, so a rejected descriptor leaves receiver and stream
    // unset and the handler only has to close the link.
    readDescriptor(receiving);
    // Null when the stream is of another class; receiverWord and getFramesLost then answer 0.
    receiver = dynamic_cast<NetCam*>(receiving);
    stream = receiving;
  } catch (JError* error) {
    release();
    return NetSourceLink::connectFailure(error, __FILE__, __LINE__);
  }
  // Raised last because connect may run on a background thread: a getter that sees the flag up
  // also finds the receiver and the descriptor's values in place.
  connected = true;
  return KVERR_NOERROR;
}

void CVNetSource::readDescriptor(JStream* receiving) {
  // The descriptor is a heap block released with free; the smart pointer also frees it when one of
  // the checks below throws.
  const std::unique_ptr<StreamInfo, decltype(&std::free)> info(receiving->getStreamInfo(), &std::free);
  if (!info) throw new JTextError("stream info null pointer", __FILE__, __LINE__);
  const StreamVideoPart& part = info->video;
  const StandardGeometry* geometry = geometryOf(part.videoFormat);
  if (geometry == nullptr) throw new JTextError("Invalid params", __FILE__, __LINE__);
  const int32_t nominal = geometry->nominalRate;
  // The descriptor's rate in hundredths per second; a descriptor without one counts as full rate.
  const int64_t rate = part.fpsDenominator == 0 ? 0 : int64_t{part.fpsNumerator} * 100 / part.fpsDenominator;
  // How many times slower than nominal the stream runs, with the fraction dropped. For nominal
  // 5000, a rate of 2500 gives 2 and 2000 (a ratio of 2.5) also gives 2, so both are stored as
  // 2500. For 30000/1001 the rate is 2997, which against 5994 gives 2. A rate above nominal gives
  // 1.
  const int32_t divisor = rate <= 0 ? 1 : static_cast<int32_t>(static_cast<double>(nominal) / rate - 1.0) + 1;
  video.standard = static_cast<int32_t>(part.videoFormat);
  video.width = kPictureWidth;
  video.height = geometry->height;
  nominalRate = nominal;
  video.rate = nominal / (divisor < 1 ? 1 : divisor);
  video.reducedRate = isFullRate(video.rate) ? kFullRateMark : kReducedRateMark;
  if (part.bmi.biCompression == kCodecKvv1) {
    temporalLevel = 0;
  } else if (part.bmi.biCompression == kCodecKvv2 && info->videoExtraLength() >= sizeof(uint32_t)) {
    uint32_t level = 0;
    // The level is the first four bytes of the extra data; copying them avoids relying on their
    // alignment.
    std::memcpy(&level, info->videoExtra(), sizeof level);
    temporalLevel = static_cast<int32_t>(level);
  }
}

void CVNetSource::release() {
  link.close();
  receiver = nullptr;
  stream = nullptr;
  connected = false;
  // Size, standard and rate keep their last values, so getFPS on a disconnected part still reports
  // the last known rate.
  video.reducedRate = kFullRateMark;
  temporalLevel = 0;
}

int CVNetSource::disconnect() {
  if (!isConnected()) return KVERR_SOURCENOTCONNECTED;
  release();
  // Set after the release, so a woken watcher finds the part already disconnected.
  wakeUp.set();
  return KVERR_NOERROR;
}

int CVNetSource::dropConnection() {
  release();
  return 1;
}

void CVNetSource::setConnectTimeout(int ms) { link.setTimeout(ms); }

void CVNetSource::cancelConnect() { endAsync(); }

void CVNetSource::waitLinkLoss() {
  // The receiver's handle, not the stream, tells whether a link is up: the owner may be
  // disconnecting meanwhile.
  const HANDLE handles[2] = {link.receiverThread(), wakeUp.handle};
  if (handles[0] == INVALID_HANDLE_VALUE) return;
  // A receiver deleted before the wait began leaves a closed handle: the wait fails at once.
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
}

uint32_t CVNetSource::receiverWord(int index) const {
  return receiver == nullptr ? 0 : receiver->lastFrameHeaderWord(index);
}

int CVNetSource::getQuality() { return isConnected() ? static_cast<int>(receiverWord(kVideoHeaderQuality)) : -1; }

int CVNetSource::setQuality(int quality) {
  if (!isConnected()) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "Quality=%u", static_cast<unsigned>(quality));
  return link.sendParams(text);
}

int CVNetSource::getFrameSize() {
  // Bytes to the nearest kilobyte: 1500 gives 1 and 1536 gives 2.
  return isConnected() ? static_cast<int>(std::lround(receiverWord(kHeaderFrameSize) / 1024.0)) : -1;
}

int CVNetSource::getMaxFrameSize() {
  return isConnected() ? static_cast<int>(receiverWord(kVideoHeaderMaxFrameSize)) : -1;
}

int CVNetSource::setMaxFrameSize(int kilobytes) {
  if (!isConnected()) return 0;
  // Keeps the request within 1 to 128: 0 is sent as 1, and 500 as 128.
  const int clamped = kilobytes < 1 ? 1 : kilobytes > kLargestFrameKilobytes ? kLargestFrameKilobytes : kilobytes;
  char text[64];
  std::snprintf(text, sizeof text, "MaxFrameSize=%u", static_cast<unsigned>(clamped));
  return link.sendParams(text);
}

int CVNetSource::getRate() {
  if (!isConnected()) return -1;
  // Asking for the rate also refreshes video.rate from the last frame's skip value. The factor
  // 0.01 below undoes the hundredths: frames of 4000 bytes at 2500 give 100000 bytes per second.
  const int rate = getFPS();
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): negative for a skip word above 2^31, truncation kept
  return static_cast<int>(receiverWord(kHeaderFrameSize) * static_cast<double>(rate) * 0.01 + 0.5);
}

int CVNetSource::getMaxRate() {
  if (!isConnected()) return -1;
  const int rate = getFPS();
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): negative for a skip word above 2^31, truncation kept
  return static_cast<int>(receiverWord(kVideoHeaderMaxFrameSize) * static_cast<double>(rate) * 0.01 + 0.5);
}

int16_t CVNetSource::getPort() { return static_cast<int16_t>(link.port()); }

int CVNetSource::getFrameInfoWord() { return isConnected() ? static_cast<int>(receiverWord(kHeaderInfoWord)) : 0; }

int CVNetSource::sendParams(const char* text) { return isConnected() ? link.sendParams(text) : 0; }

void CVNetSource::getParams(char** text) {
  if (isConnected()) link.getParams(text);
}

void CVNetSource::getStat(char** text) {
  if (isConnected()) link.getStat(text);
}

char* CVNetSource::makeStreamName() {
  ++streamNameCounter;
  streamName = link.host() + "_" + std::to_string(link.port()) + "_" + std::to_string(streamNameCounter);
  return streamName.data();
}

int CVNetSource::getTemporalLevel() { return temporalLevel; }

int32_t CVNetSource::getSkip() const {
  return isConnected() ? static_cast<int32_t>(receiverWord(kVideoHeaderSkip)) : 0;
}

int CVNetSource::getFPS() {
  if (!isConnected()) return video.rate;
  const int32_t skip = getSkip();
  if (skip == 0) {
    video.rate = nominalRate;
    video.reducedRate = kFullRateMark;
  } else {
    // One picture is delivered out of every skip + 1: with nominal 5000, skip 1 gives 2500 and
    // skip 3 gives 1250.
    video.rate = static_cast<int32_t>(nominalRate / (int64_t{skip} + 1));
    video.reducedRate = kReducedRateMark;
  }
  return video.rate;
}

int CVNetSource::setSkip(int rate) {
  if (!isConnected()) return 0;
  // No rate, or none at all, cannot be asked of the server.
  if (rate <= 0) return 1;
  // A rate at or above nominal sends Skip=0, which getFPS reads back as the full rate.
  const unsigned skip = rate < nominalRate ? static_cast<unsigned>(nominalRate / static_cast<double>(rate) * 0.5) : 0;
  char text[64];
  std::snprintf(text, sizeof text, "Skip=%u", skip);
  return link.sendParams(text);
}

int CVNetSource::getFramesLost() {
  return isConnected() && receiver != nullptr ? static_cast<int>(static_cast<uint32_t>(receiver->lossCount())) : 0;
}
