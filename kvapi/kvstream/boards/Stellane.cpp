// Stellane.cpp - construction, capture, replay, statistics and OSD of a four-channel channel.
#include "kvapi/kvstream/boards/Stellane.h"

#include <cstdio>
#include <cstring>

#include "kvapi/kvstream/boards/KorvaneBase.h"
#include "kvapi/kvstream/boards/KorvaneBoardRecords.h"
#include "kvapi/kvstream/boards/StOsdPixmap.h"
#include "kvapi/kvstream/boards/StellaneFormatCodes.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/VideoFormatCode.h"

using namespace stellane_ioctl;

namespace {

// The base device the last four-channel channel created. The channel registry forgets the
// provider when the family's last channel goes, but the device stays open for the process, so
// the object is kept here until a new one replaces it.
KorvaneBase* processBaseDevice = nullptr;

// Builds the block identifier that the capture and replay requests carry, from words 4, 5 and 2 of
// the block in that order. The third field is always zero.
BlockName blockName(const js_block& block) {
  return {static_cast<uint32_t>(block.word[4]), static_cast<uint32_t>(block.word[5]), 0,
          static_cast<uint32_t>(block.word[2])};
}

// Errors are thrown as pointers to heap objects, so a handler must catch JError* and not a
// reference.
[[noreturn]] void throwText(const char* text, const char* file, int line) { throw new JTextError(text, file, line); }

// Shared by the start and the change of a replay. It runs before the request is built, so a bad
// level leaves both the driver and the recorded levels as they were.
void checkReplayLevel(int32_t temporal) {
  if (temporal != 0 && temporal != 2) throwText("unsupported hardware format", __FILE__, __LINE__);
}

}  // namespace

// The order matters: family conflicts first, then the base device, the channel's device, the
// version, the chips and the palette. A throw from this body does not run ~Stellane, which is why
// checkVersion closes the device itself before throwing.
Stellane::Stellane(int32_t number, const std::string* expectedVersions, uint32_t* traceMask, const std::string& name)
    : KorvaneChannel(traceMask, name, name), channel(number) {
  logf(15, "Opening channel %d on HALYARD adapter", channel);
  // A filled provider slot marks another board family as open in this process. Both slots are
  // tested before anything is created or opened.
  if (streamMemoryProviders[kFirstGenerationMemory].load() != nullptr)
    throwText("Can't use both Korvane and Stellane", __FILE__, __LINE__);
  if (streamMemoryProviders[kSecondGenerationMemory].load() != nullptr)
    throwText("Can't use both Korvane2 and Stellane", __FILE__, __LINE__);
  if (streamMemoryProviders[kBaseDeviceMemory].load() == nullptr) {
    // The new base device is constructed before the old one is deleted. If its constructor throws,
    // processBaseDevice still points to a live object and the slot stays empty, so the next
    // channel tries again.
    auto* base = new KorvaneBase();
    delete processBaseDevice;
    processBaseDevice = base;
    streamMemoryProviders[kBaseDeviceMemory].store(base);
  }
  char path[256];
  std::snprintf(path, sizeof path, kDeviceNameFormat, channel);
  try {
    device.open(path);
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    logf(11, "Could not open driver device '%s': %s", path, text);
    // Passes on the same error pointer after logging it, so it must not be deleted here.
    throw;
  }
  // The version is accepted before any other request is sent. readChips then fills the list that
  // chipNames hands out, and loadOsdPalette follows because it works through control.
  checkVersion(expectedVersions);
  readChips();
  videoState = kIdle;
  loadOsdPalette();
  logf(15, "Opened device '%s' on adapter HALYARD", path);
}

// Only expectedVersions[0] is compared. A null pointer accepts any version, but the driver must
// still answer the request. The versions array is filled before the comparison, and both failure
// paths close the device.
void Stellane::checkVersion(const std::string* expectedVersions) {
  const char* expected = expectedVersions != nullptr ? expectedVersions[0].c_str() : "any";
  VersionReply version{};
  if (!device.request(KV_DRV_IOCTL_GETVERSION, nullptr, 0, &version, sizeof version)) {
    device.close();
    throw new JTextError(__FILE__, __LINE__, "Wrong HALYARD driver version ??? instead of %s! Driver not opened!!!\n",
                         expected);
  }
  // The field size is passed along so that reading the text is bounded by the reply's own array.
  const std::string driver = fixedText(version.driverVersion, sizeof version.driverVersion);
  versions[0] = fixedText(version.modelName, sizeof version.modelName);
  versions[1] = driver;
  versions[2] = fixedText(version.secondText, sizeof version.secondText);
  if (expectedVersions != nullptr && driver != expectedVersions[0]) {
    device.close();
    throw new JTextError(__FILE__, __LINE__, "Wrong HALYARD driver version %s instead of %s! Driver not opened!!!\n",
                         driver.c_str(), expected);
  }
}

