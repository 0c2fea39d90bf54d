// atm_test_peer.cpp - a test peer: the far end of an ATM circuit in a process of its own.
//
//   atm_test_peer svc <selector>    answers one call on <selector> of device 0 and echoes every
//                                   frame until the caller closes
//   atm_test_peer leaf <selector>   a multipoint leaf on <selector>: answers the root's call and
//                                   counts the frames until one reads "end"
//   atm_test_peer pvc <vci>         on the PVC (device 0, VPI 0, <vci>): echoes every frame
//                                   until one reads "end"
//
// The address book is the one of the registry directory in the environment (KV_REGISTRY_DIR).
// Every wait is bounded (10 s). Exit code: the number of frames counted for "leaf", else 0;
// 100 for a failure, 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jatm/JPVCSocket.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"

namespace {

constexpr int kBoundMs = 10000;
constexpr int kFailureExit = 100;
constexpr int kUsageExit = 2;
constexpr int kFrameSize = 65536;

bool isEnd(const char* frame, int32_t length) { return length == 3 && std::memcmp(frame, "end", 3) == 0; }

// Echoes frames on `socket` until the far end closes or sends "end"; returns the frames echoed.
int echo(JSocket& socket) {
  std::unique_ptr<char[]> frame(new char[kFrameSize]);
  int frames = 0;
  for (;;) {
    const int32_t n = socket.read(frame.get(), kFrameSize);
    if (n <= 0 || isEnd(frame.get(), n)) return frames;
    socket.write(frame.get(), n);
    ++frames;
  }
}

std::unique_ptr<JSVCSocket> answer(JSVCSocket& listener, int selector) {
  listener.bindSelector(static_cast<uint8_t>(selector), 0);
  listener.listen(5);
  listener.setAcceptTimeout(kBoundMs);
  std::unique_ptr<JSVCSocket> call(listener.accept(nullptr));
  call->setReadTimeout(kBoundMs);
  return call;
}

int serve(const std::string& mode, int number) {
  if (mode == "svc") {
    JSVCSocket listener(nullptr, "atm peer");
    const std::unique_ptr<JSVCSocket> call = answer(listener, number);
    echo(*call);
    return 0;
  }
  if (mode == "leaf") {
    JSVCMulticastSocket leaf(false, nullptr, "atm leaf");
    const std::unique_ptr<JSVCSocket> call = answer(leaf, number);
    char frame[64];
    int frames = 0;
    for (int32_t n; (n = call->read(frame, sizeof frame)) > 0 && !isEnd(frame, n);) ++frames;
    return frames;
  }
  if (mode == "pvc") {
    JPVCSocket pvc;
    pvc.associatePVC(0, static_cast<uint32_t>(number), 0);
    pvc.setReadTimeout(kBoundMs);
    echo(pvc);
    return 0;
  }
  return kUsageExit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: atm_test_peer svc|leaf|pvc <number>\n");
    return kUsageExit;
  }
  initWinsock();
  int code = kFailureExit;
  try {
    code = serve(argv[1], std::atoi(argv[2]));
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    std::fprintf(stderr, "atm_test_peer: %s\n", text);
    delete error;
  }
  cleanupWinsock();
  return code;
}
