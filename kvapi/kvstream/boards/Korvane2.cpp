// Korvane2.cpp - construction, capture, replay, statistics and OSD of a second-generation channel.
#include "kvapi/kvstream/boards/Korvane2.h"

#include <cstdio>
#include <cstring>

#include "kvapi/kvstream/boards/Korvane2AudioFormat.h"
#include "kvapi/kvstream/boards/KorvaneBoardRecords.h"
#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/win32.h"

using namespace korvane2_ioctl;

namespace {

// WAVE format tag of MPEG layer 3. Capture compares its formatTag argument with it and replay the
// wFormatTag of the caller's format; another tag is refused before a request goes out.
constexpr uint16_t kMp3Tag = 0x55;
constexpr const char* kHalyardModel = "Korvane Halyard II";

// Requests name a buffer by the driver's handle in word 2, not by the mapped address in word 1.
uint32_t bufferHandle(const js_block& block) { return static_cast<uint32_t>(block.word[2]); }
// A zero address marks a side as absent. The one-sided start and change methods pass an empty
// js_block for the other side, and the combined methods then skip its checks, request fields and
// state.
bool present(const js_block& block) { return block.word[1] != 0; }

// Errors are thrown as pointers, so a handler must catch JError* and not a reference. The caller
// passes its own file and line so that the error names the failing check instead of this helper.
[[noreturn]] void throwText(const char* text, const char* file, int line) { throw new JTextError(text, file, line); }

}  // namespace

// The checks against the other board families come before the device is opened, and the
// registration as memory provider comes last. A constructor that throws gets no destructor call,
// so registering earlier could leave a dangling pointer in the shared slot.
Korvane2::Korvane2(int32_t number, uint32_t* traceMask, const std::string& name)
    : KorvaneChannel(traceMask, name, name + "::Korvane2"), channel(number) {
  if (streamMemoryProviders[kFirstGenerationMemory].load() != nullptr)
    throwText("Can't use both Korvane2 and DID1", __FILE__, __LINE__);
  if (streamMemoryProviders[kBaseDeviceMemory].load() != nullptr)
    throwText("Can't use both Korvane2 and Stellane", __FILE__, __LINE__);
  char path[256];
  std::snprintf(path, sizeof path, kDeviceNameFormat, channel);
  device.open(path);
  VersionReply version{};
  if (!device.request(IOCTL_GETVERSION, nullptr, 0, &version, sizeof version)) {
    // The error code is saved first because closing the device may overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    device.close();
    throw new JSysError(error, "DeviceIoControl(IOCTL_GETVERSION)", __FILE__, __LINE__);
  }
  versions[0] = fixedText(version.modelName, sizeof version.modelName);
  versions[1] = fixedText(version.driverVersion, sizeof version.driverVersion);
  versions[2] = fixedText(version.secondText, sizeof version.secondText);
  // This model starts on input 2 instead of the default 0; a later setSource still replaces it.
  if (versions[0] == kHalyardModel) videoInput = 2;
  readChips();
  StreamMemoryProvider* none = nullptr;
  // The exchange succeeds only while the slot is empty, so a further channel leaves the first
  // provider in place. On failure the call writes the current provider into the expected value,
  // which is why that is a local variable.
  streamMemoryProviders[kSecondGenerationMemory].compare_exchange_strong(none, this);
}