Stellane::~Stellane() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  // The OSD is removed while the video state is still unchanged. It has its own try block, so a
  // failure here does not keep the capture or replay from being stopped.
  try {
    deleteOsd();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  try {
    // Each stop sets the state to idle before it can throw, so at most one of these two lines
    // sends a request.
    if (videoState == kReplaying) stopVideoReplay();
    if (videoState == kCapturing) stopVideoCapture(0);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  // The bandwidth thread calls this object's operations: it must end before the object does.
  KorvaneChannel::stopVideoCapture(0);
  // Closed last, because the stops above and the bandwidth thread still send requests through this
  // handle.
  device.close();
}

int32_t Stellane::control(const char* command, char* reply, int32_t replyLength) {
  // The object is passed twice, as the channel and as the access to its chips. BoardChipAccess is
  // a private base, so that conversion is possible only from inside the class.
  return boardTextControl(*this, "Stellane", this, command, reply, replyLength);
}

// Nothing is sent to the driver here. The codes wait for the next start: a capture sends both, a
// replay only the second, so a stream that is already running keeps its format.
void Stellane::setVideoFormat(uint32_t first, uint32_t second) {
  firstDeviceCode = static_cast<uint32_t>(stellaneDeviceCode(static_cast<int32_t>(first)));
  secondDeviceCode = static_cast<uint32_t>(stellaneDeviceCode(static_cast<int32_t>(second)));
}

void Stellane::getVideoFormat(uint32_t* first, uint32_t* second) {
  *first = static_cast<uint32_t>(mapVideoFormatCode(static_cast<int32_t>(firstDeviceCode)));
  *second = static_cast<uint32_t>(mapVideoFormatCode(static_cast<int32_t>(secondDeviceCode)));
}

void Stellane::setVideoThreshold(int32_t) { throwText("Video signal threshold not supported", __FILE__, __LINE__); }

void Stellane::startVideoCapture(js_block video, int32_t temporal, int32_t resolution, int32_t divisor) {
  if (videoState != kIdle) throwText("Can't switch to capture", __FILE__, __LINE__);
  // Level 0 needs divisor 1, so 0 with 2 throws. Level 2 passes with any divisor, and every other
  // level throws.
  if (temporal == 0 ? divisor != 1 : temporal != 2) throwText("unsupported hardware format", __FILE__, __LINE__);
  VideoCaptureRequest request{};
  request.block = blockName(video);
  request.videoInput = static_cast<uint32_t>(videoInput);
  request.firstFormat = firstDeviceCode;
  request.secondFormat = secondDeviceCode;
  // The request carries only a flag, so level 2 is sent as 1.
  request.temporalCoding = temporal != 0 ? 1 : 0;
  request.frameDivisor = static_cast<uint32_t>(divisor);
  // A refused request throws here, leaving the state idle and the bandwidth control not started.
  device.call(KV_DRV_IOCTL_CAPTURESTREAM, "DeviceIoControl(KV_DRV_IOCTL_CAPTURESTREAM)", &request, sizeof request,
              nullptr, 0);
  videoState = kCapturing;
  // Resolution 0 is passed as 1 when the temporal level is 2 and stays 0 at level 0. The state is
  // already kCapturing, so if this call throws, the destructor still stops the capture.
  startConstantBandwidth(temporal, resolution == 0 && temporal > 0 ? 1 : resolution, divisor);
}

// There is no check of videoState, so audio can be started whatever the video is doing.
void Stellane::startAudioCapture(js_block audio, uint16_t, uint16_t, uint32_t, uint32_t) {
  const AudioCaptureRequest request = blockName(audio);
  device.call(KV_DRV_IOCTL_CAPTUREAUDIOSTREAM, "DeviceIoControl(KV_DRV_IOCTL_CAPTUREAUDIOSTREAM)", &request,
              sizeof request, nullptr, 0);
}

void Stellane::startAVCapture(js_block audio, js_block video, uint16_t formatTag, uint16_t channels,
                              uint32_t sampleRate, uint32_t avgBytesPerSec, int32_t temporal, int32_t resolution,
                              int32_t divisor) {
  // Audio goes first. If its request throws, the video is not started and its state does not
  // change.
  startAudioCapture(audio, formatTag, channels, sampleRate, avgBytesPerSec);
  startVideoCapture(video, temporal, resolution, divisor);
}

void Stellane::stopVideoCapture(int32_t pause) {
  // Comes before the state check, so the bandwidth control is stopped even when the call then
  // throws for being in the wrong mode.
  KorvaneChannel::stopVideoCapture(0);
  if (videoState != kCapturing) throwText("Can only stop capture in capture mode", __FILE__, __LINE__);
  // Set before the request, so a refused stop still leaves the channel ready for a new start, and
  // the destructor does not send the stop again.
  videoState = kIdle;
  // The request is a single byte, so only the low eight bits of pause reach the driver.
  const auto request = static_cast<uint8_t>(pause);
  device.call(KV_DRV_IOCTL_STOPCAPTURESTREAM, "DeviceIoControl(KV_DRV_IOCTL_STOPCAPTURESTREAM)", &request,
              sizeof request, nullptr, 0);
}

void Stellane::stopAudioCapture(int32_t) {
  device.call(KV_DRV_IOCTL_STOPCAPTUREAUDIOSTREAM, "DeviceIoControl(KV_DRV_IOCTL_STOPCAPTUREAUDIOSTREAM)", nullptr, 0,
              nullptr, 0);
}

void Stellane::stopAVCapture(int32_t pause) {
  // Audio goes first so that it is stopped even when stopVideoCapture throws because no capture is
  // running.
  stopAudioCapture(pause);
  stopVideoCapture(pause);
}

void Stellane::startVideoReplay(js_block video, int32_t reader, int32_t temporal, int32_t resolution, int32_t divisor) {
  if (videoState != kIdle) throwText("Can't switch to replay", __FILE__, __LINE__);
  checkReplayLevel(temporal);
  VideoReplayRequest request{};
  request.block = blockName(video);
  request.reader = static_cast<uint32_t>(reader);
  // Unlike a capture, a replay sends only the second format code.
  request.secondFormat = secondDeviceCode;
  request.temporalCoding = temporal != 0 ? 1 : 0;
  request.frameDivisor = static_cast<uint32_t>(divisor);
  device.call(KV_DRV_IOCTL_REPLAYSTREAM, "DeviceIoControl(KV_DRV_IOCTL_REPLAYSTREAM)", &request, sizeof request,
              nullptr, 0);
  // Recorded only once the driver has accepted the request. getBandwidth later uses temporalLevel
  // to choose which frame size to report.
  temporalLevel = temporal;
  resolutionLevel = resolution;
  frameDivisor = divisor;
  // From here on setOsd sends the overlay to the board.
  videoState = kReplaying;
}

void Stellane::startAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX*) {
  const AudioReplayRequest request{blockName(audio), static_cast<uint32_t>(reader)};
  device.call(KV_DRV_IOCTL_REPLAYAUDIOSTREAM, "DeviceIoControl(KV_DRV_IOCTL_REPLAYAUDIOSTREAM)", &request,
              sizeof request, nullptr, 0);
}

