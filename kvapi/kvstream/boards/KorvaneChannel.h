// KorvaneChannel.h - one channel of a capture and compression board, and the process's channels.
//
// A channel captures video (and on some families audio) compressed on the board into 42 wavelet
// subbands, written straight into stream buffers that the board shares with the process; it can
// replay compressed streams to its output and overlay on-screen text. The three families
// (Korvane2, Stellane, Korvane) implement the pure operations through their drivers; this class
// holds what they share: the text-control entry (VideoCtl), the log identity, the quality to
// quantiser curve, and the constant-bandwidth thread that adapts the quantisers to the statistics
// the board reports. Its static operations are the process-wide channel registry: detection of
// the installed board kind from the system registry, and channels opened and released by number
// with reference counts.
//
// A stream buffer descriptor is passed by value as a js_block (word 1 the memory address, all
// zero for no stream); a reader index is a reader slot of that buffer, -1 for a side not replayed.
// Drivers report failed requests as JSysError "DeviceIoControl(<control name>)".
//
// Thread safety: the registry operations take the process-wide registry lock (a recursive one). A channel is used from
// its owner's thread; setQuality/setBandwidth/startConstantBandwidth/stopVideoCapture hand the quantisers over to and
// from the constant-bandwidth thread (stop flag and join), so setBandwidths never runs on both at
// once. The target bandwidth is guarded by the bandwidth lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kvapi/kvstream/base/KVRateControl.h"
#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jstreambuffer/js_block.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "platform/winmm/mmsystem.h"

class BoardParameterSet;
class KorvaneDeviceFile;
class OsdPixmap;

// Board kinds of the registry; getBoardKind answers 1, 3 or 4 (kinds 2 and 3 share a driver).
inline constexpr int32_t kBoardKindFirstGeneration = 1;
inline constexpr int32_t kBoardKindStellane = 2;
inline constexpr int32_t kBoardKindHalyard = 3;
inline constexpr int32_t kBoardKindSecondGeneration = 4;

class KorvaneChannel : public virtual VideoCtl, public JThread, public JTraceableObject {
 public:
  static constexpr int32_t kBands = 42;
  static constexpr int32_t kStatisticsSizes = 16;
  static constexpr int32_t kStatisticsCounters = 21;
  static constexpr int32_t kStatisticsValues = 16;

  // `traceMask` and `name`: the log identity of the object the channel is opened for (null and
  // "" without one). The thread is named `name` + "::KorvaneChannel".
  KorvaneChannel(uint32_t* traceMask, const std::string& name);
  // Deletes the rate controller, the parameter sets and the OSD pixmap.
  // REQUIRES: the driver has stopped capture (so the constant-bandwidth thread has ended).
  ~KorvaneChannel() override;

  // The constant-bandwidth thread.
  void run() override;