Korvane2::~Korvane2() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  // The OSD has its own try block, so a failure to clear it does not keep the capture and replay
  // below from being stopped.
  try {
    deleteOsd();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  try {
    // When both sides are in the same state, one request stops them together. Otherwise each side
    // is stopped by itself: with audio capturing and video replaying, stopAudioCapture(0) and then
    // stopVideoReplay() run.
    if (audioState == kReplaying && videoState == kReplaying) {
      stopAVReplay();
    } else if (audioState == kCapturing && videoState == kCapturing) {
      stopAVCapture(0);
    } else {
      if (audioState == kReplaying) stopAudioReplay();
      if (audioState == kCapturing) stopAudioCapture(0);
      if (videoState == kReplaying) stopVideoReplay();
      if (videoState == kCapturing) stopVideoCapture(0);
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  // The bandwidth thread calls this object's operations: it must end before the object does.
  KorvaneChannel::stopVideoCapture(0);
  StreamMemoryProvider* self = this;
  // Clears the slot only if this object is the registered provider; another channel's registration
  // stays untouched.
  streamMemoryProviders[kSecondGenerationMemory].compare_exchange_strong(self, nullptr);
  retire();
  // Closed last because the OSD and stop requests above still need the handle.
  device.close();
}

int32_t Korvane2::control(const char* command, char* reply, int32_t replyLength) {
  return boardTextControl(*this, "Korvane2", this, command, reply, replyLength);
}

// The codes are just stored here. The next capture start sends both, a replay start sends the
// second one alone, and createOsd clips by the second. A change does not reach a capture or replay
// that is already running.
void Korvane2::setVideoFormat(uint32_t first, uint32_t second) {
  firstFormat = first;
  secondFormat = second;
}

void Korvane2::getVideoFormat(uint32_t* first, uint32_t* second) {
  *first = firstFormat;
  *second = secondFormat;
}

// The value reaches the board with the next capture start; replay does not use it.
void Korvane2::setSource(int32_t input) { videoInput = input >= 0 && input <= 3 ? input : 4; }

void Korvane2::setVideoMode(int32_t mode) { videoMode = mode == 0 || mode == 3 ? mode : 4; }

void Korvane2::setVideoThreshold(int32_t threshold) {
  // The driver takes 16 bits, so higher bits are dropped: 70000 is sent as 4464.
  const auto value = static_cast<uint16_t>(threshold);
  device.call(IOCTL_SET_VIDEO_THRESHOLD, "DeviceIoControl(IOCTL_SET_VIDEO_THRESHOLD)", &value, sizeof value, nullptr,
              0);
}

void Korvane2::startVideoCapture(js_block video, int32_t temporal, int32_t resolution, int32_t divisor) {
  startAVCapture(js_block{}, video, 0, 0, 0, 0, temporal, resolution, divisor);
}

void Korvane2::startAudioCapture(js_block audio, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                 uint32_t avgBytesPerSec) {
  startAVCapture(audio, js_block{}, formatTag, channels, sampleRate, avgBytesPerSec, 0, 0, 1);
}

// Each present side is checked and filled in, then one request starts them together. The states
// change only after the request is accepted, so a refused start leaves them as they were.
void Korvane2::startAVCapture(js_block audio, js_block video, uint16_t formatTag, uint16_t channels,
                              uint32_t sampleRate, uint32_t avgBytesPerSec, int32_t temporal, int32_t resolution,
                              int32_t divisor) {
  StartCaptureRequest request{};
  if (present(video)) {
    // A paused side may start again, which is how a paused capture resumes; a side that is
    // capturing or replaying is refused.
    if (videoState != kIdle && videoState != kPaused) throwText("Can't switch to capture", __FILE__, __LINE__);
    request.videoBuffer = bufferHandle(video);
    request.firstFormat = firstFormat;
    request.secondFormat = secondFormat;
    request.videoInput = static_cast<uint32_t>(videoInput);
    request.videoMode = static_cast<uint32_t>(videoMode);
    // The board learns only whether temporal coding is on, so levels 1 and 2 both send 1. The
    // level itself goes to the constant-bandwidth control below.
    request.temporalCoding = temporal != 0 ? 1 : 0;
    request.frameDivisor = static_cast<uint32_t>(divisor);
    request.videoFlag = videoFlag ? 1 : 0;
  }
  if (present(audio)) {
    if (audioState != kIdle && audioState != kPaused) throwText("Can't switch to capture", __FILE__, __LINE__);
    uint32_t format = 0;
    if (formatTag != kMp3Tag || !korvane2AudioFormatWord(sampleRate, channels, avgBytesPerSec, &format))
      throwText("unsupported hardware format", __FILE__, __LINE__);
    request.audioBuffer = bufferHandle(audio);
    request.audioFormat = format;
    request.audioInput = static_cast<uint32_t>(audioInput);
  }
  device.call(IOCTL_START_CAPTURE, "DeviceIoControl(IOCTL_START_CAPTURE)", &request, sizeof request, nullptr, 0);
  if (present(audio)) audioState = kCapturing;
  if (present(video)) {
    videoState = kCapturing;
    // With temporal coding, the control gets at least resolution level 1 in place of 0: temporal 2
    // with resolution 0 passes 1, while temporal 0 with resolution 0 passes 0.
    startConstantBandwidth(temporal, resolution == 0 && temporal > 0 ? 1 : resolution, divisor);
  }
}

void Korvane2::stopVideoCapture(int32_t pause) { stopAVCaptureInternal(false, false, true, pause != 0); }

void Korvane2::stopAudioCapture(int32_t pause) { stopAVCaptureInternal(true, pause != 0, false, false); }

void Korvane2::stopAVCapture(int32_t pause) { stopAVCaptureInternal(true, pause != 0, true, pause != 0); }

void Korvane2::stopAVCaptureInternal(bool stopAudio, bool pauseAudio, bool stopVideo, bool pauseVideo) {
  logf(13,
       "Korvane2::stopAVCaptureInternal(bool bStopAudio=%d, bool bPauseAudio=%d, bool bStopVideo=%d, bool "
       "bPauseVideo=%d)\n",
       stopAudio, pauseAudio, stopVideo, pauseVideo);
  if (stopAudio) {
    // Paused is accepted too, so a stop without pause can end a paused capture, taking the state
    // from 3 to 0.
    if (audioState != kCapturing && audioState != kPaused)
      throwText("Can only stop capture in capture or paused mode", __FILE__, __LINE__);
    audioState = pauseAudio ? kPaused : kIdle;
  }
  if (stopVideo) {
    // The base class's version must be named explicitly: a plain call would reach this class's
    // override and come back into this method without end.
    KorvaneChannel::stopVideoCapture(0);
    if (videoState != kCapturing && videoState != kPaused)
      throwText("Can only stop capture in capture or paused mode", __FILE__, __LINE__);
    videoState = pauseVideo ? kPaused : kIdle;
  }
  // The fields are filled by position with video before audio, the reverse of this method's
  // parameter order.
  const StopCaptureRequest request{stopVideo, stopAudio, pauseVideo, pauseAudio};
  device.call(IOCTL_STOP_CAPTURE, "DeviceIoControl(IOCTL_STOP_CAPTURE)", &request, sizeof request, nullptr, 0);
}

void Korvane2::startVideoReplay(js_block video, int32_t reader, int32_t temporal, int32_t resolution, int32_t divisor) {
  startAVReplay(js_block{}, -1, video, reader, nullptr, temporal, resolution, divisor);
}

void Korvane2::startAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX* format) {
  startAVReplay(audio, reader, js_block{}, -1, format, 0, 0, 1);
}

void Korvane2::startAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                             const WAVEFORMATEX* format, int32_t temporal, int32_t resolution, int32_t divisor) {
  StartReplayRequest request{};
  if (present(audio)) {
    // Unlike a capture start, replay needs an idle side. A paused capture must first be stopped
    // without pause.
    if (audioState != kIdle) throwText("Can't switch to replay", __FILE__, __LINE__);
    if (format == nullptr || format->wFormatTag != kMp3Tag)
      throwText("unsupported hardware format", __FILE__, __LINE__);
    request.audioBuffer = bufferHandle(audio);
    request.audioReader = static_cast<uint32_t>(audioReader);
  }
  if (present(video)) {
    if (videoState != kIdle) throwText("Can't switch to replay", __FILE__, __LINE__);
    // Level 1 is refused here although capture accepts it, because replay handles 0 and 2 alone.
    if (temporal != 0 && temporal != 2)
      throw new JTextError(__FILE__, __LINE__, "unsupported hardware format: tempLevel %d ", temporal);
    request.videoBuffer = bufferHandle(video);
    request.videoReader = static_cast<uint32_t>(videoReader);
    request.secondFormat = secondFormat;
    request.videoMode = static_cast<uint32_t>(videoMode);
    request.temporalCoding = temporal != 0 ? 1 : 0;
    request.frameDivisor = static_cast<uint32_t>(divisor);
  }
  device.call(IOCTL_START_REPLAY, "DeviceIoControl(IOCTL_START_REPLAY)", &request, sizeof request, nullptr, 0);
  if (present(audio)) audioState = kReplaying;
  if (present(video)) {
    // Remembered only once the board has accepted the replay; getBandwidth uses the temporal level
    // to choose how many frame sizes it averages.
    temporalLevel = temporal;
    resolutionLevel = resolution;
    frameDivisor = divisor;
    videoState = kReplaying;
  }
}

