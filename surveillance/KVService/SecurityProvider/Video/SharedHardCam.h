// SharedHardCam.h - the shared camera of a board input (a "local" description).
//
// The first consumer opens board channel "board" (the camera is the channel's trace owner) and
// starts a HardCam on it, programmed from the description: video format, bandwidth mask, encoder
// quality or largest frame, the fourth board kind's option, the board parameters. The capture's
// link changes come back as messages to the camera's own message thread: signal back tells every
// consumer linkUp, signal lost linkDown with the capture's reason ("no sync"). The last consumer
// to leave stops the capture and releases the channel. While the process has no open board
// channel at all, attach does nothing (no id is written).
//
// Errors: attach of the first consumer throws "couldn't open channel: <board>" when the channel
// opened but its capture did not start (the channel is released again, the consumer not stored);
// a board channel that cannot be opened gives linkDown "empty slot". Capture start failures
// ("invalid video format", "invalid hardware format" for temporal coding on a first-generation
// board, driver errors) are logged with "Exception CATCH" and leave no stream. Later consumers
// are told the current state: linkUp, linkDown "no sync", or linkDown without a reason.
//
// Thread safety: as SharedCam. Lock order: the reconfigure lock, then the listeners lock, then
// the object lock. The signal handlers run on the message thread and only try the reconfigure
// lock: a signal change during a reconfiguration is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

class HardCam;
class JParams;
class KorvaneChannel;

// A message to a board camera's message thread: code 0 signal back (data: the capture's stream),
// 1 signal lost (data: an owned JError copy of the reason, or null).
struct HardCamSignal {
  void* data;
  uint32_t code;
};

class SharedHardCam : public JThreadedQueue<HardCamSignal>, public SharedCam, public LinkNotifier {
 public:
  static constexpr uint32_t kSignalBack = 0;
  static constexpr uint32_t kSignalLost = 1;

  // Starts the message thread, named `name` + "::Queue".
  SharedHardCam(const CameraDesc& description, uint32_t mask, const std::string& name);
  // An empty local description of `board`; the two values are not read. The message thread is
  // named "SharedHardCam(JThreadedQueue) - on channel=" + the board number.
  SharedHardCam(int32_t board, int32_t unusedFirst, int32_t unusedSecond, uint32_t mask, const std::string& name);
  // Stops the message thread, then the capture, and releases a channel still open.
  ~SharedHardCam() override;

  void attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool openNow,
              bool streamOption) override;
  int32_t detach(int32_t& id) override;
  // Settings modes (current, requested): (0, 1) only sets the mode to 1; (0, 0) reconfigures;
  // (1, 0) sets the mode to 0 and reconfigures; anything else does nothing. Reconfiguring takes
  // the requested coding values and restarts the capture; without a channel the consumers hear
  // linkDown "empty slot"; a capture that does not start brings the former values back.
  void update(const CameraDesc& requested) override;

  // Each only while a consumer is attached and the value changes: linkDown (no reason) to every
  // consumer, the value stored, the capture restarted. The format setters throw "invalid video
  // format" for a format they refuse (nothing changes then).
  void setTemporalLevel(uint32_t level);
  void setBandwidth(uint32_t level);
  void setTemporalOption(int32_t option);
  void setVideoFormat(int32_t format);
  void setHardwareFormat(int32_t format);
  // The whole description, without comparison; otherwise as the setters.
  void reconfigure(const CameraDesc& description);
  uint32_t getTemporalLevel();
  uint32_t getBandwidth();
  int32_t getTemporalOption();
  int32_t getVideoFormat();
  int32_t getHardwareFormat();

  // Only a larger depth is taken; it applies at once to a running capture.
  void setQueueDepth(int32_t depth);
  // While capturing: takes the description's board parameters and hands them to the capture.
  void setParams(const CameraDesc& description);
  // Program the open channel directly (quality as is; frame size clamped to 1..128 kilobytes)
  // and record the value, the other one becoming -1.
  void setQuality(int32_t quality);
  void setMaxFrameSize(int32_t kilobytes);
  // On a board: "FrameSize" (the channel's frame size in bytes), "Bandwidth" (numerator x frame
  // size / (denominator x 128)) and "Sync"; without a board channel "error" = "no korvane driver
  // found".
  void describeInput(JParams& answer, int64_t numerator, int64_t denominator);

  int32_t getSignalState();
  KorvaneChannel* getChannel();

  // The capture's notifications, turned into messages.
  bool linkDown(JError* reason, uint32_t* context) override;
  void linkUp(JStream* stream, uint32_t* context) override;

 protected:
  void process(const HardCamSignal& message, const JTime& time) override;

 private:
  // Destroys any capture and starts the one the description asks for; failures are logged and
  // leave no capture. REQUIRES: not the object lock held by another order.
  void startCapture();
  // Destroys the capture. REQUIRES: the object lock.
  void stopCaptureLocked();
  // Destroys the capture and releases the channel. REQUIRES: the object lock.
  void closeChannelLocked();
  // Tells a new consumer the current state.
  void tellBoardState(LinkNotifier* notifier, uint32_t context);
  // The settings change of the setters: `differs` runs first (and may throw), `store` after the
  // consumers were told linkDown.
  void changeSetting(const std::function<bool(const CameraDesc&)>& differs,
                     const std::function<void(CameraDesc&)>& store);
  void reconfigureFrom(const CameraDesc& requested);
  void onSignalBack(JStream* from);
  // One of the ten formats the boards capture.
  static bool isBoardFormat(int32_t format);
  void onSignalLost(JError* reason);

  KorvaneChannel* channel = nullptr;
  std::unique_ptr<HardCam> capture;
  JMutex reconfigureLock;
  int32_t queueDepth = 5;
  int32_t signalState = -1;
  std::atomic<bool> discarding{false};  // set at destruction: queued messages are only freed
};
