// NetCam_bench.cpp - the video receiver's reassembly throughput on loopback.
//
// Frame by frame (30 KB frames in 1472-byte datagrams, 21 per frame):
//   PlainReceive      the same datagrams read by a plain loop on a thread of its own, one recv per
//                     datagram into one buffer, a frame counted when its last fragment arrives: the
//                     baseline (the platform layer offers no batched receive).
//   NetCamReassembly  the datagrams sent to a NetCam, until a reader sees the frame published.
// Each iteration sends one frame and waits (spinning, then yielding) until the receiving side has
// it, so the sender never overruns the socket buffer; both cases pay the same sends. Frames/s and
// frame-data bytes/s, and for NetCamReassembly x_plain = its time per frame over PlainReceive's,
// measured the same way on first use.
//
// Streaming (kStreamFrames frames of 30 KB in 1400-byte datagrams, 23 per frame, sent by a thread
// of its own over a connected socket, one send per datagram, never waiting for the receiver: as
// fast as it can, or paced at KV_STREAM_RATE datagrams per second when that is set; one iteration
// is one stream, timed from the first send to the last datagram or frame received):
//   PlainStreaming    the plain receive loop.
//   NetCamStreaming   a NetCam.
// Arg: the receive buffer asked for, the stream client's (256 KB) and 4 MB, which rides out the
// scheduling pauses of a loaded machine.
// Counters: datagrams_per_s received, lost_frames (frames of the stream that never arrived whole),
// sent_per_s (the sender's own pace).
// bench/run_udp_reassembly.sh runs NetCamStreaming next to the same stream sent by iperf3.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvstream/network/NetCam.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "tests/peers/NetFrames.h"

namespace {

constexpr uint32_t kDataLength = 30 * 1024;
constexpr uint32_t kMtu = 1472;
constexpr auto kWaitBound = std::chrono::seconds(1);

JInetAddr loopback(uint16_t port) {
  JInetAddr address;
  address.setDotted("127.0.0.1", port);
  return address;
}

// The datagrams of one test frame; send() renumbers them.
class FrameSender {
 public:
  explicit FrameSender(uint16_t port)
      : socket(nullptr, "bench-sender"),
        target(loopback(port)),
        datagrams(netframes::fragment(1, netframes::videoHeader(1, 0), netframes::frameData(1, kDataLength), kMtu)) {}

  void send(uint32_t sequence) {
    for (auto& datagram : datagrams) {
      std::memcpy(datagram.data(), &sequence, 4);
      socket.sendTo(datagram.data(), static_cast<int32_t>(datagram.size()), 0, target);
    }
  }
  void stop() {
    const netframes::Datagram end = netframes::packet(0xFFFFFFFFu, 0, 1);
    socket.sendTo(end.data(), static_cast<int32_t>(end.size()), 0, target);
  }

 private:
  JUDPSocket socket;
  JInetAddr target;
  std::vector<netframes::Datagram> datagrams;
};

// Spins, then yields, until `done` holds; false after the bound.
template <class Done>
bool waitFor(Done done) {
  const auto end = std::chrono::steady_clock::now() + kWaitBound;
  for (int spins = 0; !done(); ++spins) {
    if (spins > 1000) std::this_thread::yield();
    if (std::chrono::steady_clock::now() > end) return false;
  }
  return true;
}

// The plain receive loop and its sender.
class PlainLink {
 public:
  PlainLink() : receiver(nullptr, "bench-plain") {
    receiver.JSocket::bind(loopback(0));
    receiver.setReceiveBufferSize(0x40000);
    sender = std::make_unique<FrameSender>(receiver.getLocalPort());
    thread = std::thread([this] { receive(); });
  }
  ~PlainLink() {
    sender->stop();
    thread.join();
  }
  // Sends frame `sequence` and waits until its last fragment has been read.
  bool frame(uint32_t sequence) {
    sender->send(sequence);
    return waitFor([&] { return completed.load(std::memory_order_acquire) >= sequence; });
  }

 private:
  void receive() {
    std::vector<char> buffer(65536);
    for (;;) {
      const int size = recv(receiver.getHandle(), buffer.data(), static_cast<int>(buffer.size()), 0);
      if (size < 12) continue;
      NetPacketHeader header;
      std::memcpy(&header, buffer.data(), sizeof header);
      if (header.sequence == 0xFFFFFFFFu) return;
      if (header.fragment + 1 == header.fragmentCount) completed.store(header.sequence, std::memory_order_release);
    }
  }