void Stellane::startAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                             const WAVEFORMATEX* format, int32_t temporal, int32_t resolution, int32_t divisor) {
  startAudioReplay(audio, audioReader, format);
  startVideoReplay(video, videoReader, temporal, resolution, divisor);
}

// Moves a running replay to another block or level without passing through idle. No format code is
// set, so a format chosen since the start is not sent by this call.
void Stellane::changeVideoReplay(js_block video, int32_t reader, int32_t temporal, int32_t resolution,
                                 int32_t divisor) {
  if (videoState != kReplaying) throwText("Can only change in replay mode", __FILE__, __LINE__);
  checkReplayLevel(temporal);
  VideoReplayChangeRequest request{};
  request.block = blockName(video);
  request.reader = static_cast<uint32_t>(reader);
  request.temporalCoding = temporal != 0 ? 1 : 0;
  request.frameDivisor = static_cast<uint32_t>(divisor);
  device.call(KV_DRV_IOCTL_CHANGEREPLAYSTREAM, "DeviceIoControl(KV_DRV_IOCTL_CHANGEREPLAYSTREAM)", &request,
              sizeof request, nullptr, 0);
  // A refused change has thrown by now, so these fields keep describing the replay as last
  // accepted.
  temporalLevel = temporal;
  resolutionLevel = resolution;
  frameDivisor = divisor;
}

void Stellane::changeAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX*) {
  // The same request layout as startAudioReplay; only the control code tells the driver that this
  // is a change.
  const AudioReplayRequest request{blockName(audio), static_cast<uint32_t>(reader)};
  device.call(KV_DRV_IOCTL_CHANGEREPLAYAUDIOSTREAM, "DeviceIoControl(KV_DRV_IOCTL_CHANGEREPLAYAUDIOSTREAM)", &request,
              sizeof request, nullptr, 0);
}

