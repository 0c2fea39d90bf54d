// Korvane.cpp - the first-generation board's requests.
#include "kvapi/kvstream/boards/Korvane.h"

#include <cstdio>
#include <cstring>

#include "kvapi/kvstream/boards/BoardParameterControl.h"
#include "kvapi/kvstream/boards/KorvaneBoardRecords.h"
#include "kvapi/kvstream/boards/StellaneFormatCodes.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/VideoFormatCode.h"
#include "platform/win32.h"

using namespace korvane_ioctl;

namespace {

// Being marked noreturn lets methods such as getAudioSource end in noAudio() without a return
// value. Errors from noAudio and noOsd carry the line of these helpers, not that of the method
// that refused.
[[noreturn]] void throwText(const char* text, const char* file, int line) { throw new JTextError(text, file, line); }
[[noreturn]] void noAudio() { throwText("audio not supported", __FILE__, __LINE__); }
[[noreturn]] void noOsd() { throwText("OSD not supported by Korvane1", __FILE__, __LINE__); }

// Requests identify a stream buffer by the first word of its block, cut to the 32 bits the request
// field holds.
uint32_t bufferWord(const js_block& block) { return static_cast<uint32_t>(block.word[0]); }

}  // namespace

Korvane::Korvane(int32_t number, const std::string* expectedVersions, uint32_t* traceMask, const std::string& name)
    : KorvaneChannel(traceMask, name, name), channel(number) {
  // The provider table is shared by the board classes, and a filled slot means another generation
  // is in use. Both checks come before the device is opened, so a refusal leaves nothing to undo.
  if (streamMemoryProviders[kBaseDeviceMemory].load() != nullptr)
    throwText("Can't use both Korvane and Stellane", __FILE__, __LINE__);
  if (streamMemoryProviders[kSecondGenerationMemory].load() != nullptr)
    throwText("Can't use both Korvane2 and DID1", __FILE__, __LINE__);
  char path[256];
  std::snprintf(path, sizeof path, kDeviceNameFormat, channel);
  device.open(path);
  // Entry 1 is the driver version, so a caller's array needs at least two strings. A null array
  // accepts any driver.
  const char* expected = expectedVersions != nullptr ? expectedVersions[1].c_str() : "any";
  VersionReply version{};
  if (!device.request(KORVANE_IOCTL_GETVERSION, nullptr, 0, &version, sizeof version)) {
    // ~Korvane does not run when the constructor throws, so each failure after the open closes the
    // device itself.
    device.close();
    throw new JTextError(__FILE__, __LINE__, "Wrong DID1 driver version ??? instead of %s! Driver not opened!!!\n",
                         expected);
  }
  const std::string driver = fixedText(version.driverVersion, sizeof version.driverVersion);
  versions[0] = fixedText(version.modelName, sizeof version.modelName);
  versions[1] = driver;
  versions[2] = fixedText(version.secondText, sizeof version.secondText);
  // An exact text comparison: a newer driver is refused just like an older one.
  if (expectedVersions != nullptr && driver != expectedVersions[1]) {
    device.close();
    throw new JTextError(__FILE__, __LINE__, "Wrong DID1 driver version %s instead of %s! Driver not opened!!!\n",
                         driver.c_str(), expected);
  }
  // Registered last, so the table never points at an object whose construction failed.
  streamMemoryProviders[kFirstGenerationMemory].store(this);
}

Korvane::~Korvane() {
  // The bandwidth thread calls this object's operations: it must end before the object does.
  KorvaneChannel::stopVideoCapture(0);
  StreamMemoryProvider* self = this;
  // Clears the slot only if it still holds this object; a provider stored there later stays
  // registered. On a mismatch the call writes the slot's value into self, which is why self is a
  // local variable.
  streamMemoryProviders[kFirstGenerationMemory].compare_exchange_strong(self, nullptr);
  retire();
  // Closed only after the bandwidth thread has ended, because that thread sends its requests
  // through this device.
  device.close();
}

int32_t Korvane::control(const char* command, char* reply, int32_t replyLength) {
  return boardTextControl(*this, "Korvane", nullptr, command, reply, replyLength);
}

void Korvane::setVideoFormat(uint32_t first, uint32_t) {
  // Keeps the device's own code rather than the caller's. startVideoCapture and startVideoReplay
  // both read it, so the format has to be set before either is called.
  deviceCode = static_cast<uint32_t>(stellaneDeviceCode(static_cast<int32_t>(first)));
}

