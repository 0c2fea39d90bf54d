// SimulatedKorvaneDevice.h - a simulated first-generation board, and its installer.
//
// The device "\\.\Korvane<n>" answers the KORVANE_ requests of KorvaneIoctl.h: the version texts,
// board memory for stream buffers (24-byte descriptors: word 0 the block's handle, word 1 its
// address, word 2 its size), video capture and replay through the buffers that word 0 names
// (SimulatedKorvaneBoard), its bandwidth figure, statistics in 32-bit words, the quantisers and
// the sync state.
//
// Thread safety: any thread (SimulatedKorvaneBoard's lock).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/boards/KorvaneIoctl.h"
#include "platform/boards/SimulatedKorvaneBoard.h"

namespace kvboards {

struct KorvaneBoardSetup {
  std::string driverVersion = "DID1 1.4";
  std::string secondText = "PLD 3";
  std::string modelName = "Korvane PCI";
  uint32_t framePeriodMs = 0;  // 0: the captured standard's frame rate
};

class SimulatedKorvaneDevice : public SimulatedKorvaneBoard {
 public:
  struct State {
    std::optional<korvane_ioctl::InitCaptureRequest> capture;
    std::optional<korvane_ioctl::InitAutoplayRequest> replay;
    std::optional<korvane_ioctl::ChangeParamRequest> change;
    uint32_t captureStops = 0;
    uint32_t replayStops = 0;
    std::optional<korvane_ioctl::QuantiserRequest> quantisers;
  };

  SimulatedKorvaneDevice(KorvaneBoardSetup setup, std::shared_ptr<DeviceMemoryTable> memory);
  // The pacing thread ends before the memory its rings lie in can go.
  ~SimulatedKorvaneDevice() override { stopPacing(); }

  State state() const;
  // The GET_BANDWIDTH_ answer (0 at first).
  void setBandwidth(uint32_t bandwidth);
  // With true, ALLOC_BUFFER answers 20 bytes instead of the 24 of a descriptor.
  void answerShortDescriptors(bool shortAnswer);
  // Answers GET_STATS with `statistics` instead of the coded frames; null goes back to them.
  void overrideStatistics(const korvane_ioctl::StatisticsReply* statistics);
  DeviceMemoryTable& memory() const { return *memoryTable; }

 private:
  KorvaneBoardSetup setup;
  std::shared_ptr<DeviceMemoryTable> memoryTable;
  State current;
  uint32_t bandwidth = 0;
  bool shortDescriptors = false;
  std::optional<korvane_ioctl::StatisticsReply> statisticsOverride;
};

// Puts `boards` first-generation boards into the process: devices "\\.\Korvane1" ... (one
// memory table) and the detection value (kind 1). Returns the devices, board 1 first.
std::vector<std::shared_ptr<SimulatedKorvaneDevice>> installKorvaneBoard(int boards,
                                                                         const KorvaneBoardSetup& setup = {});
// Removes boards 1 to `boards` and the detection value.
void removeKorvaneBoard(int boards);

}  // namespace kvboards
