// SharedSoftMike.h - the shared source of generated audio frames (a "soft" description).
//
// The first client makes the stream (a SoftMike from a copy of the description's descriptor,
// frames of up to 16384 bytes). With period 0 every frame of the description is published once,
// in order, before the client is stored; with a period the source's thread publishes the frames
// in turn, one every period, stamped with the current time and numbered 0, 1, 2, ... in the
// header's second word. The last client stops the thread and deletes the stream. Frames longer
// than 16384 bytes are skipped; a period without frames publishes nothing.
//
// Errors: a failure to make the stream (no descriptor, for instance) is logged ("Exception
// CATCH") and leaves the source without a stream; the client is attached all the same.
//
// Thread safety: as SharedMike; the thread writes the stream alone while it runs, and the last
// removeClient stops it before deleting the stream.
#pragma once

#include <atomic>

#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

class SharedSoftMike : public SharedMike, public JThread {
 public:
  static constexpr uint32_t kLargestFrame = 16384;

  SharedSoftMike(const MikeDesc& description, uint32_t mask, const std::string& name);
  // Stops the thread and deletes the stream.
  ~SharedSoftMike() override;

  void addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) override;
  int32_t removeClient(int32_t& id) override;

 private:
  void run() override;
  void startStream();
  void stopStream();
  // Writes frame `index` into a chunk with `sequence` as the header's second word and `stamp`
  // as its time stamp, and publishes it; false for a frame too long for a chunk.
  bool publishFrame(uint32_t index, uint32_t sequence, uint64_t stamp);

  std::atomic<uint32_t> stopped{0};
  JWaitableTimer timer;
};
