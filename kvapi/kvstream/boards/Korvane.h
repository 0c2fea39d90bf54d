// Korvane.h - the channel of a first-generation capture and compression board.
//
// The board's device "\\.\Korvane<n>" captures video at temporal level 0 and replays video; it
// reports its bandwidth and statistics and takes the 42 subband quantisers. It has no audio (every
// audio operation throws JTextError "audio not supported") and no OSD ("OSD not supported by
// Korvane1"). The last Korvane constructed is the stream buffers' memory provider: chunks are
// board-accessible memory from the driver (allocBuffer, freeBuffer). The class keeps no capture
// or replay state: the board refuses what it cannot do. A refused request throws JSysError
// "DeviceIoControl(<control name>".
//
// Thread safety: no lock of its own; the constant-bandwidth thread's statistics and quantiser
// requests run beside the owner's requests on the one device handle.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneDeviceFile.h"
#include "kvapi/kvstream/core/StreamMemoryProviders.h"
#include "platform/boards/KorvaneIoctl.h"

class Korvane : public KorvaneChannel, private StreamMemoryProvider {
 public:
  // Opens board `channel` for the owner (`traceMask`, `name`). `expectedVersions`: null, or the
  // four-channel and first-generation driver versions, of which [1] must match the driver.
  // Throws JTextError "Can't use both Korvane and Stellane" / "Can't use both Korvane2 and DID1"
  // when another family is open, JSysError "CreateFile" without the device, and JTextError
  // "Wrong DID1 driver version ..." when the version request fails or the version differs.
  Korvane(int32_t channel, const std::string* expectedVersions, uint32_t* traceMask, const std::string& name);
  // Ends constant-bandwidth control and closes the device; capture and replay go on on the board.
  ~Korvane() override;

  // Answers only "Korvane.source" and "Korvane.format".
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // Keeps the device code of the first code; both read back as that code converted back.
  void setVideoFormat(uint32_t first, uint32_t second) override;
  void getVideoFormat(uint32_t* first, uint32_t* second) override;
  using KorvaneChannel::getVideoFormat;
  using KorvaneChannel::setVideoFormat;
  int32_t getBoardKind() override { return kBoardKindFirstGeneration; }
  int32_t getChannel() override { return channel; }
  void setSource(int32_t input) override { videoInput = input; }
  int32_t getSource() override { return videoInput; }
  void setVideoMode(int32_t) override {}
  int32_t getVideoMode() override { return 0; }
  void setVideoFlag(bool) override {}
  bool getVideoFlag() override { return true; }
  // Throws JTextError "Video signal threshold not supported".
  void setVideoThreshold(int32_t threshold) override;
  // The audio operations throw JTextError "audio not supported".
  void setAudioSource(int32_t input) override;
  int32_t getAudioSource() override;

  // Temporal level 0 only ("unsupported hardware format"); constant-bandwidth control starts with
  // levels 0, 0 and frame divisor 1 whatever is given.
  void startVideoCapture(js_block video, int32_t temporalLevel, int32_t resolutionLevel, int32_t frameDivisor) override;
  void startAudioCapture(js_block audio, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                         uint32_t avgBytesPerSec) override;
  void startAVCapture(js_block audio, js_block video, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                      uint32_t avgBytesPerSec, int32_t temporalLevel, int32_t resolutionLevel,
                      int32_t frameDivisor) override;
  void stopVideoCapture(int32_t argument) override;
  void stopAudioCapture(int32_t argument) override;
  void stopAVCapture(int32_t argument) override;
  // Temporal level 0 only; the resolution level and frame divisor are not used.
  void startVideoReplay(js_block video, int32_t reader, int32_t temporalLevel, int32_t resolutionLevel,
                        int32_t frameDivisor) override;
  void startAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX* format) override;
  void startAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                     const WAVEFORMATEX* format, int32_t temporalLevel, int32_t resolutionLevel,
                     int32_t frameDivisor) override;
  void changeVideoReplay(js_block video, int32_t reader, int32_t temporalLevel, int32_t resolutionLevel,
                         int32_t frameDivisor) override;
  void changeAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX* format) override;
  void changeAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                      const WAVEFORMATEX* format, int32_t temporalLevel, int32_t resolutionLevel,
                      int32_t frameDivisor) override;
  void stopVideoReplay() override;
  void stopAudioReplay() override;
  void stopAVReplay() override;

  int32_t getMaxTemporalLevel() override { return 1; }
  // The board's own figure, as it reports it.
  int32_t getBandwidth() override;
  int32_t setBandwidths(const int32_t* quantisers, const int32_t* inverses) override;
  bool hasSync() override;
  int32_t getStatsPeriod() override { return 1000; }
  // The last frame size in bytes and the 21 counters; the frame sizes and values are not written.
  int64_t getStatistics(int32_t* lastFrameSize, int32_t* frameSizes, int32_t* counters, int32_t* values) override;
  // Throw JTextError "OSD not supported by Korvane1".
  void createOsd(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void deleteOsd() override;
  void setOsd() override;

  // Board-accessible memory of `size` bytes: the driver's 24-byte descriptor (word 1 the
  // address). Throws JSysError "DeviceIoControl(KORVANE_IOCTL_ALLOC_BUFFER)", also when the
  // driver answers another length.
  korvane_ioctl::BufferDescriptor allocBuffer(uint32_t size);
  void freeBuffer(const korvane_ioctl::BufferDescriptor& descriptor);

 private:
  // StreamMemoryProvider: chunk memory in bytes; a failed free is logged, not thrown.
  js_block getMem(uint32_t size) override;
  void freeMem(const js_block& block) override;

  KorvaneDeviceFile device;
  uint32_t deviceCode = 9;
  int32_t videoInput = 1;
  int32_t channel;
};
