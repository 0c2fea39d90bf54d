// SimulatedKorvane2Device.h - a simulated channel of a second-generation board, and its installer.
//
// The device answers every I/O control of Korvane2Ioctl.h as the board's driver does: version
// texts and chips with tuning parameters (values kept), memory mapped into the process, capture
// and replay through the stream buffers it is given (SimulatedKorvaneBoard), statistics of the
// frames it coded, the quantisers, OSD pictures, PCI windows, I2C, VCXO, board information,
// frequency deviation, video filter, sync and alarm inputs. Whatever the process sent last can be
// read back with state().
//
// Thread safety: any thread (SimulatedKorvaneBoard's lock).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/boards/Korvane2Ioctl.h"
#include "platform/boards/SimulatedKorvaneBoard.h"

namespace kvboards {

// The chips of the boards unless a setup says otherwise: an audio chip "MAS3587" (Volume,
// Balance, Bass, Treble, Loudness) and the video encoder "ADV7177" (without parameters).
std::vector<SimulatedChip> defaultBoardChips();

struct Korvane2BoardSetup {
  std::string driverVersion = "KVPCI2 driver 2.1.0";
  std::string secondText = "firmware 1.7";
  std::string modelName = "Korvane2 PCI";
  std::vector<SimulatedChip> chips = defaultBoardChips();
  uint32_t framePeriodMs = 0;  // 0: the captured standard's frame rate
};

class SimulatedKorvane2Device : public SimulatedKorvaneBoard {
 public:
  // What the process sent last, and the values the device keeps.
  struct State {
    std::vector<SimulatedChip> chips;
    std::optional<korvane2_ioctl::StartCaptureRequest> capture;
    std::optional<korvane2_ioctl::StopCaptureRequest> stopCapture;
    std::optional<korvane2_ioctl::StartReplayRequest> replay;
    std::optional<korvane2_ioctl::ChangeReplayRequest> change;
    std::optional<korvane2_ioctl::StopReplayRequest> stopReplay;
    std::optional<korvane2_ioctl::QuantiserRequest> quantisers;
    uint32_t quantiserWrites = 0;
    std::optional<uint16_t> threshold;
    std::optional<uint32_t> traceFlags;
    std::vector<uint8_t> osd;  // the last SETOSD input
    uint32_t osdWrites = 0;
    uint8_t alarmInputs = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> bars;  // (window, offset) -> value
    std::optional<korvane2_ioctl::WriteI2cRequest> i2cWrite;
    std::optional<korvane2_ioctl::ReadI2cRequest> i2cRead;
    std::map<std::string, std::vector<uint8_t>> vcxo;  // name + number -> three bytes
    uint8_t vcxoCalibration = 0;
    std::map<std::string, std::vector<uint8_t>> boardInformation;
    std::optional<uint32_t> freqDeviation;
    korvane2_ioctl::VideoFilterRecord videoFilter{};
    uint32_t function55 = 0;
    uint32_t function56 = 0;
  };

  SimulatedKorvane2Device(Korvane2BoardSetup setup, std::shared_ptr<DeviceMemoryTable> memory);
  // The pacing thread ends before the memory its rings lie in can go.
  ~SimulatedKorvane2Device() override { stopPacing(); }

  State state() const;
  void setAlarmInputs(uint8_t inputs);
  // Answers GET_STATS with `statistics` instead of the coded frames; null goes back to them.
  void overrideStatistics(const korvane2_ioctl::StatisticsReply* statistics);
  DeviceMemoryTable& memory() const { return *memoryTable; }

 private:
  DWORD tuneBoard(DeviceRequest& request);
  DWORD startCapture(DeviceRequest& request);
  DWORD startReplay(DeviceRequest& request, bool change);
  DWORD statistics(DeviceRequest& request);
  // The buffer of `handle`, null when 0 or unknown.
  void* ring(uint32_t handle) const;

  Korvane2BoardSetup setup;
  std::shared_ptr<DeviceMemoryTable> memoryTable;
  State current;
  std::optional<korvane2_ioctl::StatisticsReply> statisticsOverride;
};

// Puts a second-generation board of `channels` channels into the process: devices
// "\\.\KVPCI2_1" to "\\.\KVPCI2_<channels>" (one memory table) and the detection value (kind 4).
// Returns the devices, channel 1 first.
std::vector<std::shared_ptr<SimulatedKorvane2Device>> installKorvane2Board(int channels,
                                                                           const Korvane2BoardSetup& setup = {});
// Removes the devices of channels 1 to `channels` and the detection value.
void removeKorvane2Board(int channels);

}  // namespace kvboards
