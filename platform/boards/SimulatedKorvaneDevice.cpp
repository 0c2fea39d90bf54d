// SimulatedKorvaneDevice.cpp - the first-generation board's requests, answered in process.
#include "platform/boards/SimulatedKorvaneDevice.h"

#include <cstring>

#include "platform/boards/detection_keys.h"
#include "platform/boards/device_memory_internal.h"
#include "platform/kernel/base/winerror.h"

namespace kvboards {

using namespace korvane_ioctl;

namespace {

// Answers the first-generation board's requests by recording them and passing the stream work to
// SimulatedKorvaneBoard. A buffer is allocated first; its handle then names it in the capture,
// replay and free requests, and the table turns the handle into the ring's address. Handlers that
// touch the recorded state or start and stop a side hold the device's lock, while freeing a buffer
// must not, since the table calls back into the boards and takes that lock. Boards installed
// together share one table, so a handle from one is known to the others.
constexpr int kFirstGenerationKind = 1;
// The low 16 bits are clear, so the check word shows the handle: handle 5 gives 0xD1D10005.
// FREE_BUFFER computes it again and refuses a descriptor that does not match.
constexpr uint32_t kDescriptorCheck = 0xD1D10000u;

}  // namespace

// The base class is built first, so it reads framePeriodMs and the table before the two parameters
// are moved from.
SimulatedKorvaneDevice::SimulatedKorvaneDevice(KorvaneBoardSetup boardSetup, std::shared_ptr<DeviceMemoryTable> memory)
    : SimulatedKorvaneBoard(boardSetup.framePeriodMs, *memory),
      setup(std::move(boardSetup)),
      memoryTable(std::move(memory)) {
  addRequest(KORVANE_IOCTL_GETVERSION, 0, sizeof(VersionReply), [this](DeviceRequest& r) {
    return answerOutput(r, versionReply(setup.driverVersion, setup.secondText, setup.modelName));
  });
  addRequest(KORVANE_IOCTL_ALLOC_BUFFER, sizeof(uint32_t), sizeof(BufferDescriptor), [this](DeviceRequest& r) {
    const uint32_t size = requestInput<uint32_t>(r);
    const uint32_t handle = memoryTable->allocate(size);
    if (handle == 0) return ERROR_NOT_ENOUGH_MEMORY;
    const BufferDescriptor descriptor{
        {handle, deviceAddress(memoryTable->address(handle)), size, kDescriptorCheck | handle, 0, 0}};
    answerOutput(r, descriptor);
    std::lock_guard hold(lock);
    // Has to follow answerOutput, which sets returned to the full 24 bytes; the whole descriptor
    // is written either way.
    if (shortDescriptors) r.returned = 20;
    return ERROR_SUCCESS;
  });
  addRequest(KORVANE_IOCTL_FREE_BUFFER, sizeof(BufferDescriptor), 0, [this](DeviceRequest& r) {
    const auto descriptor = requestInput<BufferDescriptor>(r);
    if (descriptor.word[3] != (kDescriptorCheck | descriptor.word[0])) return ERROR_INVALID_PARAMETER;
    return memoryTable->free(descriptor.word[0]) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  });
  addRequest(KORVANE_IOCTL_INIT_CAPTURE2, sizeof(InitCaptureRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<InitCaptureRequest>(r);
    void* video = memoryTable->address(request.buffer);
    // An unknown handle leaves a running capture and the recorded request as they were.
    if (video == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard hold(lock);
    current.capture = request;
    // Device codes 9 to 16 are 525-line standards, 243 lines a field; the others 288.
    const uint32_t code = request.formatCode & 0x3F;
    // A formatCode of 0x49 masks to 9 and gives 243 lines; 0x51 masks to 17 and gives 288. With no
    // set period, the height also picks the pacing, 33 or 40 ms.
    captureVideo(video, 720, code >= 9 && code <= 16 ? 243 : 288, 1);
    return ERROR_SUCCESS;
  });
  addRequest(KORVANE_IOCTL_STOP_CAPTURE2, 0, 0, [this](DeviceRequest&) {
    std::lock_guard hold(lock);
    ++current.captureStops;
    captureVideo(nullptr, 0, 0, 1);
    return ERROR_SUCCESS;
  });
  addRequest(KORVANE_IOCTL_INIT_AUTOPLAY2, sizeof(InitAutoplayRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<InitAutoplayRequest>(r);
    void* video = memoryTable->address(request.buffer);
    if (video == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard hold(lock);
    current.replay = request;
    replayVideo(video, static_cast<int32_t>(request.reader));
    return ERROR_SUCCESS;
  });
  addRequest(KORVANE_IOCTL_CHANGE_PARAM, sizeof(ChangeParamRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<ChangeParamRequest>(r);
    void* video = memoryTable->address(request.buffer);
    if (video == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard hold(lock);
    current.change = request;
    // Starts the side anew at the new reader, so position is -1 again and the replayed count
    // restarts at 0.
    replayVideo(video, static_cast<int32_t>(request.reader));
    return ERROR_SUCCESS;
  });
  addRequest(KORVANE_STOP_AUTOPLAY2, 0, 0, [this](DeviceRequest&) {
    std::lock_guard hold(lock);
    ++current.replayStops;
    replayVideo(nullptr, 0);
    return ERROR_SUCCESS;
  });
  addRequest(KORVANE_GET_BANDWIDTH_, 0, sizeof(uint32_t), [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    return answerOutput(r, bandwidth);
  });
  addRequest(KORVANE_IOCTL_GET_STATS, 0, sizeof(StatisticsReply), [this](DeviceRequest& r) {
    {
      std::lock_guard hold(lock);
      // The block ends the lock before codedFrames, which takes it itself.
      if (statisticsOverride) return answerOutput(r, *statisticsOverride);
    }
    const CodedFrames frames = codedFrames();
    StatisticsReply reply{};
    reply.frameCount = frames.count;
    // Rounds bytes up to 32-bit words: 10 bytes give 3.
    reply.lastFrameSize = (frames.lastSize + 3) / 4;
    return answerOutput(r, reply);
  });
  addRequest(KV_DRV_IOCTL_SETBWS, sizeof(QuantiserRequest), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.quantisers = requestInput<QuantiserRequest>(r);
    return ERROR_SUCCESS;
  });
  addRequest(KORVANE_IOCTL_GETINFOS, 0, sizeof(InfosReply), [this](DeviceRequest& r) {
    InfosReply reply{};
    // sync takes the lock, so this handler must not hold it.
    reply.status = sync() ? 0 : 1;
    return answerOutput(r, reply);
  });
}

SimulatedKorvaneDevice::State SimulatedKorvaneDevice::state() const {
  std::lock_guard hold(lock);
  return current;
}

void SimulatedKorvaneDevice::setBandwidth(uint32_t value) {
  std::lock_guard hold(lock);
  bandwidth = value;
}

void SimulatedKorvaneDevice::answerShortDescriptors(bool shortAnswer) {
  std::lock_guard hold(lock);
  shortDescriptors = shortAnswer;
}

void SimulatedKorvaneDevice::overrideStatistics(const StatisticsReply* replacement) {
  std::lock_guard hold(lock);
  if (replacement != nullptr)
    statisticsOverride = *replacement;
  else
    statisticsOverride.reset();
}

std::vector<std::shared_ptr<SimulatedKorvaneDevice>> installKorvaneBoard(int boards, const KorvaneBoardSetup& setup) {
  auto memory = std::make_shared<DeviceMemoryTable>();
  std::vector<std::shared_ptr<SimulatedKorvaneDevice>> devices;
  for (int board = 1; board <= boards; ++board) {
    auto device = std::make_shared<SimulatedKorvaneDevice>(setup, memory);
    installDevice(deviceName(kDeviceNameFormat, board), device);
    devices.push_back(device);
  }
  // Set after the devices, so that code which sees the detection value finds them installed.
  setBoardDetection(kFirstGenerationKind, static_cast<uint32_t>(boards));
  return devices;
}

void removeKorvaneBoard(int boards) {
  for (int board = 1; board <= boards; ++board) removeDevice(deviceName(kDeviceNameFormat, board));
  removeBoardDetection(kFirstGenerationKind);
}

}  // namespace kvboards
