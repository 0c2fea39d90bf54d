// NetCam_bench.cpp - the video receiver's reassembly throughput on loopback.
//
// Cases (30 KB frames in 1472-byte datagrams, 21 per frame):
//   PlainReceive      the same datagrams read by a plain loop on a thread of its own, one recv per
//                     datagram into one buffer, a frame counted when its last fragment arrives: the
//                     baseline (the platform layer offers no batched receive).
//   NetCamReassembly  the datagrams sent to a NetCam, until a reader sees the frame published.
// Each iteration sends one frame and waits (spinning, then yielding) until the receiving side has
// it, so the sender never overruns the socket buffer; both cases pay the same sends. Frames/s and
// frame-data bytes/s, and for NetCamReassembly x_plain = its time per frame over PlainReceive's,
// measured the same way on first use.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kvapi/kvstream/NetCam.h"
#include "kvapi/kvstream/StreamClient.h"
#include "kvapi/kvutils/JInetAddr.h"
#include "kvapi/kvutils/JUDPSocket.h"
#include "kvapi/kvutils/WinsockStartup.h"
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
    if (state.iterations() > 0) state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / baseline;
  }
  cleanupWinsock();
}

BENCHMARK(BM_PlainReceive)->UseRealTime();
BENCHMARK(BM_NetCamReassembly)->UseRealTime();

}  // namespace
