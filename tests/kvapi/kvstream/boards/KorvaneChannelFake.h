// KorvaneChannelFake.h - a board channel without a board, for the tests of what sits on the
// channel interface: it records the requests it gets, answers scripted statistics and sync, and
// keeps chip parameters in memory behind the shared board text control.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/boards/BoardParameter.h"
#include "kvapi/kvstream/boards/BoardParameterControl.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"

// The fake stands in for a real channel: calls on the channel interface are turned into text
// events in a log, and statistics, sync and failures come from public fields that a test sets.
// Starting a video capture also starts the base class's constant bandwidth work, whose results
// come back through setBandwidths(). Chip values live in a map that the shared text control
// reaches through the BoardChipAccess methods. One mutex guards the log, the last block, the
// quantisers and the chip values in the methods that serve requests, so tests can watch while
// another thread is calling.
class FakeChannel : public KorvaneChannel, public BoardChipAccess {
 public:
  explicit FakeChannel(int32_t number = 1, int32_t kind = kBoardKindSecondGeneration, uint32_t* traceMask = nullptr,
                       const std::string& name = "")
      : KorvaneChannel(traceMask, name), number(number), kind(kind) {}
  // The base class gets its stop while the members and overrides of this class still exist. The
  // qualified name bypasses the override below, so no event is logged.
  ~FakeChannel() override { KorvaneChannel::stopVideoCapture(0); }

  // Adds the chip "MAS3587" with range parameters {name, min, max, value}.
  struct RangeSpec {
    const char* name;
    int32_t min, max, value;
  };
  void addMas(const std::vector<RangeSpec>& specs) {
    // The chip must be added first, since its index is taken from the new size: the first chip
    // gets 0. No lock is taken here, so this belongs to the setup before other threads use the
    // channel.
    chips.push_back("MAS3587");
    auto* set = new BoardParameterSet(this, "Korvane2", static_cast<int32_t>(chips.size() - 1), "MAS3587");
    for (const RangeSpec& s : specs) {
      set->add(new RangeBoardParameter(set, s.name, "", s.min, s.max, s.value));
      chipValues[chips.size() - 1][s.name] = s.value;
    }
    parameterSets["MAS3587"] = set;
  }
  void setVersions(const std::string& a, const std::string& b, const std::string& c) {
    versions[0] = a;
    versions[1] = b;
    versions[2] = c;
  }

