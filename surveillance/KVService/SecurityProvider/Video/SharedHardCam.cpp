// SharedHardCam.cpp - the board camera: opening the channel, the capture, the consumers and the
// signal messages.
#include "surveillance/KVService/SecurityProvider/Video/SharedHardCam.h"

#include <array>
#include <vector>

#include "kvapi/kvstream/base/InitialFrames.h"
#include "kvapi/kvstream/boards/HardCam.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Runs a capture on one board channel and shares it among the attached consumers. The first attach
// opens the channel, and startCapture configures it and creates the capture; the last detach
// closes both. The capture reports signal changes through linkUp and linkDown, which only post a
// message; process later hands it to onSignalBack or onSignalLost, which update stream and
// signalState and notify the consumers. signalState is -1 while nothing is known, 0 with a signal
// and 1 after its loss. Methods ending in Locked expect the caller to hold the object lock.
constexpr int32_t kQueueRoom = 64;
constexpr std::array<int32_t, 10> kBoardFormats = {4353, 4614, 4615, 4876, 8448, 8450, 8451, 8712, 8713, 8714};
constexpr std::array<int32_t, 4> kNtscFamily = {8448, 4353, 8450, 8451};

template <size_t N>
bool listed(const std::array<int32_t, N>& list, int32_t value) {
  for (int32_t entry : list)
    if (entry == value) return true;
  return false;
}

// The description's board parameters, in order, as the capture's list.
std::vector<HardCamInput> boardParameters(const CameraDesc& desc) {
  std::vector<HardCamInput> list;
  for (uint32_t i = 0; i < desc.paramCount(); ++i) {
    uint32_t value = 0;
    const uint32_t code = desc.param(i, &value);
    list.push_back({code, value});
  }
  return list;
}

// linkDown with a reason of `text` (null for none), deleted after the call.
void tellDown(LinkNotifier* notifier, const char* text, uint32_t context) {
  JError* reason = text != nullptr ? new JTextError(text) : nullptr;
  notifier->linkDown(reason, &context);
  delete reason;
}

}  // namespace

SharedHardCam::SharedHardCam(const CameraDesc& description, uint32_t mask, const std::string& name)
    : JThreadedQueue<HardCamSignal>(name + "::Queue"), SharedCam(description, mask, name) {
  // Started in the body, when the bases and members are constructed, because process uses them as
  // soon as a message arrives.
  JThreadedQueue<HardCamSignal>::start(0, kQueueRoom);
}

// The two unnamed parameters are not used. Only type and board are set, and the rest of the
// description keeps the defaults of CameraDesc().
SharedHardCam::SharedHardCam(int32_t board, int32_t, int32_t, uint32_t mask, const std::string& name)
    : JThreadedQueue<HardCamSignal>("SharedHardCam(JThreadedQueue) - on channel=" + std::to_string(board)),
      SharedCam(CameraDesc(), mask, name) {
  desc.setType(kLocal);
  desc.setBoard(board);
  JThreadedQueue<HardCamSignal>::start(0, kQueueRoom);
}

SharedHardCam::~SharedHardCam() {
  {
    // The block gives the object lock back before stop drains the queue, because a message still
    // being handled may need that lock to finish.
    JAutoLock object(objectLock);
    closeChannelLocked();
  }
  // The capture is gone, so nothing posts any more; the drain frees the reasons still queued.
  discarding = true;
  stop(true);
}

KorvaneChannel* SharedHardCam::getChannel() {
  JAutoLock object(objectLock);
  return channel;
}

int32_t SharedHardCam::getSignalState() {
  JAutoLock object(objectLock);
  return signalState;
}

bool SharedHardCam::isBoardFormat(int32_t format) { return listed(kBoardFormats, format); }

void SharedHardCam::setParams(const CameraDesc& description) {
  JAutoLock object(objectLock);
  // Without a capture the stored description stays unchanged as well. Otherwise the running
  // capture gets the new list without being restarted.
  if (capture == nullptr) return;
  desc.copyParams(description);
  capture->setSourceSequence(boardParameters(desc));
}

