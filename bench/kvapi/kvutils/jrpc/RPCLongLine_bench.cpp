// RPCLongLine_bench.cpp - the memory one very long request line costs the RPC service.
//
// Cases:
//   BM_RPCServiceLongLine/<MiB>/<form>  one request line of <MiB> MiB sent to an in-process
//                                       service, which answers "FAILED ..."; form 0: a name with
//                                       no "(" (the error quotes the line), form 1: an unknown
//                                       function of that length.
// Counters: line_MiB; peak_MiB, the most the process held resident beyond what it held before
// the line; peak_per_line = peak_MiB / line_MiB (goal: at most 1.5). The line is sent in 1 MiB
// pieces made once, so the sender adds next to nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jrpc/JRPCService.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "platform/kernel/memory_test_hooks.h"

namespace {

constexpr size_t kPiece = size_t{1} << 20;

JInetAddr loopback(uint16_t port) {
  JInetAddr address;
  address.setDotted("127.0.0.1", port);
  return address;
}

// A service without handlers: every request is answered "FAILED ...".
class NoHandlerService : public JRPCService {
 public:
  explicit NoHandlerService(uint32_t* traceMask) : JRPCService(loopback(0), false, traceMask, "LongLine") {
    declareMethods();
    start();
  }

 protected:
  void declareMethods() override {
    static constexpr HandlerRow kRows[] = {{}};
    setMethods(kRows);
  }
};

void writeAll(JSocket& socket, const char* bytes, size_t count) {
  while (count > 0) {
    const int32_t sent = socket.write(bytes, static_cast<int32_t>(count));
    if (sent <= 0) throw new JTextError("the service stopped reading", __FILE__, __LINE__);
    bytes += sent;
    count -= static_cast<size_t>(sent);
  }
}

void BM_RPCServiceLongLine(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0)) << 20;
  const char* end = state.range(1) == 0 ? "\r\n" : "()\r\n";
  const std::vector<char> piece(kPiece, 'n');
  initWinsock();
  uint32_t traceMask = 0;
  double peakBytes = 0;
  {
    NoHandlerService service(&traceMask);
    for (auto _ : state) {
      const uint64_t before = kvtest::residentBytes();
      if (!kvtest::resetPeakResidentBytes()) state.SkipWithError("the peak resident size cannot be reset");
      JLineIO client(new JTCPSocket(loopback(static_cast<uint16_t>(service.getPort())), nullptr, "client"));
      for (size_t sent = 0; sent < length; sent += kPiece) writeAll(*client.getSocket(), piece.data(), kPiece);
      writeAll(*client.getSocket(), end, std::strlen(end));
      const char* answer = client.readLine();
      if (!answer || std::strncmp(answer, "FAILED ", 7) != 0) state.SkipWithError("no FAILED answer");
      const uint64_t peak = kvtest::peakResidentBytes();
      peakBytes = std::max(peakBytes, peak > before ? static_cast<double>(peak - before) : 0.0);
    }
  }
  cleanupWinsock();
  const double lineMiB = static_cast<double>(length) / kPiece;
  state.counters["line_MiB"] = lineMiB;
  state.counters["peak_MiB"] = peakBytes / kPiece;
  state.counters["peak_per_line"] = peakBytes / kPiece / lineMiB;
}

BENCHMARK(BM_RPCServiceLongLine)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
