// js_buffer_bench.cpp - the chunk buffer against a plain broadcast ring, 8-byte frames.
//
// Cases (the peer runs right after the buffer with the same readers and slot count):
//   Publish/<impl>/<readers>     one writer publishes frames as fast as it can; every reader takes
//                                each frame it can get and copies it out. Frames/s published and
//                                `lost`, the share of frames the readers never saw.
//   SeenByAll/<impl>/<readers>   one publication, until every reader has taken it and acknowledged
//                                it; x_round_trip = its time / one core-to-core round trip.
// <impl> is 0 for the chunk buffer, 1 for the ring. The ring's slots carry a sequence number; the
// writer marks a slot, stores the frame and then its sequence; a reader copies the frame and
// keeps it when the sequence is the one it expected before and after the copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/kvapi/kvutils/jstreambuffer/ThreadHandOff.h"
#include "kvapi/kvutils/jstreambuffer/js_buffer.h"
#include "kvapi/kvutils/jstreambuffer/js_publish.h"
#include "kvapi/kvutils/jstreambuffer/js_read.h"

namespace {

constexpr int32_t kQueue = 5;  // a stream's usual chunk count
constexpr size_t kFrameBytes = 8;

double roundTripNs() {
  static const double measured = medianRoundTripNs();
  return measured;
}

// The chunk buffer with heap chunks, one chunk per reader as streams add them.
class ChunkBuffer {
 public:
  explicit ChunkBuffer(int readers) {
    js_block header{};
    header.word[1] = reinterpret_cast<uintptr_t>(b);
    js_create1(b, header, kQueue, allocate, nullptr, release, nullptr);
    for (int i = 0; i < readers; ++i) readerIndex.push_back(js_addreader1(b));
  }
  ~ChunkBuffer() {
    for (const int32_t reader : readerIndex) js_removereader1(b, reader, -1);
    js_destroy(b);
    std::free(b);
  }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;

  int32_t slotCount() const { return b->slotCount.load(std::memory_order_relaxed); }

  // Returns the sequence published.
  int32_t publish(uint64_t frame) {
    const int32_t slot = js_getoldest(b, limit);
    std::memcpy(b->slots[slot].block.address(), &frame, kFrameBytes);
    limit = js_publish(b, slot);
    return limit - 1;
  }

  class Reader {
   public:
    Reader(ChunkBuffer& buffer, int index) : b(buffer.b), reader(buffer.readerIndex[index]) {}
    ~Reader() {
      if (position >= 0) js_unlock(b, position, 1u << reader);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The sequence of the frame taken and copied out, or -1 when there is nothing new.
    int32_t take() {
      const int32_t slot = js_next(b, position, reader);
      if (slot < 0 || slot == position) return -1;
      position = slot;
      uint64_t frame;
      std::memcpy(&frame, b->slots[slot].block.address(), kFrameBytes);
      benchmark::DoNotOptimize(frame);
      return b->slots[slot].sequence.load(std::memory_order_relaxed);
    }

   private:
    js_buffer* b;
    int32_t reader;
    int32_t position = -1;
  };

 private:
  static js_block allocate(void*) {
    js_block block{};
    block.word[1] = reinterpret_cast<uintptr_t>(std::aligned_alloc(64, 64));
    return block;
  }
  static void release(js_block block, void*) { std::free(block.address()); }

  js_buffer* const b = static_cast<js_buffer*>(std::aligned_alloc(64, (sizeof(js_buffer) + 63) / 64 * 64));
  std::vector<int32_t> readerIndex;
  int32_t limit = 1;
};

// The peer: sequence-numbered slots in a ring; readers copy and re-check the sequence.
class BroadcastRing {
 public:
  explicit BroadcastRing(int32_t slotCount) : slots(static_cast<size_t>(slotCount)) {}