void SharedHardCam::stopCaptureLocked() {
  // stream points at the capture, so it is cleared before the capture is destroyed.
  stream = nullptr;
  capture.reset();
}

void SharedHardCam::closeChannelLocked() {
  // The capture works on the channel and has to be gone before the channel is released.
  stopCaptureLocked();
  if (channel != nullptr) KorvaneChannel::release(channel);
  channel = nullptr;
}

void SharedHardCam::startCapture() {
  JAutoLock object(objectLock);
  stopCaptureLocked();
  // The state goes back to unknown, since what the previous capture reported says nothing about
  // the new one.
  signalState = -1;
  if (channel == nullptr) return;
  try {
    const int32_t format = desc.videoFormat();
    if (!isBoardFormat(format)) throw new JTextError("invalid video format", __FILE__, __LINE__);
    const int32_t temporal = static_cast<int32_t>(desc.temporalLevel());
    if (channel->getBoardKind() == kBoardKindFirstGeneration && temporal != 0) {
      // Releasing the channel here changes what attach reports: it finds no channel and tells the
      // consumer "empty slot". An invalid video format keeps the channel open, and attach then
      // throws "couldn't open channel" to a consumer that waits for the state.
      KorvaneChannel::release(channel);
      channel = nullptr;
      throw new JTextError("invalid hardware format", __FILE__, __LINE__);
    }
    channel->setVideoFormat(static_cast<uint32_t>(format));
    channel->setBandwidthMask(static_cast<int32_t>(desc.bandwidth()));
    // Compared unsigned: a quality of -1 means the largest frame size is set instead.
    if (static_cast<uint32_t>(desc.quality()) <= 255)
      channel->setQuality(desc.quality());
    else if (desc.maxFrameSize() > 0)
      channel->setBandwidth(desc.maxFrameSize() * 256);
    // The fourth kind's own option is its video threshold.
    if (channel->getBoardKind() == kBoardKindSecondGeneration && desc.boardOption() != -1)
      channel->setVideoThreshold(desc.boardOption());
    const bool ntsc = listed(kNtscFamily, format);
    // Passing this object as the notifier makes the capture's reports arrive in linkUp and
    // linkDown below. The argument after the bandwidth is 1 at temporal level 0, else the option
    // plus one, so an option of 2 is passed as 3.
    capture = std::make_unique<HardCam>(
        channel, temporal, static_cast<int32_t>(desc.bandwidth()), temporal != 0 ? desc.temporalOption() + 1 : 1,
        static_cast<LinkNotifier*>(this), nullptr, ntsc ? initialFrame525.data() : initialFrame625.data(),
        ntsc ? kInitialFrame525Words : kInitialFrame625Words, boardParameters(desc), &traceMask, SharedCam::getName());
    capture->setQueue(queueDepth);
    stream = capture.get();
    if (StreamInfo* info = capture->getStreamInfo()) desc.setStreamInfo(info);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    // The error goes no further than this method, so attach recognises the failure by the missing
    // capture.
    stopCaptureLocked();
  }
}

void SharedHardCam::tellBoardState(LinkNotifier* notifier, uint32_t context) {
  if (channel == nullptr) {
    tellDown(notifier, "empty slot", context);
  } else if (signalState == 0) {
    notifier->linkUp(currentStream(), &context);
  } else {
    // State 1 names its cause; state -1 passes no reason, because the capture has not reported
    // anything yet.
    tellDown(notifier, signalState == 1 ? "no sync" : nullptr, context);
  }
}

