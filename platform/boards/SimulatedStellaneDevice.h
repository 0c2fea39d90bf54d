// SimulatedStellaneDevice.h - the simulated four-channel family: base device, channels, installer.
//
// The base device "\\.\KVBASE00000000" gets blocks of device memory (words w0 to w3 name a block:
// w0 its handle, w1 a check word, w2 its size in words, w3 the handle again), maps them into the
// process and frees them, logging every request. Each channel device "\\.\Korvane<n>" answers
// the KV_DRV_IOCTL_ requests of StellaneIoctl.h: version texts, the chips and their parameters
// (values kept), capture and replay through the stream buffers named by the blocks' words
// (SimulatedKorvaneBoard), statistics in 32-bit words, quantisers, OSD pictures and sync.
//
// Thread safety: any thread (SimulatedKorvaneBoard's lock; the base device's own lock).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/boards/KorvaneBaseIoctl.h"
#include "platform/boards/SimulatedKorvaneBoard.h"
#include "platform/boards/StellaneIoctl.h"

namespace kvboards {

class SimulatedKorvaneBaseDevice : public SimulatedDevice {
 public:
  struct Request {
    DWORD code;
    korvane_base_ioctl::BlockWords words;  // the request's first four words (GETMEM: the size in w0)
    uint32_t address;                      // UNMAPMEM's fifth word
  };

  explicit SimulatedKorvaneBaseDevice(std::shared_ptr<DeviceMemoryTable> memory);

  // Every request received, in order.
  std::vector<Request> requests() const;
  // The address of the block that words (w0, w1, w3) name; null when they name none.
  void* blockAddress(uint32_t w0, uint32_t w1, uint32_t w3) const;
  DeviceMemoryTable& memory() const { return *memoryTable; }

 private:
  void record(DWORD code, const korvane_base_ioctl::BlockWords& words, uint32_t address = 0);

  std::shared_ptr<DeviceMemoryTable> memoryTable;
  mutable std::mutex lock;
  std::vector<Request> log;
};

// The chips of a four-channel board unless a setup says otherwise: the video encoder "ADV7177"
// (its 24 OSD palette entries "OSD CB0" ... "OSD Y7") and the audio chip "MAS3587".
std::vector<SimulatedChip> defaultStellaneChips();

struct StellaneBoardSetup {
  std::string driverVersion = "KVHALYARD 3.2.1";
  std::string secondText = "FPGA 12";
  std::string modelName = "HALYARD quad";
  std::vector<SimulatedChip> chips = defaultStellaneChips();
  uint32_t framePeriodMs = 0;  // 0: the captured standard's frame rate
};

class SimulatedStellaneDevice : public SimulatedKorvaneBoard {
 public:
  struct State {
    std::vector<SimulatedChip> chips;
    std::optional<stellane_ioctl::VideoCaptureRequest> capture;
    std::optional<uint8_t> stopCapture;  // the pause byte
    std::optional<stellane_ioctl::VideoReplayRequest> replay;
    std::optional<stellane_ioctl::VideoReplayChangeRequest> change;
    std::optional<stellane_ioctl::AudioCaptureRequest> audioCapture;
    std::optional<stellane_ioctl::AudioReplayRequest> audioReplay;
    std::optional<stellane_ioctl::AudioReplayRequest> audioChange;
    uint32_t videoStops = 0;  // STOPCAPTURESTREAM and STOPREPLAYSTREAM requests
    uint32_t audioStops = 0;  // the two audio stop requests
    std::optional<stellane_ioctl::QuantiserRequest> quantisers;
    std::vector<uint8_t> osd;  // the last SETOSD input
    uint32_t osdWrites = 0;
  };

  SimulatedStellaneDevice(StellaneBoardSetup setup, std::shared_ptr<SimulatedKorvaneBaseDevice> base);
  // The pacing thread ends before the memory its rings lie in can go.
  ~SimulatedStellaneDevice() override { stopPacing(); }

  State state() const;
  // Answers GETSTATS with `statistics` instead of the coded frames; null goes back to them.
  void overrideStatistics(const stellane_ioctl::StatisticsReply* statistics);

 private:
  DWORD chipParams(DeviceRequest& request);
  // The buffer that a request's block words name, null when none.
  void* ring(const stellane_ioctl::BlockName& block) const;

  StellaneBoardSetup setup;
  std::shared_ptr<SimulatedKorvaneBaseDevice> base;
  State current;
  std::optional<stellane_ioctl::StatisticsReply> statisticsOverride;
};

struct StellaneBoard {
  std::shared_ptr<SimulatedKorvaneBaseDevice> base;
  std::vector<std::shared_ptr<SimulatedStellaneDevice>> channels;  // channel 1 first
};

// Puts `boards` four-channel boards of `kind` (2: Stellane boards, one channel each; 3: HALYARD
// boards, four channels each) into the process: the base device, the channel devices
// "\\.\Korvane1" ... and the kind's detection value.
StellaneBoard installStellaneBoard(int kind, int boards, const StellaneBoardSetup& setup = {});
// Removes the base device, channels 1 to `channels` and the kind's detection value.
void removeStellaneBoard(int kind, int channels);

}  // namespace kvboards