// The board has a single format, so both outputs receive the same value, mapped back from the
// device code. Neither pointer may be null.
void Korvane::getVideoFormat(uint32_t* first, uint32_t* second) {
  *first = *second = static_cast<uint32_t>(mapVideoFormatCode(static_cast<int32_t>(deviceCode)));
}

void Korvane::setVideoThreshold(int32_t) { throwText("Video signal threshold not supported", __FILE__, __LINE__); }
void Korvane::setAudioSource(int32_t) { noAudio(); }
int32_t Korvane::getAudioSource() { noAudio(); }

void Korvane::startVideoCapture(js_block video, int32_t temporal, int32_t, int32_t) {
  // Only temporal level 0 is accepted here, and the refusal comes before any request reaches the
  // device.
  if (temporal != 0) throwText("unsupported hardware format", __FILE__, __LINE__);
  InitCaptureRequest request{};
  request.formatCode = static_cast<uint8_t>(deviceCode);
  // The second byte repeats the format code unless bits 0x08 and 0x10 are both set: 0x08 stays
  // 0x08, but 0x18 becomes 0x11.
  request.secondFormatByte =
      (deviceCode & 0x08) != 0 && (deviceCode & 0x10) != 0 ? 0x11 : static_cast<uint8_t>(deviceCode);
  request.videoInput = static_cast<uint8_t>(videoInput);
  request.one = 1;
  request.buffer = bufferWord(video);
  device.call(KORVANE_IOCTL_INIT_CAPTURE2, "DeviceIoControl(KORVANE_IOCTL_INIT_CAPTURE2)", &request, sizeof request,
              nullptr, 0);
  // Starts last, so a capture the device refused leaves no bandwidth thread behind.
  startConstantBandwidth(0, 0, 1);
}

void Korvane::startAudioCapture(js_block, uint16_t, uint16_t, uint32_t, uint32_t) { noAudio(); }
void Korvane::startAVCapture(js_block, js_block, uint16_t, uint16_t, uint32_t, uint32_t, int32_t, int32_t, int32_t) {
  noAudio();
}

void Korvane::stopVideoCapture(int32_t) {
  // The reverse of the start: the bandwidth thread ends first, so it cannot adjust a capture that
  // is already being stopped. The qualified name runs the base class part; an unqualified call
  // would recurse.
  KorvaneChannel::stopVideoCapture(0);
  device.call(KORVANE_IOCTL_STOP_CAPTURE2, "DeviceIoControl(KORVANE_IOCTL_STOP_CAPTURE2)", nullptr, 0, nullptr, 0);
}

void Korvane::stopAudioCapture(int32_t) { noAudio(); }
void Korvane::stopAVCapture(int32_t) { noAudio(); }

void Korvane::startVideoReplay(js_block video, int32_t reader, int32_t temporal, int32_t, int32_t) {
  if (temporal != 0) throwText("unsupported hardware format", __FILE__, __LINE__);
  InitAutoplayRequest request{};
  request.formatCode = static_cast<uint8_t>(deviceCode);
  request.buffer = bufferWord(video);
  // The slot must not be negative, as -1 would turn into 0xFFFFFFFF. HardSucker::watch sends its
  // request only for slots from 0 up.
  request.reader = static_cast<uint32_t>(reader);
  device.call(KORVANE_IOCTL_INIT_AUTOPLAY2, "DeviceIoControl(KORVANE_IOCTL_INIT_AUTOPLAY2)", &request, sizeof request,
              nullptr, 0);
}

void Korvane::startAudioReplay(js_block, int32_t, const WAVEFORMATEX*) { noAudio(); }
void Korvane::startAVReplay(js_block, int32_t, js_block, int32_t, const WAVEFORMATEX*, int32_t, int32_t, int32_t) {
  noAudio();
}

void Korvane::changeVideoReplay(js_block video, int32_t reader, int32_t temporal, int32_t, int32_t) {
  if (temporal != 0) throwText("unsupported hardware format", __FILE__, __LINE__);
  // Carries only the buffer and the reader slot. Unlike startVideoReplay it sends no format code,
  // so a deviceCode set in between does not reach the device with this request.
  const ChangeParamRequest request{bufferWord(video), static_cast<uint32_t>(reader)};
  device.call(KORVANE_IOCTL_CHANGE_PARAM, "DeviceIoControl(KORVANE_IOCTL_CHANGE_PARAM)", &request, sizeof request,
              nullptr, 0);
}

void Korvane::changeAudioReplay(js_block, int32_t, const WAVEFORMATEX*) { noAudio(); }
void Korvane::changeAVReplay(js_block, int32_t, js_block, int32_t, const WAVEFORMATEX*, int32_t, int32_t, int32_t) {
  noAudio();
}

