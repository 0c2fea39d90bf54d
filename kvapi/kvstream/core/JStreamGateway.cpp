// JStreamGateway.cpp - the conversion pump.
#include "kvapi/kvstream/core/JStreamGateway.h"

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/win32.h"

namespace {

// Moves frames from a source stream into a sink through convert, on a pump thread that holds the
// lock for a whole pass, the wait for input included. A setter therefore raises changing before it
// asks for the lock; the pump sees the flag, ends its pass and unlocks. outputDone and output
// outlive a pass, so one chunk can be filled from several input frames.
constexpr DWORD kNoChunkRetryMs = 10;

// Calls the pump without a virtual dispatch, which would race with the subclass's constructor.
void runPump(void* gateway) { static_cast<JStreamGateway*>(gateway)->JStreamGateway::run(); }

// Raises the changing flag for the scope of a setter.
class ChangingScope {
 public:
  explicit ChangingScope(std::atomic<bool>& flag) : flag(flag) { flag.store(true, std::memory_order_release); }
  ~ChangingScope() { flag.store(false, std::memory_order_release); }
  ChangingScope(const ChangingScope&) = delete;
  ChangingScope& operator=(const ChangingScope&) = delete;

 private:
  std::atomic<bool>& flag;
};

}  // namespace

// The member initialisers have run before this body, so the new thread finds null streams and
// waits on wake.
JStreamGateway::JStreamGateway(int priority) { create(runPump, this, priority, 0); }

JStreamGateway::JStreamGateway(JStream* source, JStream* sink, int priority) : JStreamGateway(priority) {
  setSourceAndSink(source, sink);
}

JStreamGateway::~JStreamGateway() { stopPump(); }

void JStreamGateway::stopPump() {
  if (stopped) return;
  stopped = true;
  // stop goes up before changing and wake, so a pump roused by either finds it set at the loop
  // condition.
  stop.store(true, std::memory_order_release);
  changing.store(true, std::memory_order_release);
  wake.set();
  join();
  if (sink != nullptr && !outputDone) sink->releaseWriteBuffer();
  reader.connect(nullptr, nullptr);
}

void JStreamGateway::run() {
  while (!stop.load(std::memory_order_acquire)) {
    lock.lock();
    if (source == nullptr || sink == nullptr) {
      inputDone = outputDone = true;
      // Unlocked before the wait, or no setter could get in to supply the missing stream.
      lock.unlock();
      wake.wait();
      continue;
    }
    if (uint8_t* input = reader.waitFrame(&changing, nullptr, 0, 0)) pumpFrame(input);
    reader.releaseFrame();
    lock.unlock();
    Sleep(0);
  }
}

void JStreamGateway::pumpFrame(uint8_t* input) {
  for (;;) {
    if (outputDone) output = sink->tryGetWriteBuffer();
    if (output == nullptr) {
      Sleep(kNoChunkRetryMs);
      if (changing.load(std::memory_order_acquire)) return;
      continue;
    }
    try {
      // One frame may fill several chunks: with inputDone false and outputDone true the chunk is
      // published and the loop takes a new one for the same frame. With the two reversed the pass
      // ends and the next frame goes on filling this chunk.
      convert(input, output, &inputDone, &outputDone);
      if (outputDone) sink->publish(1, 0);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      sink->releaseWriteBuffer();
      outputDone = true;
      inputDone = true;  // the frame that failed is dropped rather than converted again
    }
    if (inputDone || changing.load(std::memory_order_acquire)) return;
  }
}

void JStreamGateway::assignSource(JStream* stream) {
  source = stream;
  reader.connect(stream, nullptr);
}

void JStreamGateway::assignSink(JStream* stream) {
  if (sink != nullptr) sink->releaseWriteBuffer();
  sink = stream;
  outputDone = true;  // the chunk the pump was filling belonged to the old sink
}

void JStreamGateway::setSource(JStream* stream) {
  ChangingScope scope(changing);
  JAutoLock hold(lock);
  assignSource(stream);
  if (source != nullptr && sink != nullptr) wake.set();
}

void JStreamGateway::setSink(JStream* stream) {
  ChangingScope scope(changing);
  JAutoLock hold(lock);
  assignSink(stream);
  if (source != nullptr && sink != nullptr) wake.set();
}

void JStreamGateway::setSourceAndSink(JStream* newSource, JStream* newSink) {
  ChangingScope scope(changing);
  JAutoLock hold(lock);
  assignSource(newSource);
  assignSink(newSink);
  if (source != nullptr && sink != nullptr) wake.set();
}
