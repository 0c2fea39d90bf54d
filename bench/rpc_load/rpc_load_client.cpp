// rpc_load_client.cpp - a line-protocol load client: one request line out, one answer line in.
//
//   rpc_load_client --port P --request LINE [--connections N] [--seconds S] [--warmup S]
//
// Opens N connections to 127.0.0.1:P, each on a thread of its own, and on each sends LINE and
// reads one answer line, again and again, for the warm-up and then S seconds of measurement.
// It prints one line:
//   connections=N requests=R seconds=S rps=X p50_us=A p99_us=B errors=E
// where R counts the exchanges completed during the measurement, X is R / S, A and B are the
// median and 99th percentile of their round-trip times in microseconds, and E counts the
// connections that failed (a failed connection stops; every read waits at most 5 s).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReadBoundMs = 5000;

struct Options {
  uint16_t port = 0;
  std::string request;
  int connections = 1;
  double seconds = 5;
  double warmup = 1;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--port")
      o.port = static_cast<uint16_t>(std::atoi(value));
    else if (name == "--request")
      o.request = value;
    else if (name == "--connections")
      o.connections = std::atoi(value);
    else if (name == "--seconds")
      o.seconds = std::atof(value);
    else if (name == "--warmup")
      o.warmup = std::atof(value);
    else
      return false;
  }
  return argc % 2 == 1 && o.port != 0 && !o.request.empty() && o.connections > 0 && o.seconds > 0 && o.warmup >= 0;
}

struct Connection {
  std::vector<uint32_t> latenciesUs;  // measured exchanges only
  bool failed = false;
};

// Exchanges lines on one connection until `end`; records those that start after `measureFrom`.
void drive(const Options& o, Clock::time_point measureFrom, Clock::time_point end, Connection& result) {
  try {
    JInetAddr address;
    address.setDotted("127.0.0.1", o.port);
    JLineIO io(new JTCPSocket(address, nullptr, "load"));
    const int32_t on = 1;
    io.getSocket()->setOption(IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    io.getSocket()->setReadTimeout(kReadBoundMs);
    result.latenciesUs.reserve(1 << 16);
    for (Clock::time_point start = Clock::now(); start < end; start = Clock::now()) {
      io.writeLine(o.request.c_str());
      if (!io.readLine()) throw new JTextError("the server closed the connection");
      if (start >= measureFrom)
        result.latenciesUs.push_back(
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
    }
  } catch (JError* error) {
    char text[1024] = "";
    error->describe(text, sizeof text);
    std::fprintf(stderr, "connection failed: %s\n", text);
    delete error;
    result.failed = true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: rpc_load_client --port P --request LINE [--connections N] [--seconds S] "
                 "[--warmup S]\n");
    return 2;
  }
  JLog::create(JLog::kSkipRegistry);
  initWinsock();
  std::vector<Connection> results(static_cast<size_t>(o.connections));
  const auto measureFrom =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.warmup));
  const auto end = measureFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&] { drive(o, measureFrom, end, r); });
  for (auto& t : threads) t.join();
  cleanupWinsock();

  std::vector<uint32_t> all;
  int errors = 0;
  for (const auto& r : results) {
    all.insert(all.end(), r.latenciesUs.begin(), r.latenciesUs.end());
    errors += r.failed ? 1 : 0;
  }
  std::sort(all.begin(), all.end());
  const auto percentile = [&](double p) {
    return all.empty() ? 0u : all[std::min(all.size() - 1, static_cast<size_t>(p * static_cast<double>(all.size())))];
  };
  std::printf("connections=%d requests=%zu seconds=%.2f rps=%.0f p50_us=%u p99_us=%u errors=%d\n", o.connections,
              all.size(), o.seconds, static_cast<double>(all.size()) / o.seconds, percentile(0.50), percentile(0.99),
              errors);
  JLog::destroy();
  return errors == 0 ? 0 : 1;
}
