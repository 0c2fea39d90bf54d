// SimulatedStellaneDevice.cpp - the four-channel family's base device and channel requests.
#include "platform/boards/SimulatedStellaneDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/boards/detection_keys.h"
#include "platform/boards/device_memory_internal.h"
#include "platform/kernel/base/winerror.h"

namespace kvboards {

using namespace stellane_ioctl;
using korvane_base_ioctl::BlockWords;
using korvane_base_ioctl::MappedBlock;

namespace {

// Splits the board between one base device, which hands out memory blocks, and channel devices,
// which capture and replay through those blocks. GETMEM answers words that carry the handle twice
// and a check word; a channel request repeats them, and the base device turns them back into the
// ring's address or refuses them. Channel handlers look the block up first, then take the device's
// lock to record the request and start the side. The base device and its channels share one memory
// table, so FREEMEM stops each side whose ring lies in the freed block.
constexpr uint32_t kCheckWord = 0x5EB10C00u;
constexpr int kChannelsPerHalyard = 4;

}  // namespace

// These use addControl rather than addRequest, so the failure check of failControl does not apply
// to them. Each handler records the request before it checks it, so refused requests are in the
// log too.
SimulatedKorvaneBaseDevice::SimulatedKorvaneBaseDevice(std::shared_ptr<DeviceMemoryTable> memory)
    : memoryTable(std::move(memory)) {
  using namespace korvane_base_ioctl;
  addControl(KV_DRV_IOCTL_GETMEM, sizeof(GetMemRequest), sizeof(BlockWords), [this](DeviceRequest& r) {
    const uint32_t words = requestInput<GetMemRequest>(r).words;
    record(KV_DRV_IOCTL_GETMEM, {words, 0, 0, 0});
    // Widened before the multiplication: 0x40000001 words times 4 would wrap to 4 bytes in 32
    // bits.
    const uint32_t handle = memoryTable->allocate(size_t{words} * 4);
    if (handle == 0) return ERROR_NOT_ENOUGH_MEMORY;
    // For handle 1 the check word is 0x5EB10C01; blockAddress needs that word and both copies of
    // the handle to agree.
    return answerOutput(r, BlockWords{handle, kCheckWord ^ handle, words, handle});
  });
  addControl(KV_DRV_IOCTL_MAPMEM, sizeof(BlockWords), sizeof(MappedBlock), [this](DeviceRequest& r) {
    const auto words = requestInput<BlockWords>(r);
    record(KV_DRV_IOCTL_MAPMEM, words);
    void* address = blockAddress(words.w0, words.w1, words.w3);
    if (address == nullptr) return ERROR_INVALID_PARAMETER;
    return answerOutput(r, MappedBlock{words, deviceAddress(address)});
  });
  addControl(KV_DRV_IOCTL_UNMAPMEM, sizeof(MappedBlock), 0, [this](DeviceRequest& r) {
    const auto block = requestInput<MappedBlock>(r);
    record(KV_DRV_IOCTL_UNMAPMEM, block.words, block.address);
    // Nothing is unmapped: the words are checked, and the block stays usable until FREEMEM. The
    // address is recorded but not compared.
    return blockAddress(block.words.w0, block.words.w1, block.words.w3) != nullptr ? ERROR_SUCCESS
                                                                                   : ERROR_INVALID_PARAMETER;
  });
  addControl(KV_DRV_IOCTL_FREEMEM, sizeof(BlockWords), 0, [this](DeviceRequest& r) {
    const auto words = requestInput<BlockWords>(r);
    record(KV_DRV_IOCTL_FREEMEM, words);
    if (blockAddress(words.w0, words.w1, words.w3) == nullptr) return ERROR_INVALID_PARAMETER;
    // Called without any board's lock, as free clears the rings of the attached channels and waits
    // for their locks.
    memoryTable->free(words.w0);
    return ERROR_SUCCESS;
  });
}

void SimulatedKorvaneBaseDevice::record(DWORD code, const BlockWords& words, uint32_t address) {
  std::lock_guard hold(lock);
  log.push_back(Request{code, words, address});
}

std::vector<SimulatedKorvaneBaseDevice::Request> SimulatedKorvaneBaseDevice::requests() const {
  std::lock_guard hold(lock);
  return log;
}

void* SimulatedKorvaneBaseDevice::blockAddress(uint32_t w0, uint32_t w1, uint32_t w3) const {
  if (w1 != (kCheckWord ^ w0) || w3 != w0) return nullptr;
  return memoryTable->address(w0);
}

// The encoder gets 3 * 8 = 24 parameters, OSD CB0 to OSD Y7, each a range of 0 to 15 that starts
// at 0. After the kind, the numbers are the two bounds, the default and the present value, so
// Volume runs from 0 to 100 and starts at 80.
std::vector<SimulatedChip> defaultStellaneChips() {
  SimulatedChip encoder{"ADV7177", {}};
  for (const char* component : {"CB", "CR", "Y"})
    for (int entry = 0; entry < 8; ++entry)
      encoder.parameters.push_back({"OSD " + std::string(component) + std::to_string(entry), "", 2, 0, 15, 0, 0});
  SimulatedChip audio{"MAS3587", {{"Volume", "dB", 2, 0, 100, 80, 80}, {"Bass", "dB", 3, -100, 100, 0, 0}}};
  return {encoder, audio};
}

// baseDevice is read for its memory while the base class is built, before it is moved into base.
// Holding base keeps the table in existence for this channel's handlers.
SimulatedStellaneDevice::SimulatedStellaneDevice(StellaneBoardSetup boardSetup,
                                                 std::shared_ptr<SimulatedKorvaneBaseDevice> baseDevice)
    : SimulatedKorvaneBoard(boardSetup.framePeriodMs, baseDevice->memory()),
      setup(std::move(boardSetup)),
      base(std::move(baseDevice)) {
  current.chips = setup.chips;
  addRequest(KV_DRV_IOCTL_GETVERSION, 0, sizeof(VersionReply), [this](DeviceRequest& r) {
    return answerOutput(r, versionReply(setup.driverVersion, setup.secondText, setup.modelName));
  });
  addRequest(KV_DRV_IOCTL_CHIPPARAMS, sizeof(ChipParamsRequest), sizeof(ChipParamsRequest),
             [this](DeviceRequest& r) { return chipParams(r); });
  addRequest(KV_DRV_IOCTL_GETSTATS, 0, sizeof(StatisticsReply), [this](DeviceRequest& r) {
    {
      std::lock_guard hold(lock);
      if (statisticsOverride) return answerOutput(r, *statisticsOverride);
    }
    const CodedFrames frames = codedFrames();
    StatisticsReply reply{};
    reply.frameCount = frames.count;
    reply.lastFrameSize = (frames.lastSize + 3) / 4;
    // Each size is rounded up to 32-bit words, newest first: 1001 bytes give 251.
    for (int i = 0; i < 16; ++i) reply.frameSizes[i] = (frames.sizes[i] + 3) / 4;
    return answerOutput(r, reply);
  });
  addRequest(KV_DRV_IOCTL_SETBWS, sizeof(QuantiserRequest), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.quantisers = requestInput<QuantiserRequest>(r);
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_CAPTURESTREAM, sizeof(VideoCaptureRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<VideoCaptureRequest>(r);
    void* video = ring(request.block);
    if (video == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard hold(lock);
    current.capture = request;
    // Device codes 9 to 16 are 525-line standards, 243 lines a field; the others 288.
    const uint32_t code = request.secondFormat & 0x3F;
    // The second format decides: 0x4A masks to 10, hence 243 lines. A frameDivisor of 0 is taken
    // as 1 by captureVideo.
    captureVideo(video, 720, code >= 9 && code <= 16 ? 243 : 288, request.frameDivisor);
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_STOPCAPTURESTREAM, 1, 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.stopCapture = r.input[0];
    // STOPREPLAYSTREAM adds to this same count, so it is the stops of both video directions.
    ++current.videoStops;
    captureVideo(nullptr, 0, 0, 1);
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_CAPTUREAUDIOSTREAM, sizeof(AudioCaptureRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<AudioCaptureRequest>(r);
    void* audio = ring(request);
    if (audio == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard hold(lock);
    current.audioCapture = request;
    captureAudio(audio);
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_STOPCAPTUREAUDIOSTREAM, 0, 0, [this](DeviceRequest&) {
    std::lock_guard hold(lock);
    ++current.audioStops;
    captureAudio(nullptr);
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_REPLAYSTREAM, sizeof(VideoReplayRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<VideoReplayRequest>(r);
    void* video = ring(request.block);
    if (video == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard hold(lock);
    current.replay = request;
    replayVideo(video, static_cast<int32_t>(request.reader));
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_CHANGEREPLAYSTREAM, sizeof(VideoReplayChangeRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<VideoReplayChangeRequest>(r);
    void* video = ring(request.block);
    if (video == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard hold(lock);
    current.change = request;
    // A change takes the new ring and reader as a fresh start, and works as a start when no replay
    // runs.
    replayVideo(video, static_cast<int32_t>(request.reader));
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_STOPREPLAYSTREAM, 0, 0, [this](DeviceRequest&) {
    std::lock_guard hold(lock);
    ++current.videoStops;
    replayVideo(nullptr, 0);
    return ERROR_SUCCESS;
  });
  // The two codes share one handler body; change is captured by value, so each registration keeps
  // its own.
  for (const bool change : {false, true})
    addRequest(change ? KV_DRV_IOCTL_CHANGEREPLAYAUDIOSTREAM : KV_DRV_IOCTL_REPLAYAUDIOSTREAM,
               sizeof(AudioReplayRequest), 0, [this, change](DeviceRequest& r) {
                 const auto request = requestInput<AudioReplayRequest>(r);
                 void* audio = ring(request.block);
                 if (audio == nullptr) return ERROR_INVALID_PARAMETER;
                 std::lock_guard hold(lock);
                 (change ? current.audioChange : current.audioReplay) = request;
                 replayAudio(audio, static_cast<int32_t>(request.reader));
                 return ERROR_SUCCESS;
               });
  addRequest(KV_DRV_IOCTL_STOPREPLAYAUDIOSTREAM, 0, 0, [this](DeviceRequest&) {
    std::lock_guard hold(lock);
    ++current.audioStops;
    replayAudio(nullptr, 0);
    return ERROR_SUCCESS;
  });
  addRequest(SETOSD, sizeof(OsdHeader), 0, [this](DeviceRequest& r) {
    const auto header = requestInput<OsdHeader>(r);
    // The minimum in addRequest covers only the header, so the size that width and height call for
    // is checked here before the picture is copied.
    if (r.inputSize < osdInputSize(header.width, header.height)) return ERROR_INSUFFICIENT_BUFFER;
    std::lock_guard hold(lock);
    current.osd.assign(r.input, r.input + r.inputSize);
    ++current.osdWrites;
    return ERROR_SUCCESS;
  });
  addRequest(KV_DRV_IOCTL_GETINFOS, 0, sizeof(InfosReply), [this](DeviceRequest& r) {
    InfosReply reply{};
    reply.bytes[kInfosSyncByte] = sync() ? kInfosSyncBit : 0;
    return answerOutput(r, reply);
  });
}

SimulatedStellaneDevice::State SimulatedStellaneDevice::state() const {
  std::lock_guard hold(lock);
  return current;
}

void SimulatedStellaneDevice::overrideStatistics(const StatisticsReply* replacement) {
  std::lock_guard hold(lock);
  if (replacement != nullptr)
    statisticsOverride = *replacement;
  else
    statisticsOverride.reset();
}

void* SimulatedStellaneDevice::ring(const BlockName& block) const {
  // The channel's block name holds the handle in w4, its check word in w5 and the second copy of
  // the handle in w2.
  return base->blockAddress(block.w4, block.w5, block.w2);
}

// One buffer in and out. A chip index past the board's chips is refused, as the driver refuses it.
DWORD SimulatedStellaneDevice::chipParams(DeviceRequest& r) {
  // Copied out first, because input and output may be one buffer and the reply is written while
  // the request is still read.
  const auto request = requestInput<ChipParamsRequest>(r);
  std::lock_guard hold(lock);
  std::vector<SimulatedChip>& chips = current.chips;
  if (request.chipIndex >= chips.size()) return ERROR_INVALID_PARAMETER;
  r.returned = r.outputSize;
  auto* reply = reinterpret_cast<ChipParamsRequest*>(r.output);
  switch (request.command) {
    case kChipName:
      putFieldText(reinterpret_cast<char*>(r.output) + kChipParamsNameOffset, 256, chips[request.chipIndex].name);
      return ERROR_SUCCESS;
    case kListParameters: {
      const auto& parameters = chips[request.chipIndex].parameters;
      // A count of 0 asks how many parameters there are; the caller can then ask again with room
      // for them. The default encoder answers 24.
      if (request.count == 0) {
        reply->count = static_cast<uint32_t>(parameters.size());
        return ERROR_SUCCESS;
      }
      const uint32_t room = (r.outputSize - chipParamsSize(0)) / sizeof(ParameterDescriptor);
      // The smallest of three limits: for 24 parameters, a count of 30 and room for 10
      // descriptors, 10 are written. A partial descriptor at the end is left out by the division.
      const auto count = std::min({request.count, room, static_cast<uint32_t>(parameters.size())});
      for (uint32_t i = 0; i < count; ++i) {
        const ParameterDescriptor d = describeParameter(parameters[i]);
        std::memcpy(r.output + kChipParamsDescriptorOffset + sizeof d * i, &d, sizeof d);
      }
      return ERROR_SUCCESS;
    }
    case kReadParameter:
    case kSetParameter: {
      SimulatedChipParameter* parameter =
          findChipParameter(chips, request.chipIndex, request.descriptor.name, sizeof request.descriptor.name);
      if (parameter == nullptr) return ERROR_INVALID_PARAMETER;
      if (request.command == kSetParameter) parameter->value = request.descriptor.value;
      // A set answers with the stored value too, so both commands reply alike.
      reply->descriptor.value = parameter->value;
      return ERROR_SUCCESS;
    }
    default: return ERROR_INVALID_FUNCTION;
  }
}

StellaneBoard installStellaneBoard(int kind, int boards, const StellaneBoardSetup& setup) {
  auto memory = std::make_shared<DeviceMemoryTable>();
  StellaneBoard board{std::make_shared<SimulatedKorvaneBaseDevice>(memory), {}};
  installDevice(deviceName(korvane_base_ioctl::kDeviceName, 0), board.base);
  // Kind 3 has four channels a board, so 2 boards give channels 1 to 8. The detection value below
  // still counts boards.
  const int channels = kind == 3 ? kChannelsPerHalyard * boards : boards;
  for (int channel = 1; channel <= channels; ++channel) {
    auto device = std::make_shared<SimulatedStellaneDevice>(setup, board.base);
    installDevice(deviceName(kDeviceNameFormat, channel), device);
    board.channels.push_back(device);
  }
  setBoardDetection(kind, static_cast<uint32_t>(boards));
  return board;
}

// Takes channels, not boards: for 2 boards of kind 3 the caller passes 8.
void removeStellaneBoard(int kind, int channels) {
  removeDevice(deviceName(korvane_base_ioctl::kDeviceName, 0));
  for (int channel = 1; channel <= channels; ++channel) removeDevice(deviceName(kDeviceNameFormat, channel));
  removeBoardDetection(kind);
}

}  // namespace kvboards
