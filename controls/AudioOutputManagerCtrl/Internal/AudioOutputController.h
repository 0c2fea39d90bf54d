// AudioOutputController.h - the RPC client of one audio output equipment.
//
// Points the equipment at a network stream, one of its boards' inputs or files. The requests
// are queued (at most kQueueLimit waiting) and a worker thread sends them one after the other
// with the controller's time-out, so that the poster never waits for the equipment; a request
// whose call fails is logged and dropped. getStat is synchronous. flush waits until every
// request queued before it has been handled. Destruction drops the requests still waiting.
//
// Thread safety: requests may be posted and getStat called from any thread; the worker and the
// callers share the one connection, whose calls the controller's lock serialises. Posting reads
// the recorded link state without that lock, so it never waits for a call in progress. The name is
// guarded by its own lock, so that link-event threads may read it while a call runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputCtrlInterface.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"

class AudioOutputController : public JRPCController, public AudioOutputCtrlInterface {
 public:
  static constexpr int32_t kQueueLimit = 1000;
  static constexpr int32_t kPostRetryMs = 100;

  // Request kinds, in the order of the handler table.
  enum Kind : int32_t { kNetSource = 0, kHardSource, kFileSource, kParams, kResetSource, kFlush, kKindCount };

  // The arguments go to JRPCController unchanged (`owner` not owned, may be null); the request
  // worker starts here. Nothing connects before `connect`.
  AudioOutputController(JRPCNotifyWithContext* owner, int32_t port, const char* host, int32_t timeOut, bool blocking);
  ~AudioOutputController() override;

  void setName(const std::string& name) override;
  std::string getName() override;
  int32_t setParams(const char* parameters) override;
  int32_t setHardSource(int32_t cardNumber, const char* connector) override;
  int32_t setNetSource(const char* proto, const char* host, int32_t port) override;
  int32_t setFileSource(const char* fileSource) override;
  int32_t resetSource() override;
  // "getStat" on the caller's thread: 0 with a new text (freed with delete[]); -1 without a
  // connected client or when the call failed, `out` untouched.
  int32_t getStat(char*& out);
  // Returns once every request queued before has been handled; at once without a worker.
  void flush();

 private:
  struct Request {
    int32_t kind;
    std::vector<JVariant> variants;
    std::shared_ptr<JFlag> done;  // the marker's completion, set by the worker
  };

  class RequestQueue : public JThreadedQueue<Request> {
   public:
    explicit RequestQueue(AudioOutputController& controller) : controller(controller) {}
    ~RequestQueue() override { stop(false); }

   private:
    void process(const Request& request, const JTime& time) override;
    AudioOutputController& controller;
  };

  using Handler = void (AudioOutputController::*)(const Request& request);
  static const Handler handlers[kKindCount];

  // Queues a request when the link is up: 0, else -1.
  int32_t queue(int32_t kind, std::vector<JVariant> variants);
  // Posts, retrying every kPostRetryMs while the queue is full.
  void post(const Request& request);
  // The worker's handlers.
  void sendNetSource(const Request& request);
  void sendHardSource(const Request& request);
  void sendFileSource(const Request& request);
  void sendParams(const Request& request);
  void sendResetSource(const Request& request);
  void markDone(const Request& request);
  // Sends `function` with the request's variants as a chain; the answer is not read.
  void send(const char* function, const Request& request);

  std::mutex nameLock;
  std::string name = "Base Controller";
  RequestQueue requests;
  bool workerRunning = false;
  std::atomic<bool> stopping{false};  // set by the destructor: the worker sends nothing more
};