void Stellane::changeAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                              const WAVEFORMATEX* format, int32_t temporal, int32_t resolution, int32_t divisor) {
  changeAudioReplay(audio, audioReader, format);
  changeVideoReplay(video, videoReader, temporal, resolution, divisor);
}

void Stellane::stopVideoReplay() {
  if (videoState != kReplaying) throwText("Can only stop replay in replay mode", __FILE__, __LINE__);
  // Idle before the request, as in stopVideoCapture, which also makes setOsd stop sending at once.
  videoState = kIdle;
  device.call(KV_DRV_IOCTL_STOPREPLAYSTREAM, "DeviceIoControl(KV_DRV_IOCTL_STOPREPLAYSTREAM)", nullptr, 0, nullptr, 0);
}

void Stellane::stopAudioReplay() {
  device.call(KV_DRV_IOCTL_STOPREPLAYAUDIOSTREAM, "DeviceIoControl(KV_DRV_IOCTL_STOPREPLAYAUDIOSTREAM)", nullptr, 0,
              nullptr, 0);
}

void Stellane::stopAVReplay() {
  // As in stopAVCapture, audio is stopped even if the video is not replaying and stopVideoReplay
  // throws.
  stopAudioReplay();
  stopVideoReplay();
}

void Stellane::readStatistics(StatisticsReply* reply) {
  device.call(KV_DRV_IOCTL_GETSTATS, "DeviceIoControl(KV_DRV_IOCTL_GETSTATS)", nullptr, 0, reply, sizeof *reply);
}

int32_t Stellane::getBandwidth() {
  StatisticsReply statistics{};
  readStatistics(&statistics);
  // The result stays in the board's words, while getStatistics multiplies its sizes by 4.
  return static_cast<int32_t>(groupFrameSize(statistics, temporalLevel));
}

int32_t Stellane::setBandwidths(const int32_t* quantisers, const int32_t* inverses) {
  // bandMask is applied to the quantisers while the request is being built, so the caller's arrays
  // are not what the driver receives directly.
  const QuantiserRequest request = maskedQuantisers(quantisers, inverses, bandMask);
  device.call(KV_DRV_IOCTL_SETBWS, "DeviceIoControl(KV_DRV_IOCTL_SETBWS)", &request, sizeof request, nullptr, 0);
  // Failure is reported by the throw from device.call, so the return value is always 0.
  return 0;
}

bool Stellane::hasSync() {
  InfosReply infos{};
  device.call(KV_DRV_IOCTL_GETINFOS, "DeviceIoControl(KV_DRV_IOCTL_GETINFOS)", nullptr, 0, &infos, sizeof infos);
  return (infos.bytes[kInfosSyncByte] & kInfosSyncBit) != 0;
}

// All results come from one reply and so belong to the same moment. Any output pointer may be null
// and is then skipped. A last frame of 250 words is reported as 1000 bytes.
int64_t Stellane::getStatistics(int32_t* lastFrameSize, int32_t* frameSizes, int32_t* counters, int32_t* values) {
  StatisticsReply statistics{};
  readStatistics(&statistics);
  if (lastFrameSize != nullptr) *lastFrameSize = static_cast<int32_t>(statistics.lastFrameSize * 4);
  if (frameSizes != nullptr)
    for (int i = 0; i < kStatisticsSizes; ++i) frameSizes[i] = static_cast<int32_t>(statistics.frameSizes[i] * 4);
  // Copies the whole reply array, so the caller's buffer must be at least that large; the same
  // holds for values.
  if (counters != nullptr) std::memcpy(counters, statistics.counters, sizeof statistics.counters);
  if (values != nullptr) std::memcpy(values, statistics.values, sizeof statistics.values);
  return static_cast<int64_t>(statistics.frameCount);
}

// The old OSD is dropped first. The stored device code is turned back into a format code, and the
// second one sets the limits for clipping. The pixmap takes the size of the clipped rectangle, not
// the size asked for.
void Stellane::createOsd(int32_t x, int32_t y, int32_t width, int32_t height) {
  dropOsd();
  uint32_t first = 0, second = 0;
  getVideoFormat(&first, &second);
  const OsdRectangle place = clipOsdRectangle(x, y, width, height, second);
  showOsd(new StOsdPixmap(place.width, place.height), place.x, place.y);
}

void Stellane::deleteOsd() { clearOsd(); }

void Stellane::setOsd() {
  // Outside replay this does nothing and reports no error. The state is atomic because a drawing
  // thread may call this while the owner starts or stops a stream.
  if (videoState == kReplaying) sendOsd(device, SETOSD);
}