void Korvane::stopVideoReplay() {
  device.call(KORVANE_STOP_AUTOPLAY2, "DeviceIoControl(KORVANE_STOP_AUTOPLAY2)", nullptr, 0, nullptr, 0);
}

void Korvane::stopAudioReplay() { noAudio(); }
void Korvane::stopAVReplay() { noAudio(); }

int32_t Korvane::getBandwidth() {
  uint32_t bandwidth = 0;
  device.call(KORVANE_GET_BANDWIDTH_, "DeviceIoControl(KORVANE_GET_BANDWIDTH_", nullptr, 0, &bandwidth,
              sizeof bandwidth);
  return static_cast<int32_t>(bandwidth);
}

int32_t Korvane::setBandwidths(const int32_t* quantisers, const int32_t* inverses) {
  // The member bandMask is applied to the caller's values before they go to the driver.
  const QuantiserRequest request = maskedQuantisers(quantisers, inverses, bandMask);
  device.call(KV_DRV_IOCTL_SETBWS, "DeviceIoControl(KV_DRV_IOCTL_SETBWS)", &request, sizeof request, nullptr, 0);
  // Always 0: a request that fails is reported by an exception, not by the return value.
  return 0;
}

bool Korvane::hasSync() {
  InfosReply infos{};
  device.call(KORVANE_IOCTL_GETINFOS, "DeviceIoControl(KORVANE_IOCTL_GETINFOS)", nullptr, 0, &infos, sizeof infos);
  // Bit 0 set means that sync is missing, so a status of 1 gives false. The other bits are
  // ignored: a status of 2 still gives true.
  return (infos.status & 1) == 0;
}

// The second and fourth outputs are not written, so the values array that HardCam::run passes in
// keeps its initial zeros with this board.
int64_t Korvane::getStatistics(int32_t* lastFrameSize, int32_t*, int32_t* counters, int32_t*) {
  StatisticsReply statistics{};
  device.call(KORVANE_IOCTL_GET_STATS, "DeviceIoControl(KORVANE_IOCTL_GET_STATS)", nullptr, 0, &statistics,
              sizeof statistics);
  // The driver's figure is scaled by four, so a reply of 1000 is returned as 4000. Null outputs
  // are skipped.
  if (lastFrameSize != nullptr) *lastFrameSize = static_cast<int32_t>(statistics.lastFrameSize * 4);
  // Copies the whole counter block, so the caller's array must be at least as large as the one in
  // the reply.
  if (counters != nullptr) std::memcpy(counters, statistics.counters, sizeof statistics.counters);
  return static_cast<int64_t>(statistics.frameCount);
}

void Korvane::createOsd(int32_t, int32_t, int32_t, int32_t) { noOsd(); }
void Korvane::deleteOsd() { noOsd(); }
void Korvane::setOsd() { noOsd(); }

BufferDescriptor Korvane::allocBuffer(uint32_t size) {
  BufferDescriptor descriptor{};
  DWORD returned = 0;
  // Success alone is not enough: a reply shorter than the descriptor also counts as a failure, so
  // a half-filled descriptor is never passed on.
  if (!device.request(KORVANE_IOCTL_ALLOC_BUFFER, &size, sizeof size, &descriptor, sizeof descriptor, &returned) ||
      returned != sizeof descriptor)
    throw new JSysError(GetLastError(), "DeviceIoControl(KORVANE_IOCTL_ALLOC_BUFFER)", __FILE__, __LINE__);
  return descriptor;
}

void Korvane::freeBuffer(const BufferDescriptor& descriptor) {
  device.call(KORVANE_IOCTL_FREE_BUFFER, "DeviceIoControl(KORVANE_IOCTL_FREE_BUFFER)", &descriptor, sizeof descriptor,
              nullptr, 0);
}

js_block Korvane::getMem(uint32_t size) {
  const BufferDescriptor descriptor = allocBuffer(size);
  js_block block{};
  // All six words are kept because freeMem has to hand the complete descriptor back to the driver.
  // Word 0 is also what bufferWord later puts into the capture and replay requests.
  for (int i = 0; i < 6; ++i) block.word[i] = descriptor.word[i];
  return block;
}

void Korvane::freeMem(const js_block& block) {
  BufferDescriptor descriptor{};
  // Rebuilds the descriptor that getMem spread over the block. The block must therefore come from
  // getMem with its six words unchanged.
  for (int i = 0; i < 6; ++i) descriptor.word[i] = static_cast<uint32_t>(block.word[i]);
  // Streams give their chunks back from destructors, where an error cannot travel on.
  try {
    freeBuffer(descriptor);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}