  int32_t publish(uint64_t frame) {
    const int32_t sequence = next++;
    Slot& s = slots[static_cast<size_t>(sequence) % slots.size()];
    s.sequence.store(kWriting, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    s.frame.store(frame, std::memory_order_relaxed);
    s.sequence.store(sequence, std::memory_order_release);
    return sequence;
  }

  class Reader {
   public:
    Reader(BroadcastRing& ring, int) : ring(ring) {}
    int32_t take() {
      const std::vector<Slot>& slots = ring.slots;
      for (;;) {
        const Slot& s = slots[static_cast<size_t>(expected) % slots.size()];
        const int32_t seen = s.sequence.load(std::memory_order_acquire);
        if (seen < expected) return -1;  // not yet published, or being written
        if (seen == expected) {
          const uint64_t frame = s.frame.load(std::memory_order_relaxed);
          std::atomic_thread_fence(std::memory_order_acquire);
          if (s.sequence.load(std::memory_order_relaxed) == expected) {
            benchmark::DoNotOptimize(frame);
            return expected++;
          }
        }
        // Overtaken: continue with the oldest frame the ring still holds.
        expected = std::max(expected + 1, seen - static_cast<int32_t>(slots.size()) + 1);
      }
    }

   private:
    BroadcastRing& ring;
    int32_t expected = 0;
  };

 private:
  static constexpr int32_t kWriting = -1;
  struct alignas(64) Slot {
    std::atomic<int32_t> sequence{kWriting};
    std::atomic<uint64_t> frame{0};
  };
  std::vector<Slot> slots;
  int32_t next = 0;
};

// The chunk buffer of `readers` readers and a ring of the same slot count.
struct Pair {
  explicit Pair(int readers) : buffer(readers), ring(buffer.slotCount()) {}
  ChunkBuffer buffer;
  BroadcastRing ring;
};

template <class Impl>
std::vector<std::unique_ptr<ReaderThread<typename Impl::Reader>>> startReaders(Impl& impl, int count) {
  std::vector<std::unique_ptr<ReaderThread<typename Impl::Reader>>> readers;
  for (int i = 0; i < count; ++i) readers.push_back(std::make_unique<ReaderThread<typename Impl::Reader>>(impl, i));
  return readers;
}

template <class Impl>
void publishFlatOut(benchmark::State& state, Impl& impl, int readerCount) {
  auto readers = startReaders(impl, readerCount);
  uint64_t frame = 0;
  for (auto _ : state) impl.publish(++frame);
  int64_t reads = 0;
  for (const auto& reader : readers) reads += reader->framesRead();
  readers.clear();
  const int64_t published = state.iterations();
  state.SetItemsProcessed(published);
  state.counters["lost"] = 1.0 - static_cast<double>(reads) / static_cast<double>(published * readerCount);
}

template <class Impl>
void seenByAll(benchmark::State& state, Impl& impl, int readerCount) {
  auto readers = startReaders(impl, readerCount);
  uint64_t frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    awaitAcknowledged(readers, impl.publish(++frame));
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  readers.clear();
  state.counters["x_round_trip"] = elapsed.count() / static_cast<double>(state.iterations()) / roundTripNs();
}

template <template <class> class Case>
void run(benchmark::State& state) {
  const int readers = static_cast<int>(state.range(1));
  Pair pair(readers);
  if (state.range(0) == 0)
    Case<ChunkBuffer>{}(state, pair.buffer, readers);
  else
    Case<BroadcastRing>{}(state, pair.ring, readers);
}

template <class Impl>
struct PublishCase {
  void operator()(benchmark::State& state, Impl& impl, int readers) { publishFlatOut(state, impl, readers); }
};
template <class Impl>
struct SeenByAllCase {
  void operator()(benchmark::State& state, Impl& impl, int readers) { seenByAll(state, impl, readers); }
};

void BM_Publish(benchmark::State& state) { run<PublishCase>(state); }
void BM_SeenByAll(benchmark::State& state) { run<SeenByAllCase>(state); }

BENCHMARK(BM_Publish)->ArgsProduct({{0, 1}, {1, 8}})->UseRealTime();
BENCHMARK(BM_SeenByAll)->ArgsProduct({{0, 1}, {1, 8}})->UseRealTime();

}  // namespace