  // Requests seen, in order, as text.
  std::vector<std::string> events() {
    std::lock_guard hold(lock);
    return log;
  }
  void clearEvents() {
    std::lock_guard hold(lock);
    log.clear();
  }
  size_t countOf(const std::string& prefix) {
    std::lock_guard hold(lock);
    size_t n = 0;
    // Only a match at position 0 counts, so "setSource" finds "setSource(2)", while a plain "set"
    // would also find chip writes and "setBandwidths".
    for (const std::string& e : log) n += e.rfind(prefix, 0) == 0;
    return n;
  }
  // Waits (bounded) until `prefix` has been seen `count` times.
  bool waitFor(const std::string& prefix, size_t count, int boundMs = 10000) {
    // Events logged before the call count too. With the default bound there are 10000 / 5 = 2000
    // tries, and the lock is free during the sleeps so that events can still come in.
    for (int waited = 0; waited < boundMs; waited += 5) {
      if (countOf(prefix) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The last quantiser pairs written.
  std::vector<int32_t> lastQuantisers() {
    std::lock_guard hold(lock);
    return quantisers;
  }
  std::vector<int32_t> lastInverses() {
    std::lock_guard hold(lock);
    return inverses;
  }
  js_block lastBlock() {
    std::lock_guard hold(lock);
    return block;
  }

  // KorvaneChannel
  void setVideoFormat(uint32_t a, uint32_t b) override {
    first = a;
    second = b;
    // The event shows just the first of the two words.
    record("setVideoFormat(" + std::to_string(a) + ")");
  }
  void getVideoFormat(uint32_t* a, uint32_t* b) override {
    *a = first;
    *b = second;
  }
  using KorvaneChannel::getVideoFormat;
  using KorvaneChannel::setVideoFormat;
  // A fake made as Stellane reports itself as Halyard, while the field keeps the value it was
  // built with.
  int32_t getBoardKind() override { return kind == kBoardKindStellane ? kBoardKindHalyard : kind; }
  int32_t getChannel() override { return number; }
  void setSource(int32_t input) override {
    source = input;
    record("setSource(" + std::to_string(input) + ")");
  }
  int32_t getSource() override { return source; }
  void setVideoMode(int32_t) override {}
  int32_t getVideoMode() override { return 0; }
  void setVideoFlag(bool) override {}
  bool getVideoFlag() override { return false; }
  void setVideoThreshold(int32_t) override {}
  void setAudioSource(int32_t) override {}
  int32_t getAudioSource() override { return 0; }
  void startVideoCapture(js_block video, int32_t tl, int32_t rl, int32_t fd) override {
    // The failure comes before anything is stored or logged, so a refused start leaves no event.
    // Errors are thrown as pointers, so a handler has to catch JSysError*.
    if (failCapture) throw new JSysError(31, "DeviceIoControl(IOCTL_START_CAPTURE)", __FILE__, __LINE__);
    {
      // The inner scope gives the lock back before record() takes it, as the mutex cannot be
      // locked twice by one thread.
      std::lock_guard hold(lock);
      block = video;
    }
    record("startVideoCapture(" + std::to_string(tl) + "," + std::to_string(rl) + "," + std::to_string(fd) + ")");
    // This comes after the event, so events caused by the bandwidth work follow the start in the
    // log.
    startConstantBandwidth(tl, rl, fd);
  }
  void startAudioCapture(js_block, uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void startAVCapture(js_block, js_block, uint16_t, uint16_t, uint32_t, uint32_t, int32_t, int32_t, int32_t) override {}
  void stopVideoCapture(int32_t argument) override {
    record("stopVideoCapture(" + std::to_string(argument) + ")");
    KorvaneChannel::stopVideoCapture(argument);
  }
  void stopAudioCapture(int32_t) override {}
  void stopAVCapture(int32_t) override {}
  void startVideoReplay(js_block v, int32_t reader, int32_t tl, int32_t rl, int32_t fd) override {
    replay("startVideoReplay", v, reader, tl, rl, fd);
  }
  void changeVideoReplay(js_block v, int32_t reader, int32_t tl, int32_t rl, int32_t fd) override {
    replay("changeVideoReplay", v, reader, tl, rl, fd);
  }
  void startAudioReplay(js_block a, int32_t reader, const WAVEFORMATEX* f) override {
    // The sample rate takes the place of the temporal level in the event, as in
    // "startAudioReplay(2,44100,0,0)". The format is read without a check and must not be null.
    replay("startAudioReplay", a, reader, static_cast<int32_t>(f->nSamplesPerSec), 0, 0);
  }
  void changeAudioReplay(js_block a, int32_t reader, const WAVEFORMATEX* f) override {
    replay("changeAudioReplay", a, reader, static_cast<int32_t>(f->nSamplesPerSec), 0, 0);
  }
  void startAVReplay(js_block a, int32_t ar, js_block v, int32_t vr, const WAVEFORMATEX*, int32_t tl, int32_t,
                     int32_t) override {
    // Each medium is shown as two digits, whether its block has an address and whether its reader
    // is not negative. Audio alone at level 2, with video reader -1, gives
    // "startAVReplay(11,00,2)".
    record("startAVReplay(" + std::to_string(a.word[1] != 0) + std::to_string(ar >= 0) + "," +
           std::to_string(v.word[1] != 0) + std::to_string(vr >= 0) + "," + std::to_string(tl) + ")");
  }
  void changeAVReplay(js_block a, int32_t ar, js_block v, int32_t vr, const WAVEFORMATEX*, int32_t tl, int32_t,
                      int32_t) override {
    record("changeAVReplay(" + std::to_string(a.word[1] != 0) + std::to_string(ar >= 0) + "," +
           std::to_string(v.word[1] != 0) + std::to_string(vr >= 0) + "," + std::to_string(tl) + ")");
  }
  void stopVideoReplay() override { record("stopVideoReplay"); }
  void stopAudioReplay() override { record("stopAudioReplay"); }
  void stopAVReplay() override { record("stopAVReplay"); }
  int32_t getMaxTemporalLevel() override { return kind == kBoardKindFirstGeneration ? 1 : 5; }
  int32_t getBandwidth() override { return 0; }
  int32_t setBandwidths(const int32_t* q, const int32_t* inv) override {
    std::lock_guard hold(lock);
    quantisers.assign(q, q + kBands);
    inverses.assign(inv, inv + kBands);
    // Bands switched off by the mask are kept as 0 in both lists, so lastQuantisers() shows the
    // values after masking.
    for (int32_t i = 0; i < kBands; ++i)
      if (bandMask[i] == 0) quantisers[i] = inverses[i] = 0;
    // The lock is already held here, so the event is added directly and not through record().
    log.push_back("setBandwidths");
    return 0;
  }
  bool hasSync() override { return sync.load(); }
  int32_t getStatsPeriod() override { return statsPeriod; }
  int64_t getStatistics(int32_t* last, int32_t* sizes, int32_t* counters, int32_t* values) override {
    if (failStatistics) throw new JSysError(31, "DeviceIoControl(IOCTL_GET_STATS)", __FILE__, __LINE__);
    if (last != nullptr) *last = frameSize;
    if (sizes != nullptr)
      for (int i = 0; i < kStatisticsSizes; ++i) sizes[i] = frameSize;
    if (counters != nullptr)
      for (int i = 0; i < kStatisticsCounters; ++i) counters[i] = 0;
    if (values != nullptr)
      for (int i = 0; i < kStatisticsValues; ++i) values[i] = statisticsValues[i].load();
    record("getStatistics");
    // fetch_add() returns the old count, so the step is added once more to return the new one:
    // from 0 with a step of 2, two reads give 2 and 4. With a step of 0 the count stands still.
    return frames.fetch_add(frameStep.load()) + frameStep.load();
  }
  void createOsd(int32_t, int32_t, int32_t, int32_t) override {}
  void deleteOsd() override {}
  void setOsd() override {}
  int32_t control(const char* command, char* reply, int32_t replyLength) override {
    // The object is passed twice, once as the channel and once as the access to its chips.
    return boardTextControl(*this, "Korvane2", this, command, reply, replyLength);
  }

  // BoardChipAccess
  const std::vector<std::string>& chipNames() override { return chips; }
  bool readChipParameter(int32_t chip, const std::string& name, int32_t* value) override {
    std::lock_guard hold(lock);
    const auto it = chipValues[chip].find(name);
    if (it == chipValues[chip].end()) return false;
    *value = it->second;
    return true;
  }
  bool writeChipParameter(int32_t chip, const std::string& name, int32_t value) override {
    std::lock_guard hold(lock);
    // The write is logged before it is checked, so refused writes and unknown names appear among
    // the events as well.
    log.push_back("set " + chips[chip] + "." + name + "=" + std::to_string(value));
    const auto it = chipValues[chip].find(name);
    if (it == chipValues[chip].end() || refuseWrites) return false;
    it->second = value;
    return true;
  }
  bool listChipParameters(int32_t chip, std::vector<std::string>* names) override {
    std::lock_guard hold(lock);
    // The map yields names in sorted order, not in the order in which addMas() received them.
    for (const auto& entry : chipValues[chip]) names->push_back(entry.first);
    return true;
  }

  int32_t number;
  int32_t kind;
  uint32_t first = 0x1206, second = 0x1206;
  int32_t source = 0;
  int32_t statsPeriod = 50;
  // The atomic fields may be changed by a test while another thread is reading them.
  std::atomic<bool> sync{true};
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> frameStep{0};  // added to the frame count at each statistics read
  std::atomic<int32_t> statisticsValues[kStatisticsValues] = {};
  std::atomic<int32_t> frameSize{1000};
  bool failCapture = false;
  std::atomic<bool> failStatistics{false};
  bool refuseWrites = false;
  bool failReplay = false;
  std::vector<std::string> chips;
  std::map<int32_t, std::map<std::string, int32_t>> chipValues;

 private:
  void record(const std::string& event) {
    std::lock_guard hold(lock);
    log.push_back(event);
  }
  void replay(const char* what, js_block b, int32_t reader, int32_t a, int32_t c, int32_t d) {
    // As with a failed capture, neither the block nor an event is recorded when the replay is
    // refused.
    if (failReplay) throw new JSysError(31, "DeviceIoControl(IOCTL_START_REPLAY)", __FILE__, __LINE__);
    {
      std::lock_guard hold(lock);
      block = b;
    }
    record(std::string(what) + "(" + std::to_string(reader) + "," + std::to_string(a) + "," + std::to_string(c) + "," +
           std::to_string(d) + ")");
  }

  // It is not recursive: code that holds it must not call record(), countOf() or the other methods
  // that lock it.
  std::mutex lock;
  std::vector<std::string> log;
  std::vector<int32_t> quantisers, inverses;
  js_block block{};
};
