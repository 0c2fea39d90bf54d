// SimulatedKorvaneBoard.cpp - failure injection, device memory and the pacing of the simulated channels.
#include "platform/boards/SimulatedKorvaneBoard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/boards/board_feeds.h"
#include "platform/boards/device_memory_internal.h"
#include "platform/kernel/base/winerror.h"

namespace kvboards {
namespace {

// Runs the capture and replay sides of a simulated channel and the device memory their rings lie
// in. Request handlers start or stop a side under the device's lock, and one pacing thread,
// started by the first such call, wakes once per frame period and moves frames for the sides that
// have a ring. Freeing a memory block goes through the attached boards, whose rings in it are
// cleared before the memory is given back. Locks are taken in the order boardsLock, then a board's
// lock, so code holding a board's lock must not call free, attach or detach on the table.
constexpr uint32_t kReplayCapacity = 512 * 1024;
constexpr int kReplayFramesPerTick = 8;
// 144 * 128000 / 44100 is 417.96, and a frame without padding drops the fraction.
constexpr uint32_t kAudioFrameBytes = 417;  // one 128 kbit/s MPEG-1 layer 3 frame at 44100 Hz

std::vector<uint8_t> silentAudioFrame() {
  std::vector<uint8_t> frame(kAudioFrameBytes, 0);
  const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};
  std::memcpy(frame.data(), header, sizeof header);
  return frame;
}

}  // namespace

void putFieldText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  // At most size - 1 bytes are copied, so the last byte stays zero: "ABCDE" in a 4-byte field
  // becomes "ABC" and a NUL. The size must be at least 1, or size - 1 wraps.
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

korvane_records::VersionReply versionReply(const std::string& driverVersion, const std::string& secondText,
                                           const std::string& modelName) {
  korvane_records::VersionReply reply{};
  putFieldText(reply.driverVersion, sizeof reply.driverVersion, driverVersion);
  putFieldText(reply.secondText, sizeof reply.secondText, secondText);
  putFieldText(reply.modelName, sizeof reply.modelName, modelName);
  return reply;
}

std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

korvane_records::ParameterDescriptor describeParameter(const SimulatedChipParameter& parameter) {
  korvane_records::ParameterDescriptor d{};
  putFieldText(d.name, sizeof d.name, parameter.name);
  putFieldText(d.secondText, sizeof d.secondText, parameter.secondText);
  d.kind = parameter.kind;
  d.firstBound = parameter.firstBound;
  d.secondBound = parameter.secondBound;
  d.defaultValue = parameter.defaultValue;
  d.value = parameter.value;
  return d;
}

// The result points into the chip's own vector, so it holds only while that vector is left
// unchanged; chipParams keeps the device's lock for as long as it uses it.
SimulatedChipParameter* findChipParameter(std::vector<SimulatedChip>& chips, uint32_t chip, const char* name,
                                          size_t size) {
  if (chip >= chips.size()) return nullptr;
  const std::string wanted = fieldText(name, size);
  for (SimulatedChipParameter& parameter : chips[chip].parameters)
    if (parameter.name == wanted) return &parameter;
  return nullptr;
}

DeviceMemoryTable::~DeviceMemoryTable() {
  // The boards are not told here, so their pacing threads must have ended before the table goes.
  for (auto& [handle, block] : table) freeDeviceMemory(block.address, block.bytes);
}

uint32_t DeviceMemoryTable::allocate(size_t bytes) {
  void* address = allocDeviceMemory(bytes == 0 ? 1 : bytes);
  if (address == nullptr) return 0;
  std::lock_guard hold(lock);
  const uint32_t handle = nextHandle++;
  table[handle] = Block{address, bytes == 0 ? 1 : bytes};
  return handle;
}

bool DeviceMemoryTable::free(uint32_t handle) {
  Block block{};
  {
    std::lock_guard hold(lock);
    auto found = table.find(handle);
    if (found == table.end()) return false;
    block = found->second;
    table.erase(found);
  }
  {
    std::lock_guard hold(boardsLock);
    // Each call waits for that board's tick to end, so no pacing thread can still write to the
    // block when it is freed below.
    for (SimulatedKorvaneBoard* board : boards) board->releaseRingsIn(block.address, block.bytes);
  }
  freeDeviceMemory(block.address, block.bytes);
  return true;
}