void Korvane2::changeVideoReplay(js_block video, int32_t reader, int32_t temporal, int32_t resolution,
                                 int32_t divisor) {
  changeAVReplay(js_block{}, -1, video, reader, nullptr, temporal, resolution, divisor);
}

void Korvane2::changeAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX* format) {
  changeAVReplay(audio, reader, js_block{}, -1, format, 0, 0, 1);
}

// Moves a running replay to other buffers or readers without leaving the replaying state. The
// video format and mode are not part of this request, so changing them takes a stop and a new
// start.
void Korvane2::changeAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                              const WAVEFORMATEX* format, int32_t temporal, int32_t resolution, int32_t divisor) {
  ChangeReplayRequest request{};
  if (present(audio)) {
    if (audioState != kReplaying) throwText("Can only change in replay mode", __FILE__, __LINE__);
    if (format == nullptr || format->wFormatTag != kMp3Tag)
      throwText("unsupported hardware format", __FILE__, __LINE__);
    request.audioBuffer = bufferHandle(audio);
    request.audioReader = static_cast<uint32_t>(audioReader);
  }
  if (present(video)) {
    if (videoState != kReplaying) throwText("Can only change in replay mode", __FILE__, __LINE__);
    if (temporal != 0 && temporal != 2) throwText("unsupported hardware format", __FILE__, __LINE__);
    request.videoBuffer = bufferHandle(video);
    request.videoReader = static_cast<uint32_t>(videoReader);
    request.temporalCoding = temporal != 0 ? 1 : 0;
    request.frameDivisor = static_cast<uint32_t>(divisor);
  }
  device.call(IOCTL_CHANGE_REPLAY, "DeviceIoControl(IOCTL_CHANGE_REPLAY)", &request, sizeof request, nullptr, 0);
  if (present(video)) {
    temporalLevel = temporal;
    resolutionLevel = resolution;
    frameDivisor = divisor;
  }
}

