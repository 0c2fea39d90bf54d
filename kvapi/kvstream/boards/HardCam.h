// HardCam.h - the compressed video of a board channel as a stream, with sync monitoring.
//
// The camera gives its stream buffer (chunk memory from the board's memory provider) to the
// channel's video capture; the driver then writes and publishes the frames itself, so the camera
// copies nothing. Its thread watches the channel: it stops capture when the signal is lost
// (hasSync false, 20 statistics periods without a new frame, or, at temporal level 2, the board's
// picture check) and restarts it when the signal returns; it cycles the channel through an input
// sequence with a dwell time per entry. A listener, if any, hears linkDown ("no sync",
// "switching source") and linkUp; the error passed to linkDown is deleted after the call.
//
// Thread safety: construction, setSourceSequence, getSourceSequence and destruction run on the
// creator's thread; the monitoring thread calls the channel; the camera lock guards the sequence
// and its index and is held for a whole input switch. The channel must outlive the camera.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvstream/core/Camera.h"
#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"

class KorvaneChannel;

// One entry of a camera's input sequence.
struct HardCamInput {
  uint32_t input;    // the channel's video input
  uint32_t dwellMs;  // how long it is shown, counted in whole seconds
};

class HardCam : public Camera, public JThread {
 public:
  // No channel, no stream and no thread.
  HardCam();
  // Builds the descriptor from the channel's first video format code (JTextError "invalid video
  // format" unless it is a 625- or 525-line standard), the buffer (131072-byte chunks), writes
  // `initialFrame` (`initialWords` 32-bit words, when both are given) as the first frame, sets the
  // first input of `sequence` (kept as given), starts capture (its errors pass to the caller) and
  // the monitoring thread. `traceMask` and `name` are the log identity of the camera.
  HardCam(KorvaneChannel* channel, int32_t temporalLevel, int32_t resolutionLevel, int32_t frameDivisor,
          LinkNotifier* listener, uint32_t* listenerContext, const uint32_t* initialFrame, uint32_t initialWords,
          const std::vector<HardCamInput>& sequence, uint32_t* traceMask, const std::string& name);
  // Stops the thread, then the channel's capture (errors logged and dropped).
  ~HardCam() override;

  virtual void stopCapture(int32_t argument);
  virtual void startCapture();

  // Replaces the sequence (dwell times below 1000 ms become 1000 ms), goes back to entry 0 and
  // wakes the thread, which then switches to the next entry at once.
  void setSourceSequence(const std::vector<HardCamInput>& sequence);
  std::vector<HardCamInput> getSourceSequence();
  // Waits 50 ms, then asks the channel for sync: true tells the listener linkUp; false stops
  // capture (1) and tells it linkDown "no sync".
  bool waitSync();

  // "HardCam" has no parameters (-3, or -5 for bad syntax); other classes go to JStream, then
  // to the channel's text control.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  void run() override;

 private:
  void setUpStream();
  void notifyDown(const char* why, bool reportOnly);
  void notifyUp(bool reportOnly);
  void logState(const char* format);

  int32_t temporalLevel = 0;
  int32_t resolutionLevel = 0;
  int32_t frameDivisor = 1;
  KorvaneChannel* channel = nullptr;
  LinkNotifier* listener = nullptr;
  uint32_t* listenerContext = nullptr;
  std::atomic<bool> stopRequested{false};
  JFlag wakeFlag{false, false};
  uint32_t sequenceIndex = 0;
  std::vector<HardCamInput> sequence;
  JMutex cameraLock;
};
