// HardCam.cpp - the board capture stream: set-up, capture start and stop, and sync checks.
#include "kvapi/kvstream/boards/HardCam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

constexpr uint32_t kChunkSize = 131072;
constexpr int32_t kQueue = 5;
constexpr uint32_t kMinimumDwellMs = 1000;
constexpr uint32_t kTemporalInfoSize = 88;

// Rounds up at every step, so an odd size never loses its last line: 486 halved three times gives
// 243, 122 and 61. Zero times leaves the value as it is.
int32_t halved(int32_t value, int32_t times) {
  for (int32_t i = 0; i < times; ++i) value = (value + 1) / 2;
  return value;
}

}  // namespace

// The channel stays null here, which is why the destructor and control() test it before use.
HardCam::HardCam() : Camera(nullptr, ""), JThread("HardCam") {}

// The channel must not be null, as its number is already read for the thread's name.
HardCam::HardCam(KorvaneChannel* boardChannel, int32_t temporal, int32_t resolution, int32_t divisor,
                 LinkNotifier* notifier, uint32_t* context, const uint32_t* initialFrame, uint32_t initialWords,
                 const std::vector<HardCamInput>& inputs, uint32_t* traceMask, const std::string& name)
    : Camera(traceMask, name.c_str()),
      JThread(name + "::HardCam - on channel=" + std::to_string(boardChannel->getChannel())),
      temporalLevel(temporal),
      resolutionLevel(resolution),
      frameDivisor(divisor),
      channel(boardChannel),
      listener(notifier),
      listenerContext(context),
      sequence(inputs) {
  // Must come first: it creates the buffer that the initial frame is written to and that
  // startCapture hands to the channel. The input is chosen before capture starts, and the
  // monitoring thread begins only once capture runs.
  setUpStream();
  if (initialFrame != nullptr && initialWords != 0) writeFrame(initialFrame, initialWords);
  if (!sequence.empty()) channel->setSource(static_cast<int32_t>(sequence[0].input));
  startCapture();
  start(0);
}

