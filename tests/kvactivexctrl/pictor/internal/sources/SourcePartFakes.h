// SourcePartFakes.h - source parts for the source model tests: they record what is done to them
// and answer connect and the link watch as a test scripts them.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvapi/kvutils/jthread/JFlag.h"

namespace sourcetest {

// What was done to the parts of a test, in order.
class PartLog {
 public:
  void add(const std::string& event) {
    std::lock_guard<std::mutex> hold(mutex);
    events.push_back(event);
  }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> hold(mutex);
    return events;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> events;
};

// The scripted behaviour shared by the fakes.
struct Script {
  std::atomic<int> connectResult{0};
  JFlag connectGate{true, true};  // connect waits for it (open by default)
  JFlag linkLost{true, false};    // waitLinkLoss waits for it
};

template <typename Base>
class FakePart : public Base {
 public:
  FakePart(const char* url, int32_t category, const std::string& tag, PartLog* log, Script* script)
      : Base(url), tag(tag), log(log), script(script) {
    this->category = category;
    this->protocol = category == KV_SC_NETWORK ? KV_SP_UDP : 0;
  }
  ~FakePart() override {
    this->endAsync();
    log->add("delete " + tag);
  }
  int connect() override {
    script->connectGate.wait();
    const int result = script->connectResult;
    if (result == 0) this->connected = true;
    return result;
  }
  int disconnect() override {
    log->add("disconnect " + tag);
    if (!this->connected) return 12;
    this->connected = false;
    return 0;
  }
  void cancelConnect() override {
    log->add("cancel " + tag);
    this->endAsync();
  }
  void waitLinkLoss() override { script->linkLost.wait(); }
  void markConnected(bool on) { this->connected = on; }

  std::string tag;
  PartLog* log;
  Script* script;
};

class FakeAudio : public FakePart<CASource> {
 public:
  FakeAudio(const char* url, int32_t category, PartLog* log, Script* script)
      : FakePart<CASource>(url, category, "audio", log, script) {
    audio.sampleRate = 8000;
  }
};

class FakeVideo : public FakePart<CVSource> {
 public:
  FakeVideo(const char* url, int32_t category, PartLog* log, Script* script)
      : FakePart<CVSource>(url, category, "video", log, script) {
    video.width = 720;
    video.height = 576;
  }
  char* makeStreamName() override { return nullptr; }
  int getTemporalLevel() override { return 0; }
  int getFPS() override { return 2500; }
  int getFramesLost() override { return 0; }
};

// One object serving as both parts, as a file part does; `audioRate` / `width` 0 mean no such stream.
class FakeFile : public CASource, public CVSource {
 public:
  FakeFile(const char* url, int32_t audioRate, int32_t width, PartLog* log) : CASource(url), CVSource(url), log(log) {
    category = KV_SC_FILE;
    audio.sampleRate = audioRate;
    video.width = width;
  }
  ~FakeFile() override { log->add("delete file"); }
  int connect() override { return 0; }
  int disconnect() override {
    log->add("disconnect file");
    return 12;
  }
  char* makeStreamName() override { return nullptr; }
  int getTemporalLevel() override { return 0; }
  int getFPS() override { return -1; }
  int getFramesLost() override { return 0; }

  PartLog* log;
};

}  // namespace sourcetest
