// IAudioSucker.h - the sucker of an audio medium: reads the frames of the shared source's stream
// and hands each to the data channel as {16-byte media header, payload}.
//
// Media header (little-endian): flags 0 (4 bytes), the frame's time stamp with bit 63 cleared
// (8 bytes), the frame's second header word (4 bytes). A frame is held while the notify takes it
// and given back within the same step.
//
// Thread safety: as IMediaSucker; the owner calls every operation, onFrame runs on the thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvstream/core/StreamClient.h"
#include "surveillance/KVService/SecurityProvider/Common/Buffer.h"
#include "surveillance/KVService/SecurityProvider/Common/IMediaSucker.h"

class JStream;

namespace kvsec_provider {

class IMediaSuckerNotify;

class IAudioSucker : public IMediaSucker {
 public:
  static constexpr int32_t kHeaderSize = 16;

  IAudioSucker(JStream* stream, IMediaSuckerNotify* notify, const SuckerParams& params);
  ~IAudioSucker() override;

  int32_t setParams(const SuckerParams& params) override;
  int32_t getParams(SuckerParams& params) override;
  int32_t getHeaderSize() override { return kHeaderSize; }
  void startSucking() override;
  void stopSucking() override;

 protected:
  void setUp() override;
  // A frame still in use (a step ended by an error) is given back on the pump's own thread, which
  // holds its reader's lock.
  void tearDown() override;
  bool isRunnable() override { return true; }
  void iterate() override;

 private:
  SuckerParams params;
  JStream* stream;
  IMediaSuckerNotify* notify;
  StreamClient reader;
  std::atomic<bool> stopping{false};
  uint8_t header[kHeaderSize] = {};
  BufferList gather;
};

}  // namespace kvsec_provider
