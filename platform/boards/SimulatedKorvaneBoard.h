// SimulatedKorvaneBoard.h - what the three simulated board families' channel devices share.
//
// A simulated channel captures and replays like the board: while video (or audio) capture runs,
// a pacing thread publishes one compressed frame per frame period into the stream buffer that the
// capture request named (frames from the installed frame source, board_feeds.h), and counts the
// coded frames for the statistics replies; while replay runs, it takes the frames that the
// process publishes into the named buffer for the named reader and keeps the last one, so tests
// can read back what reached the board. Blocks of device memory (DeviceMemoryTable) are named by
// 32-bit handles; the family decides which words of a request carry them.
//
// Tests can make any control code fail with a chosen error (failControl), which the handlers
// registered through addRequest answer before doing anything.
//
// Thread safety: every operation may run on any thread; the device's state is guarded by one lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/boards/KorvaneRecords.h"
#include "platform/boards/simulated_device_internal.h"

namespace kvboards {

struct SimulatedChipParameter {
  std::string name;
  std::string secondText;
  uint32_t kind;  // 1 on/off, 2 or 3 range
  int32_t firstBound;
  int32_t secondBound;
  int32_t defaultValue;
  int32_t value;
};

struct SimulatedChip {
  std::string name;
  std::vector<SimulatedChipParameter> parameters;
};

// The descriptor of `parameter` (ParameterDescriptor layout).
korvane_records::ParameterDescriptor describeParameter(const SimulatedChipParameter& parameter);
// The parameter of chip `chip` named by the NUL-terminated (or `size`-byte) `name`; null when none.
SimulatedChipParameter* findChipParameter(std::vector<SimulatedChip>& chips, uint32_t chip, const char* name,
                                          size_t size);
// `text` into a `size`-byte field, NUL-terminated and zero-padded; the text of such a field.
void putFieldText(char* field, size_t size, const std::string& text);
std::string fieldText(const char* field, size_t size);
// The version reply of a board whose driver reports these three texts.
korvane_records::VersionReply versionReply(const std::string& driverVersion, const std::string& secondText,
                                           const std::string& modelName);

class SimulatedKorvaneBoard;

// Device memory made for the process, by handle (from 1). Shared by the devices of a family.
// Freeing a block first stops every capture or replay of an attached board whose buffer lies in
// it, as a driver must before it gives the memory back.
class DeviceMemoryTable {
 public:
  DeviceMemoryTable() = default;
  // Frees every block still allocated.
  ~DeviceMemoryTable();
  DeviceMemoryTable(const DeviceMemoryTable&) = delete;
  DeviceMemoryTable& operator=(const DeviceMemoryTable&) = delete;

  // A zero-filled block below 4 GB; 0 (no handle) when there is no memory.
  uint32_t allocate(size_t bytes);
  // False for an unknown handle.
  bool free(uint32_t handle);
  // The block's address, null for an unknown handle.
  void* address(uint32_t handle) const;
  size_t blocks() const;

  // The boards whose rings may lie in this memory; a board detaches before it goes.
  void attach(SimulatedKorvaneBoard* board);
  void detach(SimulatedKorvaneBoard* board);

 private:
  struct Block {
    void* address;
    size_t bytes;
  };
  mutable std::mutex lock;
  std::map<uint32_t, Block> table;
  std::mutex boardsLock;  // held while boards let go of a freed block
  std::vector<SimulatedKorvaneBoard*> boards;
  uint32_t nextHandle = 1;
};

class SimulatedKorvaneBoard : public SimulatedDevice {
 public:
  // Coded-frame statistics: the count, the last size and the sizes of the last 16 frames, newest
  // first, in bytes.
  struct CodedFrames {
    uint64_t count = 0;
    uint32_t lastSize = 0;
    uint32_t sizes[16] = {};
  };

  // Stops the pacing thread.
  ~SimulatedKorvaneBoard() override;

  // Makes requests with `code` fail with `error` (ERROR_SUCCESS removes the failure).
  void failControl(DWORD code, DWORD error);
  void setSync(bool sync);
  bool sync() const;

  uint64_t capturedVideoFrames() const;
  uint64_t capturedAudioFrames() const;
  uint64_t replayedVideoFrames() const;
  uint64_t replayedAudioFrames() const;
  // The payload of the last frame the replay took, empty before the first.
  std::vector<uint8_t> lastReplayedVideoFrame() const;
  bool videoCapturing() const;
  bool videoReplaying() const;
  bool audioCapturing() const;
  bool audioReplaying() const;
  CodedFrames codedFrames() const;

  // Stops each side whose buffer record lies in the `bytes` at `block`; a tick under way ends first.
  void releaseRingsIn(const void* block, size_t bytes);

 protected:
  // `framePeriodMs`: the time between two captured or replayed frames; 0 for the rate of the
  // captured standard (40 ms for 625 lines, 33 ms for 525 lines). The rings lie in `memory`.
  SimulatedKorvaneBoard(uint32_t framePeriodMs, DeviceMemoryTable& memory);

  // Stops the pacing thread (a tick under way ends first) and detaches from the memory. A derived
  // class whose members own the memory the rings lie in calls it first in its destructor.
  // Idempotent.
  void stopPacing();

  // addControl with the failure check of failControl in front of `handler`.
  void addRequest(DWORD code, DWORD minInput, DWORD minOutput, DeviceHandler handler);

  // Capture into the buffer whose record lies at `ring` (a picture of width x height, one frame
  // in `divisor` periods); replay from `ring` for `reader`. A null ring stops that side.
  void captureVideo(void* ring, uint32_t width, uint32_t height, uint32_t divisor);
  void captureAudio(void* ring);
  void replayVideo(void* ring, int32_t reader);
  void replayAudio(void* ring, int32_t reader);

  mutable std::mutex lock;  // the device's state, the derived class's included

 private:
  struct Side {
    void* ring = nullptr;
    int32_t reader = 0;
    int32_t position = -1;
    uint64_t frames = 0;
  };
  void pace();
  void tick();
  void startPacing();

  uint32_t period;            // 0: the standard's
  DeviceMemoryTable* memory;  // null once detached
  std::map<DWORD, DWORD> failures;
  bool syncState = true;
  Side videoCapture, audioCapture, videoReplay, audioReplay;
  uint32_t width = 720, height = 288, divisor = 1, ticks = 0;
  CodedFrames coded;
  std::vector<uint8_t> lastReplayed;
  std::condition_variable wake;
  bool stopping = false;
  std::thread pacer;
};

// The request's input as a `T`. REQUIRES: the code's minimum input is sizeof(T).
template <class T>
T requestInput(const DeviceRequest& request) {
  T value;
  std::memcpy(&value, request.input, sizeof value);
  return value;
}

// Answers `value` as the request's output. REQUIRES: the code's minimum output is sizeof(T).
template <class T>
DWORD answerOutput(DeviceRequest& request, const T& value) {
  std::memcpy(request.output, &value, sizeof value);
  request.returned = sizeof value;
  return 0;
}

// The name of a "\\.\NAME" device path's NAME for `format` (a printf format with one %d, after
// the "\\.\" prefix) and `channel`.
std::u16string deviceName(const char* format, int channel);

}  // namespace kvboards