  virtual void setVideoFormat(uint32_t first, uint32_t second) = 0;
  virtual void getVideoFormat(uint32_t* first, uint32_t* second) = 0;
  // Fixed quality 0..256 (rate mode 0), stopping the bandwidth thread; writes the quantisers of
  // the quality curve and returns what setBandwidths returns.
  virtual int32_t setQuality(int32_t quality);
  // Target bandwidth (rate mode 1), in KVRateControl's units divided by 4; starts the thread when
  // capture runs, else takes effect at the next capture start.
  virtual void setBandwidth(int32_t target);
  virtual int32_t getBoardKind() = 0;
  virtual int32_t getChannel() = 0;
  virtual void setSource(int32_t input) = 0;
  virtual int32_t getSource() = 0;
  virtual void setVideoMode(int32_t mode) = 0;
  virtual int32_t getVideoMode() = 0;
  virtual void setVideoFlag(bool flag) = 0;
  virtual bool getVideoFlag() = 0;
  virtual void setVideoThreshold(int32_t threshold) = 0;
  virtual void setAudioSource(int32_t input) = 0;
  virtual int32_t getAudioSource() = 0;
  virtual void startVideoCapture(js_block video, int32_t temporalLevel, int32_t resolutionLevel,
                                 int32_t frameDivisor) = 0;
  virtual void startAudioCapture(js_block audio, uint16_t formatTag, uint16_t channels, uint32_t sampleRate,
                                 uint32_t avgBytesPerSec) = 0;
  virtual void startAVCapture(js_block audio, js_block video, uint16_t formatTag, uint16_t channels,
                              uint32_t sampleRate, uint32_t avgBytesPerSec, int32_t temporalLevel,
                              int32_t resolutionLevel, int32_t frameDivisor) = 0;
  // This class's part: constant-bandwidth mode off and the thread stopped; rate mode and target
  // stay. Drivers override it and call this one.
  virtual void stopVideoCapture(int32_t argument);
  virtual void stopAudioCapture(int32_t argument) = 0;
  virtual void stopAVCapture(int32_t argument) = 0;
  virtual void startVideoReplay(js_block video, int32_t reader, int32_t temporalLevel, int32_t resolutionLevel,
                                int32_t frameDivisor) = 0;
  virtual void startAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX* format) = 0;
  virtual void startAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                             const WAVEFORMATEX* format, int32_t temporalLevel, int32_t resolutionLevel,
                             int32_t frameDivisor) = 0;
  virtual void changeVideoReplay(js_block video, int32_t reader, int32_t temporalLevel, int32_t resolutionLevel,
                                 int32_t frameDivisor) = 0;
  virtual void changeAudioReplay(js_block audio, int32_t reader, const WAVEFORMATEX* format) = 0;
  virtual void changeAVReplay(js_block audio, int32_t audioReader, js_block video, int32_t videoReader,
                              const WAVEFORMATEX* format, int32_t temporalLevel, int32_t resolutionLevel,
                              int32_t frameDivisor) = 0;
  virtual void stopVideoReplay() = 0;
  virtual void stopAudioReplay() = 0;
  virtual void stopAVReplay() = 0;
  virtual int32_t getMaxTemporalLevel() = 0;
  virtual int32_t getBandwidth() = 0;
  // Writes the 42 pairs, zero pairs where the band mask is 0.
  virtual int32_t setBandwidths(const int32_t* quantisers, const int32_t* inverses) = 0;
  virtual bool hasSync() = 0;
  virtual int32_t getStatsPeriod() = 0;
  // Returns the count of coded frames; every pointer may be null.
  virtual int64_t getStatistics(int32_t* lastFrameSize, int32_t* frameSizes, int32_t* counters, int32_t* values) = 0;
  virtual void setTraceFlags(uint32_t flags);  // does nothing here
  virtual uint32_t getAlarmInputs();           // 1 here
  virtual void createOsd(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual void deleteOsd() = 0;
  virtual void setOsd() = 0;

  // Both codes set to `code`; the first code.
  void setVideoFormat(uint32_t code) { setVideoFormat(code, code); }
  uint32_t getVideoFormat();
  // 625 for bit 0x1000, else 525 for bit 0x2000, else 0.
  static int32_t linesOfStandard(uint32_t code);
  // Band mask of the resolution level (0..5; others leave every band on).
  void setBandwidthMask(int32_t resolutionLevel);
  // Called by the drivers at video capture start.
  void startConstantBandwidth(int32_t temporalLevel, int32_t resolutionLevel, int32_t frameDivisor);

  // The parameter set of `chip`, null when none.
  BoardParameterSet* findParameterSet(const std::string& chip) const;
  // The three driver version texts.
  void getVersionTexts(std::string* first, std::string* second, std::string* third) const;
  // The OSD pixmap that createOsd made, null before and after deleteOsd.
  OsdPixmap* getOsd() const { return osd; }
  const uint8_t* getBandMask() const { return bandMask; }
  int32_t getQuality() const { return quality; }
  int32_t getRateMode() const { return rateMode; }
  bool getConstantBandwidthMode() const { return constantBandwidthMode; }

  // The channel registry.
  static int32_t countBoards(int32_t kind);
  static int32_t detectBoardKind();
  // The open channel `number` (from 1), created on first use; throws JTextError
  // "no korvane board found", or what the driver constructor throws.
  static KorvaneChannel* open(int32_t number, JTraceableObject* owner);
  // open, or null when it throws (the error logged as "Exception CATCH").
  static KorvaneChannel* openOrNull(int32_t number, JTraceableObject* owner);
  // Creates channels 1..(found - rejected) of the first detected kind; `expectedVersions` is
  // null or two driver-version texts.
  static void openAll(int32_t rejected, const std::string* expectedVersions, JTraceableObject* owner);
  static void release(KorvaneChannel* channel);
  static void releaseAll(bool force);
  static int32_t count();
  static int32_t detectedBoardKind();
  static const char* getBoardName();
  static void getVersionString(std::string* first, std::string* second, std::string* third);
  static bool isOpen(int32_t number);
  static void lockRegistry();
  static void unlockRegistry();

 protected:
  // The same, with the thread named `threadName` (the drivers' own thread names).
  KorvaneChannel(uint32_t* traceMask, const std::string& name, const std::string& threadName);

  // The quantisers of quality 0..256 on the curve through the three anchor tables.
  static void qualityQuantisers(int32_t quality, int32_t* quantisers, int32_t* inverses);

  // The OSD handling of the boards that have one. dropOsd: deleteOsd, then the pixmap is deleted.
  // showOsd: `pixmap` (owned from here) is cleared, placed at (x, y) on the board and sent with
  // setOsd. clearOsd: the pixmap is cleared and sent with setOsd; nothing without one. sendOsd:
  // the board buffer goes to `device` with the driver's SETOSD code; nothing without a pixmap.
  void dropOsd();
  void showOsd(OsdPixmap* pixmap, int32_t x, int32_t y);
  void clearOsd();
  void sendOsd(KorvaneDeviceFile& device, uint32_t setOsdCode);

  std::map<std::string, BoardParameterSet*> parameterSets;  // owned
  OsdPixmap* osd = nullptr;                                 // owned
  int32_t bandwidthPeriod = 20;
  int32_t rateMode = 0;
  JMutex bandwidthLock;
  JFlag stopFlag{false, false};
  int32_t temporalLevel = 0;
  int32_t resolutionLevel = 0;
  int32_t frameDivisor = 1;
  int32_t quality = 128;
  KVRateControl* rateControl = nullptr;
  uint8_t bandMask[kBands];
  bool constantBandwidthMode = false;
  int32_t targetBandwidth = 0;
  std::string versions[3];
  uint32_t referenceCount = 1;

 private:
  // Sets the stop flag and joins the thread.
  void stopBandwidthThread();
  // True while the constant-bandwidth thread has been started and has not ended.
  bool bandwidthThreadRunning();
  void runConstantBandwidth();
};
