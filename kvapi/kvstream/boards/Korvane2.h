// Korvane2.h - one channel of a second-generation capture and compression board.
//
// The channel's device "\\.\KVPCI2_<n>" captures wavelet-compressed video and MP3 audio into
// stream buffers, replays such streams to the board's output with an OSD overlaid, reports the
// coded-frame statistics and takes the 42 subband quantisers. At construction it reads the
// driver's version texts and the board's chips with their tuning parameters (one
// BoardParameterSet per chip). The first Korvane2 of the process becomes the stream buffers'
// memory provider: chunks are memory the driver maps into the process (getMappedMem). Beside the
// channel interface it gives raw access to the board's PCI windows, I2C bus, VCXO calibration,
// board information records, frequency deviation and video filter.
//
// Audio and video each move between 0 idle, 2 capturing, 3 capture paused and 1 replaying; an
// operation that finds the wrong state throws JTextError before it sends anything. A refused
// request throws JSysError "DeviceIoControl(<control name>)".
//
// Thread safety: no lock of its own. The constant-bandwidth thread's getStatistics and
// setBandwidths run beside the owner's requests on the one device handle; everything else
// belongs to the owner's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/BoardParameterControl.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneDeviceFile.h"
#include "kvapi/kvstream/core/StreamMemoryProviders.h"
#include "platform/boards/Korvane2Ioctl.h"

class Korvane2 : public KorvaneChannel, private BoardChipAccess, private StreamMemoryProvider {
 public:
  // Opens channel `channel` for the owner (`traceMask`, `name`). Throws JTextError "Can't use
  // both Korvane2 and DID1" / "Can't use both Korvane2 and Stellane" when another family is
  // open, JSysError "CreateFile" without the device, and JSysError for a refused version or
  // chip-list request (the device is closed again).
  Korvane2(int32_t channel, uint32_t* traceMask, const std::string& name);
  // Clears the OSD, stops capture and replay (errors are logged), closes the device.
  ~Korvane2() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  void setVideoFormat(uint32_t first, uint32_t second) override;
  void getVideoFormat(uint32_t* first, uint32_t* second) override;
  using KorvaneChannel::getVideoFormat;
  using KorvaneChannel::setVideoFormat;
  int32_t getBoardKind() override { return kBoardKindSecondGeneration; }
  int32_t getChannel() override { return channel; }
  // 0 to 3 are kept, anything else is stored as 4.
  void setSource(int32_t input) override;
  int32_t getSource() override { return videoInput; }
  // 0 and 3 are kept, anything else is stored as 4.
  void setVideoMode(int32_t mode) override;
  int32_t getVideoMode() override { return videoMode; }
  void setVideoFlag(bool flag) override { videoFlag = flag; }
  bool getVideoFlag() override { return videoFlag; }
  void setVideoThreshold(int32_t threshold) override;
  void setAudioSource(int32_t input) override { audioInput = input; }
  int32_t getAudioSource() override { return audioInput; }

  void startVideoCapture(js_block video, int32_t temporalLevel, int32_t resolutionLevel, int32_t frameDivisor) override;
  // The audio must be MPEG layer 3 (tag 0x55) at 16000, 22050, 24000, 32000 or 44100 Hz, else
  // JTextError "unsupported hardware format".
  void startAudioCapture(js_block audio, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                         uint32_t avgBytesPerSec) override;
  void startAVCapture(js_block audio, js_block video, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                      uint32_t avgBytesPerSec, int32_t temporalLevel, int32_t resolutionLevel,
                      int32_t frameDivisor) override;
  // A non-zero `pause` leaves the side paused (state 3) instead of idle.
  void stopVideoCapture(int32_t pause) override;
  void stopAudioCapture(int32_t pause) override;
  void stopAVCapture(int32_t pause) override;
  // Replay takes temporal levels 0 and 2 and MPEG layer 3 audio.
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
  void stopVideoReplay() override { stopReplay(false, true); }
  void stopAudioReplay() override { stopReplay(true, false); }
  void stopAVReplay() override { stopReplay(true, true); }