void SharedHardCam::attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool, bool openNow, bool) {
  // With a channel count of 0 nothing is stored: the id keeps its value and the notifier is not
  // called.
  if (KorvaneChannel::count() == 0) return;
  JAutoLock guard(listenersLock);
  const bool first = listeners.empty();
  if (first) {
    try {
      // If open throws, channel is not assigned; the error is logged and the consumer is still
      // stored further down.
      channel = KorvaneChannel::open(desc.board(), static_cast<SharedCam*>(this));
      startCapture();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  if (!openNow && notifier != nullptr) {
    // The channel opened but the capture did not start. The throw comes before the consumer is
    // stored, so the list stays empty and the next attach starts again from opening the channel.
    // With openNow or without a notifier this check is skipped and the consumer is stored.
    if (first && channel != nullptr && capture == nullptr) {
      JAutoLock object(objectLock);
      closeChannelLocked();
      throw new JTextError(__FILE__, __LINE__, "couldn't open channel: %d", desc.board());
    }
    // The first consumer on an opened channel is told nothing here, because the capture's own
    // message will bring the state. The listeners lock held by this method makes the handler of
    // that message wait until the consumer is stored below.
    if (!first || channel == nullptr) tellBoardState(notifier, context);
  }
  storeAttachment(id, notifier, context);
}

int32_t SharedHardCam::detach(int32_t& id) {
  JAutoLock guard(listenersLock);
  if (!eraseAttachment(id)) return static_cast<int32_t>(listeners.size());
  if (listeners.empty()) {
    JAutoLock object(objectLock);
    // Messages of the closed capture may still be queued; their handlers find capture null and
    // notify no one.
    closeChannelLocked();
    signalState = -1;
  }
  id = -1;
  return static_cast<int32_t>(listeners.size());
}

void SharedHardCam::linkUp(JStream* from, uint32_t*) {
  try {
    // The signal is posted and not handled on the spot, because detach destroys the capture with
    // the listeners lock held, and a callback waiting for that lock could block it.
    post({from, kSignalBack});
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

bool SharedHardCam::linkDown(JError* reason, uint32_t*) {
  // The capture deletes its reason after this call: the message carries a copy.
  JError* copy = nullptr;
  if (reason != nullptr) {
    char text[256] = "";
    reason->describe(text, sizeof text);
    copy = new JTextError(text);
  }
  try {
    post({copy, kSignalLost});
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    // The queue owns the copy only after a successful post, so a failed one has to free it here.
    delete copy;
  }
  return true;
}

void SharedHardCam::process(const HardCamSignal& message, const JTime&) {
  if (message.code == kSignalLost) {
    // Takes ownership before discarding is tested, so the reason is freed whether or not the
    // message is acted on.
    std::unique_ptr<JError> reason(static_cast<JError*>(message.data));
    if (!discarding) onSignalLost(reason.get());
  } else if (!discarding) {
    onSignalBack(static_cast<JStream*>(message.data));
  }
}

void SharedHardCam::onSignalBack(JStream* from) {
  logf(9, "Got back video signal on channel '%d'", desc.board());
  // If the lock is taken, the message is dropped and not queued again, so the queue never waits
  // here for a reconfiguration.
  if (!reconfigureLock.tryLock()) return;
  {
    JAutoLock guard(listenersLock);
    bool current = false;
    {
      JAutoLock object(objectLock);
      // A message of a capture that was replaced meanwhile names a stream that is gone.
      current = capture != nullptr && from == capture.get();
      if (current) {
        signalState = 0;
        stream = from;
      }
    }
    // The object lock has been released by now, but the listeners lock is still held, so no attach
    // or detach can come between the new state and its notification.
    if (current) notifyLinkUpAll();
  }
  reconfigureLock.unlock();
}

void SharedHardCam::onSignalLost(JError* reason) {
  logf(9, "Lost video input signal on channel '%d'", desc.board());
  if (!reconfigureLock.tryLock()) return;
  {
    JAutoLock guard(listenersLock);
    bool capturing = false;
    {
      JAutoLock object(objectLock);
      // The message carries a reason and no stream to compare, so any existing capture counts,
      // unlike in onSignalBack.
      capturing = capture != nullptr;
      if (capturing) {
        signalState = 1;
        // Cleared before the notification, so a consumer that asks for the current stream from its
        // linkDown gets null.
        stream = nullptr;
      }
    }
    if (capturing) notifyLinkDownAll(reason);
  }
  reconfigureLock.unlock();
}