HardCam::~HardCam() {
  // The exchange lets the stop sequence run only once. The request is set before the flag, so the
  // woken thread finds it, and the join precedes stopVideoCapture so that the thread cannot
  // restart capture afterwards.
  if (!stopRequested.exchange(true)) {
    wakeFlag.set();
    join();
  }
  if (channel == nullptr) return;
  try {
    channel->stopVideoCapture(0);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void HardCam::setUpStream() {
  const uint32_t format = channel->getVideoFormat();
  const int32_t lines = KorvaneChannel::linesOfStandard(format);
  if (lines != 625 && lines != 525) throw new JTextError("invalid video format", __FILE__, __LINE__);
  const bool temporal = temporalLevel != 0;
  const uint32_t size = temporal ? kTemporalInfoSize : sizeof(StreamInfo);
  // Zeroed memory, so the descriptor fields not set below read as 0.
  auto* info = static_cast<StreamInfo*>(std::calloc(1, size));
  if (info == nullptr) throw new JTextError("cannot init stream: out of buffers", __FILE__, __LINE__);
  info->type = kStreamTypeVideo;
  info->subtype = kStreamSubtypeCompressed;
  info->content = kContentAdv601;
  info->infoSize = size;
  StreamVideoPart& video = info->video;
  video.vidx = 720;
  video.vidy = lines == 625 ? 576 : 486;
  video.videoFormat = format;
  video.fpsNumerator = lines == 625 ? 5000 : 5994;
  // The rate is numerator over denominator: at 625 lines, divisor 1 gives 5000 / 100 = 50 and
  // divisor 2 gives 25; at 525 lines, divisor 2 gives 5994 / 200 = 29.97. The divisor must not be
  // 0.
  video.fpsDenominator = 100 * static_cast<uint32_t>(frameDivisor);
  video.fieldFlags = frameDivisor == 1 ? 0 : 3;
  video.scale = static_cast<uint32_t>(resolutionLevel);
  // The temporal header is four bytes longer, the size of the level word stored further down.
  video.bmi.biSize = temporal ? 44 : 40;
  video.bmi.biWidth = halved(720, resolutionLevel);
  video.bmi.biHeight = halved(static_cast<int32_t>(video.vidy), resolutionLevel);
  video.bmi.biPlanes = 1;
  video.bmi.biBitCount = 16;
  video.bmi.biCompression = temporal ? fourCC("KVV2") : kCodecKvv1;
  if (temporal) {
    const uint32_t level = static_cast<uint32_t>(temporalLevel);
    std::memcpy(reinterpret_cast<uint8_t*>(info) + StreamInfo::kVideoExtraOffset, &level, sizeof level);
  }
  setStreamInfo(info);
  init(kChunkSize, kQueue, false, temporal ? 5 : 1, false);
}

void HardCam::stopCapture(int32_t argument) { channel->stopVideoCapture(argument); }

void HardCam::startCapture() {
  channel->startVideoCapture(getBuffer()->header, temporalLevel, resolutionLevel, frameDivisor);
}

void HardCam::setSourceSequence(const std::vector<HardCamInput>& inputs) {
  JAutoLock hold(cameraLock);
  sequence = inputs;
  // Works on the member's own copy, so the caller's list keeps its dwell times.
  for (HardCamInput& entry : sequence)
    if (entry.dwellMs < kMinimumDwellMs) entry.dwellMs = kMinimumDwellMs;
  sequenceIndex = 0;
  // Signalled with the lock still held, so a thread that wakes and takes the lock sees the new
  // list together with the reset index.
  wakeFlag.set();
}

std::vector<HardCamInput> HardCam::getSourceSequence() {
  JAutoLock hold(cameraLock);
  // The copy is made under the lock, so the caller's list is not affected by later changes.
  return sequence;
}

namespace {

// An error a listener threw: reported only, or logged as caught; deleted either way.
void dropListenerError(JError* error, bool reportOnly) {
  if (reportOnly) {
    error->report();
    delete error;
  } else {
    logCatch(error, __FILE__, __LINE__);
  }
}

}  // namespace

void HardCam::notifyDown(const char* why, bool reportOnly) {
  if (listener == nullptr) return;
  // The reason stays owned here; a listener must neither delete it nor keep the pointer. Catching
  // a listener's error lets control reach the delete below.
  JError* reason = new JTextError(why);
  try {
    listener->linkDown(reason, listenerContext);
  } catch (JError* error) {
    dropListenerError(error, reportOnly);
  }
  delete reason;
}

void HardCam::notifyUp(bool reportOnly) {
  if (listener == nullptr) return;
  try {
    listener->linkUp(this, listenerContext);
  } catch (JError* error) {
    dropListenerError(error, reportOnly);
  }
}

bool HardCam::waitSync() {
  JTime::sleep(JTime::fromMilliseconds(50));
  if (channel->hasSync()) {
    notifyUp(false);
    return true;
  }
  // Capture is stopped before the listener is told, so the listener hears of the loss with the
  // stop already requested.
  stopCapture(1);
  notifyDown("no sync", false);
  return false;
}

void HardCam::logState(const char* format) {
  char text[128];
  // The format must take a pointer and then an int, in that order. Text beyond 127 characters is
  // cut.
  std::snprintf(text, sizeof text, format, static_cast<void*>(this), channel->getChannel());
  log(3, text, __FILE__, __LINE__, "HardCam", this);
}

int32_t HardCam::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  // A false answer means the command ends here with the result already filled in. Otherwise
  // JStream is asked first, and the channel only if JStream does not know the command; any other
  // answer from JStream is final.
  if (!forAnotherClass(command, "HardCam", &result)) return result;
  result = JStream::control(command, reply, replyLength);
  if (result != kVideoCtlUnknown || channel == nullptr) return result;
  return channel->control(command, reply, replyLength);
}