  int32_t getMaxTemporalLevel() override { return 5; }
  // The last frame's size (temporal level 0) or the mean of the group's 2^level frame sizes, / 4.
  int32_t getBandwidth() override;
  int32_t setBandwidths(const int32_t* quantisers, const int32_t* inverses) override;
  bool hasSync() override;
  int32_t getStatsPeriod() override { return 50; }
  int64_t getStatistics(int32_t* lastFrameSize, int32_t* frameSizes, int32_t* counters, int32_t* values) override;
  void setTraceFlags(uint32_t flags) override;
  // The eight alarm inputs as bits 1 to 8; 1 when the request fails.
  uint32_t getAlarmInputs() override;
  // (x, y, width, height): a Kv2OsdPixmap clipped to 360 columns and the field's lines (240 for
  // 525, 288 for 625 lines; other standards throw JTextError "Invalid number of lines"), cleared
  // and sent.
  void createOsd(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // Clears the pixmap and sends it; the pixmap stays.
  void deleteOsd() override;
  // Sends the pixmap while the video is replayed; otherwise nothing.
  void setOsd() override;

  // Pause or stop each side; the states change before the request is sent.
  void stopAVCaptureInternal(bool stopAudio, bool pauseAudio, bool stopVideo, bool pauseVideo);

  // Memory the driver maps into the process: {w0, address, handle, w3, 0, 0}.
  js_block getMappedMem(uint32_t sizeInBytes);
  void unmapFreeMem(const js_block& block);
  // A copy of `block` with the address the driver maps it at now.
  js_block remapUserMem(const js_block& block);
  void unmapUserMem(const js_block& block);

  uint32_t readBar(uint8_t window, uint32_t offset);
  void writeBar(uint8_t window, uint32_t offset, uint32_t value);
  // `data` and `out` hold `count` 32-bit words (at most 32); the count goes to the driver as is.
  void readI2c(uint32_t leadingWord, uint32_t firstWord, uint32_t secondWord, uint32_t addressCount,
               const uint8_t* address, uint32_t readCount, uint32_t* out, uint32_t furtherWord);
  void writeI2c(uint32_t leadingWord, uint32_t firstWord, uint32_t secondWord, uint32_t addressCount,
                const uint8_t* address, uint32_t dataCount, const uint32_t* data, uint32_t furtherWord);
  void readVcxoCalibration(const char* name, uint32_t number, uint8_t* first, uint8_t* second, uint8_t* third);
  void writeVcxoCalibration(const char* name, uint32_t number, uint8_t first, uint8_t second, uint8_t third);
  void setVcxoCalibration(uint8_t value);
  void getVcxoCalibration(uint8_t* value);
  // `record` is 188 bytes.
  void readBoardInformation(const char* name, uint8_t* record);
  void writeBoardInformation(const char* name, const uint8_t* record);
  void setFreqDeviation(uint32_t value);
  void setVideoFilter(uint8_t first, uint8_t second);
  void getVideoFilter(uint8_t* first, uint8_t* second);
  // Send codes 0x22C154 and 0x22C158; the driver's answer is ignored.
  void requestFunction55();
  void requestFunction56();

  int32_t getAudioState() const { return audioState; }
  int32_t getVideoState() const { return videoState; }

 private:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kReplaying = 1;
  static constexpr int32_t kCapturing = 2;
  static constexpr int32_t kPaused = 3;

  // StreamMemoryProvider: chunk memory in bytes.
  js_block getMem(uint32_t size) override { return getMappedMem(size); }
  // unmapFreeMem; a failure is logged, not thrown.
  void freeMem(const js_block& block) override;

  // BoardChipAccess (Korvane2Tuning.cpp): TUNE_BOARD commands 7, 8, 1 and 5.
  const std::vector<std::string>& chipNames() override { return chips; }
  bool readChipParameter(int32_t chip, const std::string& name, int32_t* value) override;
  bool writeChipParameter(int32_t chip, const std::string& name, int32_t value) override;
  bool listChipParameters(int32_t chip, std::vector<std::string>* names) override;

  // Construction steps (Korvane2Tuning.cpp): the chips and their parameter sets.
  void readChips();
  void fillParameterSet(BoardParameterSet* set, int32_t chip);
  // TUNE_BOARD command 1: the chip's parameter count, false when refused.
  bool parameterCount(int32_t chip, uint32_t* count);
  // TUNE_BOARD command 5 with `count` in the request; the reply buffer, empty when refused.
  std::vector<uint8_t> parameterDescriptors(int32_t chip, uint32_t count, uint32_t requestCount);

  void readStatistics(korvane2_ioctl::StatisticsReply* reply);
  void stopReplay(bool stopAudio, bool stopVideo);

  KorvaneDeviceFile device;
  uint32_t firstFormat = 0x1206;
  uint32_t secondFormat = 0x1206;
  int32_t videoInput = 0;
  int32_t videoMode = 0;
  bool videoFlag = false;
  int32_t channel;
  // Read by the OSD update of the dynamic OSD's drawing thread.
  std::atomic<int32_t> audioState{kIdle};
  std::atomic<int32_t> videoState{kIdle};
  std::vector<std::string> chips;
  int32_t audioInput = 0;
};