  JUDPSocket receiver;
  std::unique_ptr<FrameSender> sender;
  std::atomic<uint32_t> completed{0};
  std::thread thread;
};

// A NetCam on loopback with one reader.
class NetCamLink {
 public:
  NetCamLink() {
    auto* socket = new JUDPSocket(nullptr, "bench-netcam");
    socket->JSocket::bind(loopback(0));
    socket->setReceiveBufferSize(0x40000);
    sender = std::make_unique<FrameSender>(socket->getLocalPort());
    cam = std::make_unique<NetCam>(socket, nullptr, 0, nullptr, false, nullptr, "bench-netcam");
    reader.connect(cam.get(), nullptr);
  }
  ~NetCamLink() {
    reader.connect(nullptr, nullptr);
    cam.reset();
  }
  // Sends frame `sequence` and waits until the reader gets it.
  bool frame(uint32_t sequence) {
    sender->send(sequence);
    return waitFor([&] {
      int32_t slot = -1;
      reader.lockFrame();
      const bool got = reader.getFrameAt(&slot, 0, 0) != nullptr;
      reader.releaseFrame();
      return got;
    });
  }

 private:
  std::unique_ptr<FrameSender> sender;
  std::unique_ptr<NetCam> cam;
  StreamClient reader;
};

constexpr uint32_t kStreamMtu = 1400;
constexpr uint32_t kStreamFrames = 8000;
constexpr int32_t kClientReceiveBuffer = 0x40000;  // as the stream client sets it
constexpr int32_t kLargeReceiveBuffer = 0x400000;
constexpr auto kQuietBound = std::chrono::milliseconds(300);

using Clock = std::chrono::steady_clock;

// The datagrams of kStreamFrames frames, each numbered in its packet headers and its frame header,
// sent back to back to one port from a thread of its own.
class StreamSender {
 public:
  explicit StreamSender(uint16_t port)
      : socket(nullptr, "bench-stream"),
        datagrams(
            netframes::fragment(1, netframes::videoHeader(1, 0), netframes::frameData(1, kDataLength), kStreamMtu)) {
    socket.connect(loopback(port));
  }
  ~StreamSender() {
    if (thread.joinable()) thread.join();
  }
  uint32_t datagramsPerFrame() const { return static_cast<uint32_t>(datagrams.size()); }
  // The datagrams per second the sender reached. REQUIRES: the stream has been sent (join).
  double sentPerSecond() {
    if (thread.joinable()) thread.join();
    return static_cast<double>(kStreamFrames) * datagramsPerFrame() / sendSeconds;
  }

  void start() {
    const char* rate = std::getenv("KV_STREAM_RATE");
    const double perSecond = rate != nullptr ? std::atof(rate) : 0;
    thread = std::thread([this, perSecond] {
      const auto start = Clock::now();
      uint64_t sent = 0;
      for (uint32_t number = 1; number <= kStreamFrames; ++number)
        for (auto& datagram : datagrams) {
          if (perSecond > 0) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(static_cast<double>(sent) / perSecond));
            while (Clock::now() < due) {
            }
          }
          ++sent;
          std::memcpy(datagram.data(), &number, 4);
          if (&datagram == &datagrams.front()) std::memcpy(datagram.data() + 12 + 4, &number, 4);  // frame number
          send(socket.getHandle(), reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()),
               0);
        }
      sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      const netframes::Datagram end = netframes::packet(0xFFFFFFFFu, 0, 1);
      for (int k = 0; k < 3; ++k)
        send(socket.getHandle(), reinterpret_cast<const char*>(end.data()), static_cast<int>(end.size()), 0);
    });
  }

 private:
  JUDPSocket socket;
  std::vector<netframes::Datagram> datagrams;
  double sendSeconds = 0;
  std::thread thread;
};

// Waits until `progress` (a count that only grows) reaches `target` or stays unchanged for
// kQuietBound; the time of the last change.
template <class Progress>
Clock::time_point lastProgress(Progress progress, uint64_t target) {
  uint64_t seen = progress();
  auto changedAt = Clock::now();
  while (seen < target && Clock::now() - changedAt < kQuietBound) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const uint64_t now = progress();
    if (now != seen) {
      seen = now;
      changedAt = Clock::now();
    }
  }
  return changedAt;
}

