// CVHardSource.cpp - board video parts.
#include "kvactivexctrl/pictor/internal/sources/CVHardSource.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/CVSourceStandards.h"
#include "kvactivexctrl/pictor/internal/sources/HardSourceAddress.h"
#include "kvapi/kvstream/boards/HardCam.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Runs a capture board channel as a video part: an address becomes stored settings, connecting
// programs the channel and then builds the camera stream on it, and disconnecting deletes that
// stream. The constructor only parses and records, so the channel is first touched by connect,
// setQuality or setVideoFormat. The camera is owned here, while the base class's stream pointer is
// a second view of the same object, so both are set and cleared together. Errors thrown while
// connecting are logged and turned into error numbers after a disconnect.
constexpr const char* kFile = "kvactivexctrl\\pictor\\CVHardSource";
// Channel inputs of the four-channel and second-generation families.
constexpr int32_t kChannelSVideo = 4;
constexpr int32_t kChannelComposite = 0;

// Handed to the address parser as its lookup callback; a name missing from the table comes back as
// 0.
uint32_t standardByName(const char* name) {
  const VideoStandard* standard = findVideoStandardByName(name);
  return standard ? static_cast<uint32_t>(standard->code) : 0;
}

}  // namespace

CVHardSource::CVHardSource(const char* url, KorvaneChannel* boardChannel) : CVSource(url), channel(boardChannel) {
  category = KV_SC_HARDWARE;
  protocol = KV_SP_HARDWARE;
  const BoardVideoParams params = parseBoardVideoParams(url, standardByName);
  input = params.input;
  quality = params.quality;
  bandwidthTarget = params.bandwidth;
  applyStandard(static_cast<int32_t>(params.standard));
  name = "KVBoard_" + std::to_string(channel ? channel->getChannel() : 0);
}

CVHardSource::~CVHardSource() { delete camera; }

// The lookup comes before any assignment, so an unknown code leaves the previous geometry and
// rates whole. A known one also clears the reduced-rate mark.
bool CVHardSource::applyStandard(int32_t code) {
  const VideoStandard* standard = findVideoStandard(code);
  if (standard == nullptr) return false;
  video.standard = code;
  video.width = standard->width;
  video.height = standard->height;
  nominalRate = standard->nominalRate;
  video.rate = standard->nominalRate;
  video.reducedRate = 0;
  return true;
}

int CVHardSource::connect() {
  if (isConnected()) return KVERR_SOURCEALREADYCONNECTED;
  try {
    channel->setVideoFormat(static_cast<uint32_t>(video.standard));
    const int32_t kind = channel->getBoardKind();
    // On these three families input 0 selects channel input 4, and every other value selects 0.
    // Other boards take the number unchanged.
    if (kind == kBoardKindStellane || kind == kBoardKindHalyard || kind == kBoardKindSecondGeneration)
      channel->setSource(input == 0 ? kChannelSVideo : kChannelComposite);
    else
      channel->setSource(input);
    channel->setVideoFlag(true);
    camera = new HardCam(channel, 0, 0, 1, nullptr, nullptr, nullptr, 0, std::vector<HardCamInput>(), nullptr, "");
    stream = camera;
    connected = true;
    // Values of zero or below, such as the initial -1, are not sent, so the channel keeps what it
    // had. A bandwidth of 3 is sent as 768.
    if (quality > 0) channel->setQuality(quality);
    if (bandwidthTarget > 0) channel->setBandwidth(bandwidthTarget * 256);
    uint32_t width = 0, height = 0, format = 0, rate = 0, fields = 0;
    // The stream's own answer replaces the values taken from the standard table; nominalRate stays
    // as the table gave it.
    stream->getVideoInfo(&width, &height, &format, &rate, &fields);
    video.width = static_cast<int32_t>(width);
    video.height = static_cast<int32_t>(height);
    video.standard = static_cast<int32_t>(format);
    video.rate = static_cast<int32_t>(rate);
    return KVERR_NOERROR;
  } catch (JTextError* error) {
    // Only this exact text leads to the out-of-memory number, so rewording the message where it is
    // thrown would change the result of connect.
    const bool noBuffers = std::strcmp(error->text, "cannot init stream: out of buffers") == 0;
    logCatch(error, kFile, __LINE__);
    // Also undoes a failure after the camera was built, for example in setQuality, when the
    // connected flag is already up. With no camera yet it changes nothing, and its result is
    // ignored.
    disconnect();
    return noBuffers ? KVERR_OUTOFMEMORY : KVERR_ALREADYPLAYING;
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
    disconnect();
    return KVERR_ALREADYPLAYING;
  }
}

int CVHardSource::disconnect() {
  if (stream == nullptr && camera == nullptr) return KVERR_SOURCENOTCONNECTED;
  delete camera;
  camera = nullptr;
  stream = nullptr;
  connected = false;
  return KVERR_NOERROR;
}

int CVHardSource::setQuality(int q) {
  quality = q;
  return channel->setQuality(q);
}

void CVHardSource::setVideoFormat(int code) {
  channel->setVideoFormat(static_cast<uint32_t>(code));
  if (!applyStandard(code)) throw new JTextError("Invalid params", kFile, __LINE__);
}

char* CVHardSource::makeStreamName() {
  ++streamNameCounter;
  streamName = name + "_" + std::to_string(streamNameCounter);
  // Points into the streamName member, so the next call, which assigns a new name, makes the
  // earlier pointer stale.
  return streamName.data();
}
