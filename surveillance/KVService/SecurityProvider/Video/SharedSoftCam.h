// SharedSoftCam.h - the shared camera of pre-encoded frames held in the description (a "soft"
// description).
//
// The first consumer makes a SoftCam of the description's video values and descriptor. With a
// frame period of 0 every frame is written once, in order, and no thread runs; otherwise a
// thread publishes the frames in turn, one per period, numbering them: temporal video (a
// non-zero temporal level) gets a running sequence word at byte 4 of the frame data (growing by
// the description's sequence step) and the time-stamp flag on every fourth frame; intra video
// gets 0x40 plus a field parity bit at byte 7 and the flag on every frame. The last consumer to
// leave stops the thread and deletes the stream. The frame bytes are the description's, never
// copied beyond the stream's chunks; a frame larger than a chunk is skipped.
//
// Errors: a description without a stream descriptor cannot open ("invalid stream info
// pointer", logged with "Exception CATCH"); its consumers then hear linkDown.
//
// Thread safety: as SharedCam; the thread only writes the stream.
#pragma once

#include <atomic>

#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

class SharedSoftCam : public SharedCam, public JThread {
 public:
  SharedSoftCam(const CameraDesc& description, uint32_t mask, const std::string& name);
  // Stops the thread and deletes the stream.
  ~SharedSoftCam() override;

  void attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool openNow,
              bool streamOption) override;
  int32_t detach(int32_t& id) override;

  // Whether the publishing thread runs.
  bool publishing() const { return stopped == 0; }

 private:
  void run() override;
  // REQUIRES: the object lock.
  void openStream();
  void closeStream();
  // Copies frame `index` into a chunk; `prepare` then marks the chunk's header and payload.
  // False when the frame does not fit.
  template <class Prepare>
  bool publishItem(uint32_t index, Prepare prepare);

  std::atomic<int32_t> stopped{1};
  JWaitableTimer frameTimer;
};