// The state becomes idle before the request is sent, so it stays idle even when the driver refuses
// and the call throws.
void Korvane2::stopReplay(bool stopAudio, bool stopVideo) {
  if (stopAudio) {
    if (audioState != kReplaying) throwText("Can only stop replay in replay mode", __FILE__, __LINE__);
    audioState = kIdle;
  }
  if (stopVideo) {
    if (videoState != kReplaying) throwText("Can only stop replay in replay mode", __FILE__, __LINE__);
    videoState = kIdle;
  }
  const StopReplayRequest request{stopVideo, stopAudio};
  device.call(IOCTL_STOP_REPLAY, "DeviceIoControl(IOCTL_STOP_REPLAY)", &request, sizeof request, nullptr, 0);
}

void Korvane2::readStatistics(StatisticsReply* reply) {
  device.call(IOCTL_GET_STATS, "DeviceIoControl(IOCTL_GET_STATS)", nullptr, 0, reply, sizeof *reply);
}

int32_t Korvane2::getBandwidth() {
  StatisticsReply statistics{};
  readStatistics(&statistics);
  // At temporal level 2 the group has four frames: sizes 4000, 2000, 1000 and 1000 have a mean of
  // 2000 and give 500.
  return static_cast<int32_t>(groupFrameSize(statistics, temporalLevel) / 4);
}

int32_t Korvane2::setBandwidths(const int32_t* quantisers, const int32_t* inverses) {
  const QuantiserRequest request = maskedQuantisers(quantisers, inverses, bandMask);
  device.call(IOCTL_SET_BWS, "DeviceIoControl(IOCTL_SET_BWS)", &request, sizeof request, nullptr, 0);
  // Always 0, since a refused request throws instead.
  return 0;
}

bool Korvane2::hasSync() {
  uint32_t infos = 0;
  device.call(IOCTL_GET_INFOS, "DeviceIoControl(IOCTL_GET_INFOS)", nullptr, 0, &infos, sizeof infos);
  return (infos & kInfoSync) != 0;
}

// Any output pointer may be null and is then skipped. A given array must hold the driver's whole
// field, because the full field is copied without a length from the caller.
int64_t Korvane2::getStatistics(int32_t* lastFrameSize, int32_t* frameSizes, int32_t* counters, int32_t* values) {
  StatisticsReply statistics{};
  readStatistics(&statistics);
  if (lastFrameSize != nullptr) *lastFrameSize = static_cast<int32_t>(statistics.lastFrameSize);
  if (frameSizes != nullptr) std::memcpy(frameSizes, statistics.frameSizes, sizeof statistics.frameSizes);
  if (counters != nullptr) std::memcpy(counters, statistics.counters, sizeof statistics.counters);
  if (values != nullptr) std::memcpy(values, statistics.values, sizeof statistics.values);
  return static_cast<int64_t>(statistics.frameCount);
}

void Korvane2::setTraceFlags(uint32_t flags) {
  device.call(SET_TRACE_FLAGS, "DeviceIoControl(SET_TRACE_FLAGS)", &flags, sizeof flags, nullptr, 0);
}

uint32_t Korvane2::getAlarmInputs() {
  uint32_t inputs = 0;
  // Uses request rather than call so that a failure becomes a return value instead of an
  // exception.
  if (!device.request(IOCTL_GET_ALARM_INPUTS, nullptr, 0, &inputs, sizeof inputs)) return 1;
  // The shift keeps bit 0 free for the failure value 1, so the two cannot be confused: inputs 0x05
  // return 0x0A.
  return (inputs & 0xFF) << 1;
}

void Korvane2::createOsd(int32_t x, int32_t y, int32_t width, int32_t height) {
  dropOsd();
  // The second format code sets the line limit, so setVideoFormat has to come first: with a
  // 525-line standard, a height of 288 at the top is cut to 240.
  const OsdRectangle place = clipOsdRectangle(x, y, width, height, secondFormat);
  showOsd(new Kv2OsdPixmap(place.width, place.height), place.x, place.y);
}

void Korvane2::deleteOsd() { clearOsd(); }

void Korvane2::setOsd() {
  // The dynamic OSD's drawing thread can get here while the owner changes the state, which is why
  // videoState is atomic.
  if (videoState == kReplaying) sendOsd(device, SETOSD);
}