void reportStream(benchmark::State& state, StreamSender& sender, double seconds, uint64_t datagrams,
                  uint64_t framesWhole) {
  state.SetIterationTime(seconds);
  state.counters["sent_per_s"] = sender.sentPerSecond();
  state.counters["datagrams_per_s"] = static_cast<double>(datagrams) / seconds;
  state.counters["lost_frames"] = static_cast<double>(kStreamFrames - framesWhole);
}

void BM_PlainStreaming(benchmark::State& state) {
  initWinsock();
  for (auto _ : state) {
    JUDPSocket receiver(nullptr, "bench-plain-stream");
    receiver.JSocket::bind(loopback(0));
    receiver.setReceiveBufferSize(static_cast<int32_t>(state.range(0)));
    StreamSender sender(static_cast<uint16_t>(receiver.getLocalPort()));
    std::atomic<uint64_t> datagrams{0}, frames{0};
    std::thread reading([&] {
      std::vector<char> buffer(65536);
      for (;;) {
        const int size = recv(receiver.getHandle(), buffer.data(), static_cast<int>(buffer.size()), 0);
        if (size < 12) return;  // closed
        NetPacketHeader header;
        std::memcpy(&header, buffer.data(), sizeof header);
        if (header.sequence == 0xFFFFFFFFu) return;
        datagrams.fetch_add(1, std::memory_order_relaxed);
        if (header.fragment + 1 == header.fragmentCount) frames.fetch_add(1, std::memory_order_relaxed);
      }
    });
    const auto start = Clock::now();
    sender.start();
    const auto end = lastProgress([&] { return datagrams.load(std::memory_order_relaxed); },
                                  uint64_t{kStreamFrames} * sender.datagramsPerFrame());
    receiver.close();  // ends a receive whose end marker was lost
    reading.join();
    reportStream(state, sender, std::chrono::duration<double>(end - start).count(), datagrams.load(), frames.load());
  }
  cleanupWinsock();
}

void BM_NetCamStreaming(benchmark::State& state) {
  initWinsock();
  for (auto _ : state) {
    auto* socket = new JUDPSocket(nullptr, "bench-netcam-stream");
    socket->JSocket::bind(loopback(0));
    socket->setReceiveBufferSize(static_cast<int32_t>(state.range(0)));
    StreamSender sender(static_cast<uint16_t>(socket->getLocalPort()));
    NetCam cam(socket, nullptr, 0, nullptr, false, nullptr, "bench-netcam-stream");
    const auto whole = [&] { return cam.frameCount() - cam.lossCount(); };
    const auto start = Clock::now();
    sender.start();
    const auto end = lastProgress(whole, kStreamFrames);
    reportStream(state, sender, std::chrono::duration<double>(end - start).count(),
                 whole() * sender.datagramsPerFrame(), whole());
  }
  cleanupWinsock();
}

template <class Link>
void runFrames(benchmark::State& state, Link& link, uint32_t& sequence) {
  for (auto _ : state)
    if (!link.frame(++sequence)) {
      state.SkipWithError("a frame did not arrive within 1 s");
      break;
    }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t{kDataLength});
}

// PlainReceive's seconds per frame over about 200 ms, measured once.
double plainSecondsPerFrame() {
  static const double seconds = [] {
    PlainLink link;
    uint32_t sequence = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) link.frame(++sequence);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / sequence;
  }();
  return seconds;
}

void BM_PlainReceive(benchmark::State& state) {
  initWinsock();
  {
    PlainLink link;
    uint32_t sequence = 0;
    runFrames(state, link, sequence);
  }
  cleanupWinsock();
}

void BM_NetCamReassembly(benchmark::State& state) {
  initWinsock();
  const double baseline = plainSecondsPerFrame();
  {
    NetCamLink link;
    uint32_t sequence = 0;
    const auto start = std::chrono::steady_clock::now();
    runFrames(state, link, sequence);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
      state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / baseline;
  }
  cleanupWinsock();
}

BENCHMARK(BM_PlainReceive)->UseRealTime();
BENCHMARK(BM_NetCamReassembly)->UseRealTime();
BENCHMARK(BM_PlainStreaming)
    ->Arg(kClientReceiveBuffer)
    ->Arg(kLargeReceiveBuffer)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetCamStreaming)
    ->Arg(kClientReceiveBuffer)
    ->Arg(kLargeReceiveBuffer)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
