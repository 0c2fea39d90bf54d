// DataChannel.cpp - the common life of a provider's data channel.
#include "surveillance/KVService/SecurityProvider/Common/DataChannel.h"

#include <cstdlib>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "surveillance/KVService/SecurityProvider/Common/IMedia.h"
#include "surveillance/KVService/SecurityProvider/Common/MediaDatagramFormat.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"

namespace kvsec_provider {

namespace {

// Runs one data channel: the sucker hands frames to onFrame, and the packetizer sends them over
// the socket. start opens the socket before the packetizer and sucker that depend on it, and
// shutdown stops them in the opposite order. Changing the medium replaces the sucker and the
// descriptor but keeps socket and packetizer, so the new medium has to match the old one. The
// medium itself is only borrowed.
constexpr uint32_t k625Lines = 0x1000;
constexpr uint32_t kFieldsFlag = 0x40000000;
constexpr uint32_t kOtherFieldFlag = 0x41000000;
constexpr int kTraceInfo = 15;

bool isIntraVideo(const StreamInfo* info) {
  return info != nullptr && info->type == kStreamTypeVideo && info->video.bmi.biCompression == kCodecKvv1;
}

}  // namespace

IProvider::Client::Client(int32_t mtu, IProviderMedia* media, IProviderPacketizer* packetizer, int32_t skip,
                          uint32_t* traceMask, const std::string& name)
    : JTraceableObject(traceMask, name.c_str()), packetizer(packetizer), mtu(mtu), skip(skip) {
  // The packetizer is already held by its member here, so it is still deleted if attaching throws.
  attachMedia(media);
}

IProvider::Client::~Client() {
  // The sucker goes first because it feeds onFrame, which uses the packetizer, which in turn was
  // set up on the socket. Default member destruction would delete the packetizer before the
  // sucker.
  sucker.reset();
  packetizer.reset();
  socket.reset();
  std::free(streamInfo);
}

SuckerParams IProvider::Client::suckerParams() const {
  SuckerParams params;
  if (!isIntraVideo(streamInfo)) return params;
  params.value = static_cast<uint32_t>(skip);
  // Flags are set only when skip + 1 is even: skip 1 or 3 sets one, skip 2 leaves the default.
  if ((skip + 1) % 2 == 0)
    params.flags = (streamInfo->video.videoFormat & k625Lines) != 0 ? kFieldsFlag : kOtherFieldFlag;
  return params;
}

void IProvider::Client::attachMedia(IProviderMedia* newMedia) {
  JAutoLock guard(lock);
  MediaInfo info;
  info.size = MediaInfo::kHeadSize;
  if (newMedia->getMediaInfo(info) == -1) throw new JTextError("cannot get media info", __FILE__, __LINE__);
  // At construction there is no old descriptor, so the first medium is not compared with anything.
  if (streamInfo != nullptr) {
    bool mismatch = info.type != mediaType;
    if (!mismatch && info.type == kStreamTypeVideo) {
      const StreamInfo* fresh = info.streamInfo;
      // A video format of 0 on either side counts as a mismatch.
      mismatch = fresh == nullptr || streamInfo->video.videoFormat == 0 || fresh->video.videoFormat == 0 ||
                 streamInfo->video.bmi.biCompression != fresh->video.bmi.biCompression;
    }
    if (mismatch) {
      std::free(info.streamInfo);
      throw new JTextError("invalid zapping", __FILE__, __LINE__);
    }
  }
  StreamInfo* previous = streamInfo;
  // Installed before createSucker because suckerParams reads it; the catch puts the old descriptor
  // back, so a failed switch leaves the channel as it was.
  streamInfo = info.streamInfo;
  IMediaSucker* fresh = nullptr;
  try {
    fresh = newMedia->createSucker(this, suckerParams());
  } catch (JError*) {
    streamInfo = previous;
    std::free(info.streamInfo);
    throw;
  }
  std::free(previous);
  media = newMedia;
  mediaType = info.type;
  sucker.reset(fresh);
}

void IProvider::Client::start() {
  socket.reset(openSocket());
  if (socket == nullptr) throw new JTextError("null socket pointer", __FILE__, __LINE__);
  if (packetizer != nullptr) packetizer->setup(socket.get(), mtu, 2);
  sucker->startSucking();
}

void IProvider::Client::switchMedia(IProviderMedia* newMedia) {
  JAutoLock guard(lock);
  // attachMedia takes the same lock again, so it has to be re-enterable. If it throws, the old
  // sucker stays in place.
  attachMedia(newMedia);
  sucker->startSucking();
}

void IProvider::Client::setSkip(int32_t newSkip) {
  skip = newSkip;
  if (isIntraVideo(streamInfo) && sucker != nullptr) sucker->setParams(suckerParams());
}

int32_t IProvider::Client::onFrame(const BufferList& frame) {
  if (packetizer == nullptr) return 0;
  // The packetizer advances the entries it sends, so it works on a copy and the caller's list
  // stays intact.
  BufferList entries = frame;
  const int32_t sent = packetizer->packetize(entries);
  if (sent < 0) JTime::sleep(JTime::fromMilliseconds(50));
  return sent;
}

void IProvider::Client::closeSocket() { socket.reset(); }

void IProvider::Client::teardown(uint32_t) {}

void IProvider::Client::shutdown() {
  providerLog(*this, kTraceInfo, "Shutting down data channel");
  try {
    // Frames must stop before the packetizer and socket go. An error in one step skips the later
    // ones, and it is caught here because subclass destructors call this.
    if (sucker != nullptr) sucker->stopSucking();
    if (packetizer != nullptr) packetizer->reset();
    closeSocket();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void IProvider::Client::writeDisconnection(JSocket& on, uint32_t id) {
  uint8_t packet[kMediaHeaderBytes];
  storeMediaHeader(packet, {kDisconnectionFrameNumber, id, 0});
  on.write(packet, kMediaHeaderBytes);
}

}  // namespace kvsec_provider
