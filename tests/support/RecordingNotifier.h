// RecordingNotifier.h - a LinkNotifier that records what a shared source tells it, for the
// tests of the shared sources and the services above them, with bounded waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/base/JError.h"

class RecordingNotifier : public LinkNotifier {
 public:
  struct Event {
    bool up;
    JStream* stream;     // linkUp
    std::string reason;  // linkDown: the reason's text, "" for none
    uint32_t context;
  };

  explicit RecordingNotifier(bool stayRegistered = true) : stayRegistered(stayRegistered) {}
  virtual ~RecordingNotifier() = default;

  bool linkDown(JError* error, uint32_t* context) override {
    char text[1024] = "";
    if (error != nullptr) error->describe(text, sizeof text);
    record({false, nullptr, text, *context});
    return stayRegistered;
  }
  void linkUp(JStream* stream, uint32_t* context) override { record({true, stream, "", *context}); }

  std::vector<Event> events() {
    std::lock_guard<std::mutex> guard(mutex);
    return recorded;
  }
  // Waits up to `boundMs` until `count` events were recorded; whether they were.
  bool waitForEvents(size_t count, int boundMs = 5000) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, std::chrono::milliseconds(boundMs), [&] { return recorded.size() >= count; });
  }
  // "up" or "down:<reason>" per event, in order.
  std::vector<std::string> summary() {
    std::vector<std::string> out;
    for (const Event& e : events()) out.push_back(e.up ? "up" : "down:" + e.reason);
    return out;
  }

 private:
  void record(Event event) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      recorded.push_back(std::move(event));
    }
    changed.notify_all();
  }

  bool stayRegistered;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Event> recorded;
};

// Whether `condition` holds within `boundMs`, polled every 10 ms.
template <class Condition>
bool within(int boundMs, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