void DeviceMemoryTable::attach(SimulatedKorvaneBoard* board) {
  std::lock_guard hold(boardsLock);
  boards.push_back(board);
}

void DeviceMemoryTable::detach(SimulatedKorvaneBoard* board) {
  // Waits for a free that is walking the list, so after this returns no thread calls into the
  // board through the table.
  std::lock_guard hold(boardsLock);
  std::erase(boards, board);
}

void* DeviceMemoryTable::address(uint32_t handle) const {
  std::lock_guard hold(lock);
  auto found = table.find(handle);
  return found == table.end() ? nullptr : found->second.address;
}

size_t DeviceMemoryTable::blocks() const {
  std::lock_guard hold(lock);
  return table.size();
}

SimulatedKorvaneBoard::SimulatedKorvaneBoard(uint32_t framePeriodMs, DeviceMemoryTable& memoryTable)
    : period(framePeriodMs), memory(&memoryTable) {
  memory->attach(this);
}

SimulatedKorvaneBoard::~SimulatedKorvaneBoard() { stopPacing(); }

void SimulatedKorvaneBoard::stopPacing() {
  {
    // Set under the lock so that the pacer cannot miss it between its check and its wait. The lock
    // is dropped before the join, because the pacer needs it to leave its wait.
    std::lock_guard hold(lock);
    stopping = true;
  }
  wake.notify_all();
  if (pacer.joinable()) pacer.join();
  if (memory != nullptr) memory->detach(this);
  memory = nullptr;
}

void SimulatedKorvaneBoard::releaseRingsIn(const void* block, size_t bytes) {
  const auto start = reinterpret_cast<uintptr_t>(block);
  std::lock_guard hold(lock);
  for (Side* side : {&videoCapture, &audioCapture, &videoReplay, &audioReplay}) {
    const auto ring = reinterpret_cast<uintptr_t>(side->ring);
    // The subtraction avoids overflow in start + bytes: for 0x100 bytes at 0x1000, a ring at
    // 0x10FF is cleared and one at 0x1100 stays. The frame count survives, unlike in a stop
    // request, which resets the whole side.
    if (ring >= start && ring - start < bytes) side->ring = nullptr;
  }
}

void SimulatedKorvaneBoard::addRequest(DWORD code, DWORD minInput, DWORD minOutput, DeviceHandler handler) {
  addControl(code, minInput, minOutput, [this, code, handler = std::move(handler)](DeviceRequest& request) -> DWORD {
    {
      // The lock ends with this block because handlers take it themselves and it is not recursive.
      std::lock_guard hold(lock);
      auto failure = failures.find(code);
      if (failure != failures.end()) return failure->second;
    }
    return handler(request);
  });
}

void SimulatedKorvaneBoard::failControl(DWORD code, DWORD error) {
  std::lock_guard hold(lock);
  if (error == ERROR_SUCCESS)
    failures.erase(code);
  else
    failures[code] = error;
}

void SimulatedKorvaneBoard::setSync(bool sync) {
  std::lock_guard hold(lock);
  syncState = sync;
}

bool SimulatedKorvaneBoard::sync() const {
  std::lock_guard hold(lock);
  return syncState;
}

uint64_t SimulatedKorvaneBoard::capturedVideoFrames() const {
  std::lock_guard hold(lock);
  return videoCapture.frames;
}

uint64_t SimulatedKorvaneBoard::capturedAudioFrames() const {
  std::lock_guard hold(lock);
  return audioCapture.frames;
}

uint64_t SimulatedKorvaneBoard::replayedVideoFrames() const {
  std::lock_guard hold(lock);
  return videoReplay.frames;
}

uint64_t SimulatedKorvaneBoard::replayedAudioFrames() const {
  std::lock_guard hold(lock);
  return audioReplay.frames;
}

std::vector<uint8_t> SimulatedKorvaneBoard::lastReplayedVideoFrame() const {
  std::lock_guard hold(lock);
  return lastReplayed;
}

bool SimulatedKorvaneBoard::videoCapturing() const {
  std::lock_guard hold(lock);
  return videoCapture.ring != nullptr;
}

bool SimulatedKorvaneBoard::videoReplaying() const {
  std::lock_guard hold(lock);
  return videoReplay.ring != nullptr;
}

bool SimulatedKorvaneBoard::audioCapturing() const {
  std::lock_guard hold(lock);
  return audioCapture.ring != nullptr;
}

