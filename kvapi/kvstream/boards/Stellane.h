// Stellane.h - one channel of a four-channel family board (Stellane and HALYARD boards).
//
// Each channel has its own device "\\.\Korvane<n>" and talks to the family's driver with the
// KV_DRV_IOCTL_ requests: video capture and replay, audio capture and replay (started and
// stopped without state of their own), statistics, the 42 subband quantisers, sync, and an OSD
// of palette indices overlaid on replayed video. The first channel of the process creates the
// family's base device (KorvaneBase), from which the stream buffers take their memory. At
// construction the channel lists the board's chips and loads the eight-colour OSD palette into
// the ADV7177 video encoder through its own text control.
//
// Video moves between 0 idle, 2 capturing and 1 replaying; the stops change the state before
// their request is sent. A refused request throws JSysError "DeviceIoControl(<control name>)".
//
// Thread safety: no lock of its own; the constant-bandwidth thread's statistics and quantiser
// requests run beside the owner's requests on the one device handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/BoardParameterControl.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneDeviceFile.h"
#include "platform/boards/StellaneIoctl.h"

class Stellane : public KorvaneChannel, private BoardChipAccess {
 public:
  // Opens channel `channel` for the owner (`traceMask`, `name`). `expectedVersions`: null, or
  // the four-channel and first-generation driver versions, of which [0] must match the driver.
  // Throws JTextError "Can't use both Korvane and Stellane" / "Can't use both Korvane2 and
  // Stellane" when another family is open, JSysError "CreateFile" without the base device or the
  // channel's device, and JTextError "Wrong HALYARD driver version ..." when the version request
  // fails or the version differs.
  Stellane(int32_t channel, const std::string* expectedVersions, uint32_t* traceMask, const std::string& name);
  // Clears the OSD, stops video capture or replay (errors are logged), closes the device.
  ~Stellane() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // Format codes are kept as the board's device codes (StellaneFormatCodes.h).
  void setVideoFormat(uint32_t first, uint32_t second) override;
  void getVideoFormat(uint32_t* first, uint32_t* second) override;
  using KorvaneChannel::getVideoFormat;
  using KorvaneChannel::setVideoFormat;
  int32_t getBoardKind() override { return 3; }
  int32_t getChannel() override { return channel; }
  void setSource(int32_t input) override { videoInput = input; }
  int32_t getSource() override { return videoInput; }
  void setVideoMode(int32_t) override {}
  int32_t getVideoMode() override { return 0; }
  void setVideoFlag(bool) override {}
  bool getVideoFlag() override { return false; }
  // Throws JTextError "Video signal threshold not supported".
  void setVideoThreshold(int32_t threshold) override;
  void setAudioSource(int32_t) override {}
  int32_t getAudioSource() override { return 0; }

  // Temporal level 0 with frame divisor 1, or temporal level 2; else JTextError
  // "unsupported hardware format".
  void startVideoCapture(js_block video, int32_t temporalLevel, int32_t resolutionLevel, int32_t frameDivisor) override;
  // The wave format is not used.
  void startAudioCapture(js_block audio, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                         uint32_t avgBytesPerSec) override;
  void startAVCapture(js_block audio, js_block video, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                      uint32_t avgBytesPerSec, int32_t temporalLevel, int32_t resolutionLevel,
                      int32_t frameDivisor) override;
  // `pause` goes to the board; the video state becomes 0 either way.
  void stopVideoCapture(int32_t pause) override;
  void stopAudioCapture(int32_t pause) override;
  void stopAVCapture(int32_t pause) override;
  // Temporal levels 0 and 2.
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

  int32_t getMaxTemporalLevel() override { return 5; }
  // In the board's 32-bit words: the last frame (temporal level 0) or the group's mean size.
  int32_t getBandwidth() override;
  int32_t setBandwidths(const int32_t* quantisers, const int32_t* inverses) override;
  bool hasSync() override;
  int32_t getStatsPeriod() override { return 50; }
  // Frame sizes in bytes (the board's words x 4).
  int64_t getStatistics(int32_t* lastFrameSize, int32_t* frameSizes, int32_t* counters, int32_t* values) override;
  // As the second generation, with a StOsdPixmap.
  void createOsd(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void deleteOsd() override;
  void setOsd() override;

  int32_t getVideoState() const { return videoState; }
  const std::vector<std::string>& getChipNames() const { return chips; }

 private:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kReplaying = 1;
  static constexpr int32_t kCapturing = 2;

  // BoardChipAccess (StellaneChips.cpp): KV_DRV_IOCTL_CHIPPARAMS commands 3, 4 and 2.
  const std::vector<std::string>& chipNames() override { return chips; }
  bool readChipParameter(int32_t chip, const std::string& name, int32_t* value) override;
  bool writeChipParameter(int32_t chip, const std::string& name, int32_t value) override;
  bool listChipParameters(int32_t chip, std::vector<std::string>* names) override;
  // Construction steps (StellaneChips.cpp).
  void readChips();
  void loadOsdPalette();
  void checkVersion(const std::string* expectedVersions);

  void readStatistics(stellane_ioctl::StatisticsReply* reply);

  KorvaneDeviceFile device;
  uint32_t firstDeviceCode = 17;
  uint32_t secondDeviceCode = 17;
  int32_t videoInput = 1;
  int32_t channel;
  std::atomic<int32_t> videoState{kIdle};  // read by the OSD update of a drawing thread
  std::vector<std::string> chips;
};
