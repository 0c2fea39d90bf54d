// SimulatedKorvane2Device.cpp - the second-generation board's requests, answered in process.
#include "platform/boards/SimulatedKorvane2Device.h"

#include <algorithm>
#include <cstring>

#include "platform/boards/detection_keys.h"
#include "platform/boards/device_memory_internal.h"
#include "platform/kernel/base/winerror.h"

namespace kvboards {

using namespace korvane2_ioctl;

namespace {

// Answers the I/O controls of a second-generation board's channel inside the process. The
// constructor registers a handler for each control code it supports; a handler copies its request
// record out of the input, then keeps it in `current`, answers from there, or passes stream
// buffers on to the capture and replay calls of the base class. `current` is shared by the
// handlers, state() and the setters, and is touched under `lock` once construction is over.
// Buffers are named by handles from a memory table that installKorvane2Board shares among the
// channels, so a block must be got through GET_MAPPED_MEM before a capture or replay can name it.
constexpr int kSecondGenerationKind = 4;
constexpr uint32_t kStatusDone = 0;
// A refusal travels in the reply header's status; the I/O control itself still returns
// ERROR_SUCCESS.
constexpr uint32_t kStatusRefused = 1;

// Joins the 8-byte name field and the number into one map key: name "X1" with number 2 gives
// "X1#2". The read and write handlers must both build their keys here, or a stored calibration is
// not found again.
std::string vcxoKey(const char* name, uint32_t number) { return fieldText(name, 8) + "#" + std::to_string(number); }

}  // namespace

// The last two numbers of a parameter are its default and its present value, equal here so that a
// new board starts at its defaults: Volume runs from 0 to 100 and starts at 80. ADV7177 has an
// empty list, so asking for its number of parameters answers 0 with status done, whereas a chip
// index of 2 is refused.
std::vector<SimulatedChip> defaultBoardChips() {
  return {{"MAS3587",
           {{"Volume", "dB", 2, 0, 100, 80, 80},
            {"Balance", "", 2, -100, 100, 0, 0},
            {"Bass", "dB", 3, -100, 100, 0, 0},
            {"Treble", "dB", 3, -100, 100, 0, 0},
            {"Loudness", "", 1, 0, 1, 0, 0}}},
          {"ADV7177", {}}};
}

// The base class is initialised first, so it reads framePeriodMs and *memory before the two moves
// below empty the arguments. The handlers capture `this` and are therefore tied to this object's
// lifetime.
SimulatedKorvane2Device::SimulatedKorvane2Device(Korvane2BoardSetup boardSetup,
                                                 std::shared_ptr<DeviceMemoryTable> memory)
    : SimulatedKorvaneBoard(boardSetup.framePeriodMs, *memory),
      setup(std::move(boardSetup)),
      memoryTable(std::move(memory)) {
  // Tuning changes this working copy; `setup` keeps the values the board was installed with.
  current.chips = setup.chips;
  // Needs no lock, because `setup` does not change after construction.
  addRequest(IOCTL_GETVERSION, 0, sizeof(VersionReply), [this](DeviceRequest& r) {
    return answerOutput(r, versionReply(setup.driverVersion, setup.secondText, setup.modelName));
  });
  addRequest(IOCTL_TUNE_BOARD, sizeof(TuneBoardRequest), sizeof(TuneBoardReply),
             [this](DeviceRequest& r) { return tuneBoard(r); });
  addRequest(IOCTL_GET_MAPPED_MEM, sizeof(MappedMemRequest), sizeof(MappedMemReply), [this](DeviceRequest& r) {
    const uint32_t handle = memoryTable->allocate(requestInput<MappedMemRequest>(r).sizeInBytes);
    // Handle 0 is the table's failure value, which is why the start requests can use 0 for "no
    // buffer".
    if (handle == 0) return ERROR_NOT_ENOUGH_MEMORY;
    return answerOutput(r, MappedMemReply{0, deviceAddress(memoryTable->address(handle)), handle});
  });
  // IOCTL_UNMAP_USER_MEM has the same code, 0x22C044, so this handler answers that name too.
  addRequest(IOCTL_UNMAP_FREE_MEM, sizeof(uint32_t), 0, [this](DeviceRequest& r) {
    return memoryTable->free(requestInput<uint32_t>(r)) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  });
  addRequest(IOCTL_REMAP_USER_MEM, sizeof(RemapRequest), sizeof(RemapReply), [this](DeviceRequest& r) {
    // Looks the block up again by its handle and allocates nothing; an unknown handle is an
    // invalid parameter.
    void* address = memoryTable->address(requestInput<RemapRequest>(r).handle);
    if (address == nullptr) return ERROR_INVALID_PARAMETER;
    return answerOutput(r, RemapReply{0, deviceAddress(address)});
  });
  addRequest(IOCTL_START_CAPTURE, sizeof(StartCaptureRequest), 0, [this](DeviceRequest& r) { return startCapture(r); });
  addRequest(IOCTL_STOP_CAPTURE, sizeof(StopCaptureRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<StopCaptureRequest>(r);
    std::lock_guard hold(lock);
    current.stopCapture = request;
    // A stop is passed on as a null ring. Video and audio stop independently, and the two pause
    // flags are only recorded in stopCapture.
    if (request.stopVideo != 0) captureVideo(nullptr, 0, 0, 1);
    if (request.stopAudio != 0) captureAudio(nullptr);
    return ERROR_SUCCESS;
  });
  // Start and change share one method; the flag tells it which of the two record layouts lies in
  // the input.
  addRequest(IOCTL_START_REPLAY, sizeof(StartReplayRequest), 0,
             [this](DeviceRequest& r) { return startReplay(r, false); });
  addRequest(IOCTL_CHANGE_REPLAY, sizeof(ChangeReplayRequest), 0,
             [this](DeviceRequest& r) { return startReplay(r, true); });
  addRequest(IOCTL_STOP_REPLAY, sizeof(StopReplayRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<StopReplayRequest>(r);
    std::lock_guard hold(lock);
    current.stopReplay = request;
    if (request.stopVideo != 0) replayVideo(nullptr, 0);
    if (request.stopAudio != 0) replayAudio(nullptr, 0);
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_GET_STATS, 0, sizeof(StatisticsReply), [this](DeviceRequest& r) { return statistics(r); });
  addRequest(IOCTL_SET_BWS, sizeof(QuantiserRequest), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.quantisers = requestInput<QuantiserRequest>(r);
    // Counts every write, including one that repeats the same quantisers.
    ++current.quantiserWrites;
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_SET_VIDEO_THRESHOLD, sizeof(uint16_t), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.threshold = requestInput<uint16_t>(r);
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_GET_INFOS, 0, sizeof(uint32_t),
             [this](DeviceRequest& r) { return answerOutput(r, uint32_t{sync() ? kInfoSync : 0u}); });
  addRequest(SETOSD, sizeof(OsdHeader), 0, [this](DeviceRequest& r) {
    const auto header = requestInput<OsdHeader>(r);
    // The registered size covers only the header, so the full size is checked here: a 16 x 8
    // picture needs 20 + 4 * 128 = 532 bytes. A shorter input leaves the last picture and the
    // write count as they were.
    if (r.inputSize < osdInputSize(header.width, header.height)) return ERROR_INSUFFICIENT_BUFFER;
    std::lock_guard hold(lock);
    current.osd.assign(r.input, r.input + r.inputSize);
    ++current.osdWrites;
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_FUNCTION_55, 0, 0, [this](DeviceRequest&) {
    std::lock_guard hold(lock);
    ++current.function55;
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_FUNCTION_56, 0, 0, [this](DeviceRequest&) {
    std::lock_guard hold(lock);
    ++current.function56;
    return ERROR_SUCCESS;
  });
  addRequest(SET_TRACE_FLAGS, sizeof(uint32_t), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.traceFlags = requestInput<uint32_t>(r);
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_GET_ALARM_INPUTS, 0, sizeof(uint32_t), [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    // The kept byte is widened because the reply is a 32-bit word.
    return answerOutput(r, uint32_t{current.alarmInputs});
  });
  addRequest(IOCTL_READ_BAR, sizeof(ReadBarRequest), sizeof(uint32_t), [this](DeviceRequest& r) {
    const auto request = requestInput<ReadBarRequest>(r);
    std::lock_guard hold(lock);
    // Only the low byte of the window counts, here and in WRITE_BAR, so windows 0x102 and 0x02
    // name the same place. An offset never written reads as 0, and find() keeps the read from
    // adding an entry to the map.
    auto found = current.bars.find({request.window & 0xFF, request.offset});
    return answerOutput(r, found == current.bars.end() ? 0u : found->second);
  });
  addRequest(IOCTL_WRITE_BAR, sizeof(WriteBarRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<WriteBarRequest>(r);
    std::lock_guard hold(lock);
    current.bars[{request.window & 0xFF, request.offset}] = request.value;
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_WRITE_I2C, sizeof(WriteI2cRequest), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.i2cWrite = requestInput<WriteI2cRequest>(r);
    return ERROR_SUCCESS;
  });
  // A read answers the data of the last write (the bus echoes what it was given).
  addRequest(IOCTL_READ_I2C, sizeof(ReadI2cRequest), kI2cDataSize, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.i2cRead = requestInput<ReadI2cRequest>(r);
    // Before the first write the answer is 128 zero bytes. After it the whole data field comes
    // back, whatever dataCount said.
    uint8_t data[kI2cDataSize] = {};
    if (current.i2cWrite) std::memcpy(data, current.i2cWrite->data, sizeof data);
    return answerOutput(r, data);
  });
  addRequest(IOCTL_READ_VCXO_CALIBRATION, sizeof(VcxoReadRequest), 3, [this](DeviceRequest& r) {
    const auto request = requestInput<VcxoReadRequest>(r);
    std::lock_guard hold(lock);
    auto found = current.vcxo.find(vcxoKey(request.name, request.number));
    if (found == current.vcxo.end()) return ERROR_INVALID_PARAMETER;
    // The write handler below stores exactly three bytes under each key, which this copy relies
    // on. The reply is copied by hand, so `returned` has to be set as well.
    std::memcpy(r.output, found->second.data(), 3);
    r.returned = 3;
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_WRITE_VCXO_CALIBRATION, sizeof(VcxoWriteRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<VcxoWriteRequest>(r);
    std::lock_guard hold(lock);
    current.vcxo[vcxoKey(request.name, request.number)].assign(request.values, request.values + 3);
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_SET_VCXO_CALIBRATION, 1, 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    // This single byte is kept apart from the named calibrations in `vcxo`; neither pair of
    // requests affects the other.
    current.vcxoCalibration = r.input[0];
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_GET_VCXO_CALIBRATION, 0, 1, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    return answerOutput(r, current.vcxoCalibration);
  });
  addRequest(IOCTL_WRITE_BOARD_INFORMATION, sizeof(BoardInformationWriteRequest), 0, [this](DeviceRequest& r) {
    const auto request = requestInput<BoardInformationWriteRequest>(r);
    std::lock_guard hold(lock);
    current.boardInformation[fieldText(request.name, 8)].assign(request.record, request.record + kBoardInformationSize);
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_READ_BOARD_INFORMATION, 8, kBoardInformationSize, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    // The whole input is the 8-byte name, turned into a key the same way as the write request's
    // name field. A name never written answers ERROR_FILE_NOT_FOUND, not the invalid parameter of
    // the VCXO read.
    auto found = current.boardInformation.find(fieldText(reinterpret_cast<const char*>(r.input), 8));
    if (found == current.boardInformation.end()) return ERROR_FILE_NOT_FOUND;
    std::memcpy(r.output, found->second.data(), kBoardInformationSize);
    r.returned = kBoardInformationSize;
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_SET_FREQ_DEVIATION, sizeof(uint32_t), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.freqDeviation = requestInput<uint32_t>(r);
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_SET_VIDEO_FILTER, sizeof(VideoFilterRecord), 0, [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    current.videoFilter = requestInput<VideoFilterRecord>(r);
    return ERROR_SUCCESS;
  });
  addRequest(IOCTL_GET_VIDEO_FILTER, 0, sizeof(VideoFilterRecord), [this](DeviceRequest& r) {
    std::lock_guard hold(lock);
    return answerOutput(r, current.videoFilter);
  });
}

// Returns a copy made under the lock, so the caller sees one consistent moment and later requests
// do not alter it.
SimulatedKorvane2Device::State SimulatedKorvane2Device::state() const {
  std::lock_guard hold(lock);
  return current;
}

// Plays the outside world's part: no request handler changes this byte, they only report it.
void SimulatedKorvane2Device::setAlarmInputs(uint8_t inputs) {
  std::lock_guard hold(lock);
  current.alarmInputs = inputs;
}

// The record is copied, so the caller's need not outlive the call.
void SimulatedKorvane2Device::overrideStatistics(const StatisticsReply* replacement) {
  std::lock_guard hold(lock);
  if (replacement != nullptr)
    statisticsOverride = *replacement;
  else
    statisticsOverride.reset();
}

// Null stands both for "no buffer" and for an unknown handle; callers tell them apart by checking
// whether the handle was 0.
void* SimulatedKorvane2Device::ring(uint32_t handle) const {
  return handle == 0 ? nullptr : memoryTable->address(handle);
}

DWORD SimulatedKorvane2Device::tuneBoard(DeviceRequest& r) {
  const auto request = requestInput<TuneBoardRequest>(r);
  auto* header = reinterpret_cast<TuneBoardReplyHeader*>(r.output);
  // The whole output is cleared and reported as returned, so fields that a command does not fill,
  // and those of a refused one, read as 0.
  std::memset(r.output, 0, r.outputSize);
  r.returned = r.outputSize;
  header->status = kStatusDone;
  std::lock_guard hold(lock);
  std::vector<SimulatedChip>& chips = current.chips;
  const bool chipKnown = request.chipIndex < chips.size();
  switch (request.command) {
    case GetNumberOfChips: header->count = static_cast<uint32_t>(chips.size()); break;
    case GetName:
      if (chipKnown)
        putFieldText(header->chipName, sizeof header->chipName, chips[request.chipIndex].name);
      else
        header->status = kStatusRefused;
      break;
    case GetNumberOfParameters:
      if (chipKnown)
        header->count = static_cast<uint32_t>(chips[request.chipIndex].parameters.size());
      else
        header->status = kStatusRefused;
      break;
    case GetParameters: {
      if (!chipKnown) {
        header->status = kStatusRefused;
        break;
      }
      const auto& parameters = chips[request.chipIndex].parameters;
      // The caller's output size decides how many descriptors fit. The usual 288 bytes hold (288 -
      // 88) / 200 = 1, and the audio chip's five parameters need 1088. With 1000 bytes, 912 / 200
      // gives room for 4, so the first four are sent and count says 4.
      const uint32_t room = (r.outputSize - tuneBoardReplySize(0)) / sizeof(ParameterDescriptor);
      const auto count = std::min<uint32_t>(room, static_cast<uint32_t>(parameters.size()));
      header->count = count;
      for (uint32_t i = 0; i < count; ++i) {
        const ParameterDescriptor d = describeParameter(parameters[i]);
        std::memcpy(r.output + tuneBoardReplySize(i), &d, sizeof d);
      }
      break;
    }
    case GetParameterValue:
    case SetParameterValue: {
      SimulatedChipParameter* parameter =
          findChipParameter(chips, request.chipIndex, request.descriptor.name, sizeof request.descriptor.name);
      if (parameter == nullptr) {
        header->status = kStatusRefused;
        break;
      }
      // The value is stored before the descriptor is built, so the reply to a set already carries
      // the new value. `parameter` points into current.chips, which makes the change last and show
      // in state().
      if (request.command == SetParameterValue) parameter->value = request.descriptor.value;
      const ParameterDescriptor d = describeParameter(*parameter);
      std::memcpy(r.output + tuneBoardReplySize(0), &d, sizeof d);
      break;
    }
    default: header->status = kStatusRefused;
  }
  return ERROR_SUCCESS;
}

DWORD SimulatedKorvane2Device::startCapture(DeviceRequest& r) {
  const auto request = requestInput<StartCaptureRequest>(r);
  void* video = ring(request.videoBuffer);
  void* audio = ring(request.audioBuffer);
  // Both handles are checked before anything is recorded or started, so a bad audio handle does
  // not leave video running alone. Handle 0 is valid and leaves that stream as it is.
  if ((request.videoBuffer != 0 && video == nullptr) || (request.audioBuffer != 0 && audio == nullptr))
    return ERROR_INVALID_PARAMETER;
  std::lock_guard hold(lock);
  current.capture = request;
  // A 525-line standard codes 243 lines a field, a 625-line one 288.
  if (video != nullptr)
    captureVideo(video, 720, (request.secondFormat & 0x1000) != 0 ? 288 : 243, request.frameDivisor);
  if (audio != nullptr) captureAudio(audio);
  return ERROR_SUCCESS;
}

// Start and change differ only in their record and in where it is kept; from the ring lookup on
// they run the same steps.
DWORD SimulatedKorvane2Device::startReplay(DeviceRequest& r, bool change) {
  uint32_t videoBuffer, videoReader, audioBuffer, audioReader;
  if (change) {
    const auto request = requestInput<ChangeReplayRequest>(r);
    videoBuffer = request.videoBuffer, videoReader = request.videoReader;
    audioBuffer = request.audioBuffer, audioReader = request.audioReader;
    // This guard ends with its block, before the lock is taken again below. The request is
    // recorded ahead of the handle check, so state() shows it even when the answer is
    // ERROR_INVALID_PARAMETER.
    std::lock_guard hold(lock);
    current.change = request;
  } else {
    const auto request = requestInput<StartReplayRequest>(r);
    videoBuffer = request.videoBuffer, videoReader = request.videoReader;
    audioBuffer = request.audioBuffer, audioReader = request.audioReader;
    std::lock_guard hold(lock);
    current.replay = request;
  }
  void* video = ring(videoBuffer);
  void* audio = ring(audioBuffer);
  if ((videoBuffer != 0 && video == nullptr) || (audioBuffer != 0 && audio == nullptr)) return ERROR_INVALID_PARAMETER;
  std::lock_guard hold(lock);
  if (video != nullptr) replayVideo(video, static_cast<int32_t>(videoReader));
  if (audio != nullptr) replayAudio(audio, static_cast<int32_t>(audioReader));
  return ERROR_SUCCESS;
}

DWORD SimulatedKorvane2Device::statistics(DeviceRequest& r) {
  StatisticsReply reply{};
  {
    std::lock_guard hold(lock);
    // A set override replaces the whole reply. The guard's block closes before codedFrames() is
    // called, so that call runs without this lock held.
    if (statisticsOverride) return answerOutput(r, *statisticsOverride);
  }
  const CodedFrames frames = codedFrames();
  // Only the count, the last size and the recent sizes come from the coded frames; `counters` and
  // `values` stay 0 from the initialisation.
  reply.frameCount = frames.count;
  reply.lastFrameSize = frames.lastSize;
  std::memcpy(reply.frameSizes, frames.sizes, sizeof reply.frameSizes);
  return answerOutput(r, reply);
}

std::vector<std::shared_ptr<SimulatedKorvane2Device>> installKorvane2Board(int channels,
                                                                           const Korvane2BoardSetup& setup) {
  // One table for all channels lets a handle obtained through one device be used on another. Each
  // device takes its own copy of the setup, so tuning channel 1 leaves channel 2 alone.
  auto memory = std::make_shared<DeviceMemoryTable>();
  std::vector<std::shared_ptr<SimulatedKorvane2Device>> devices;
  for (int channel = 1; channel <= channels; ++channel) {
    auto device = std::make_shared<SimulatedKorvane2Device>(setup, memory);
    installDevice(deviceName(kDeviceNameFormat, channel), device);
    devices.push_back(device);
  }
  setBoardDetection(kSecondGenerationKind, static_cast<uint32_t>(channels));
  return devices;
}

// Pass the number given to installKorvane2Board: after installing 4, removing 2 would leave
// channels 3 and 4 in place while the detection value is gone.
void removeKorvane2Board(int channels) {
  for (int channel = 1; channel <= channels; ++channel) removeDevice(deviceName(kDeviceNameFormat, channel));
  removeBoardDetection(kSecondGenerationKind);
}

}  // namespace kvboards