bool SimulatedKorvaneBoard::audioReplaying() const {
  std::lock_guard hold(lock);
  return audioReplay.ring != nullptr;
}

SimulatedKorvaneBoard::CodedFrames SimulatedKorvaneBoard::codedFrames() const {
  std::lock_guard hold(lock);
  return coded;
}

// The callers below hold `lock` (they run inside request handlers).
void SimulatedKorvaneBoard::captureVideo(void* ring, uint32_t pictureWidth, uint32_t pictureHeight,
                                         uint32_t frameDivisor) {
  // A new Side puts the frame count back to 0, for a stop with a null ring too, while the
  // coded-frame statistics run on.
  videoCapture = Side{ring};
  width = pictureWidth;
  height = pictureHeight;
  divisor = frameDivisor == 0 ? 1 : frameDivisor;
  startPacing();
}

void SimulatedKorvaneBoard::captureAudio(void* ring) {
  audioCapture = Side{ring};
  startPacing();
}

void SimulatedKorvaneBoard::replayVideo(void* ring, int32_t reader) {
  videoReplay = Side{ring, reader};
  startPacing();
}

void SimulatedKorvaneBoard::replayAudio(void* ring, int32_t reader) {
  audioReplay = Side{ring, reader};
  startPacing();
}

void SimulatedKorvaneBoard::startPacing() {
  if (!pacer.joinable()) pacer = std::thread([this] { pace(); });
}

void SimulatedKorvaneBoard::pace() {
  std::unique_lock hold(lock);
  while (!stopping) {
    // A 525-line field has 243 coded lines: 30 frames a second; 625 lines: 25.
    const uint32_t wait = period != 0 ? period : height == 243 ? 33 : 40;
    wake.wait_for(hold, std::chrono::milliseconds(wait));
    if (!stopping) tick();
  }
}

void SimulatedKorvaneBoard::tick() {
  BoardRingAccess* access = boardRingAccess();
  if (access == nullptr) return;
  ++ticks;
  // With a divisor of 3, frames go out on ticks 3, 6, 9 and so on; ticks is not reset when a
  // capture starts.
  if (videoCapture.ring != nullptr && ticks % divisor == 0) {
    const uint64_t number = videoCapture.frames;
    const std::vector<uint8_t> frame = boardFrame(number, width, height);
    const auto bytes = static_cast<uint32_t>(frame.size());
    // A frame that the ring refuses is not counted, so the next attempt uses the same number.
    if (access->publishFrame(videoCapture.ring, frame.data(), bytes, static_cast<uint32_t>(number % 2))) {
      ++videoCapture.frames;
      ++coded.count;
      coded.lastSize = bytes;
      // The ranges overlap, hence memmove: 15 of the 16 sizes move down one place and the oldest
      // drops out.
      std::memmove(coded.sizes + 1, coded.sizes, sizeof coded.sizes - sizeof coded.sizes[0]);
      coded.sizes[0] = bytes;
    }
  }
  if (audioCapture.ring != nullptr) {
    static const std::vector<uint8_t> audioFrame = silentAudioFrame();
    if (access->publishFrame(audioCapture.ring, audioFrame.data(), kAudioFrameBytes, 0)) ++audioCapture.frames;
  }
  std::vector<uint8_t> buffer;
  for (Side* side : {&videoReplay, &audioReplay}) {
    if (side->ring == nullptr) continue;
    buffer.resize(kReplayCapacity);
    for (int i = 0; i < kReplayFramesPerTick; ++i) {
      const int32_t bytes =
          access->takeFrame(side->ring, side->reader, &side->position, buffer.data(), kReplayCapacity);
      // A negative result ends this side's turn; a frame of 0 bytes still counts. The cap of
      // kReplayFramesPerTick keeps a busy writer from holding the lock without end.
      if (bytes < 0) break;
      ++side->frames;
      if (side == &videoReplay) lastReplayed.assign(buffer.begin(), buffer.begin() + bytes);
    }
  }
}

std::u16string deviceName(const char* format, int channel) {
  char text[64];
  std::snprintf(text, sizeof text, format, channel);
  const char* name = std::strncmp(text, "\\\\.\\", 4) == 0 ? text + 4 : text;
  return std::u16string(name, name + std::strlen(name));
}

}  // namespace kvboards
