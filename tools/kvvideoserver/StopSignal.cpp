// StopSignal.cpp - a flag set by the signal handlers.
#include "tools/kvvideoserver/StopSignal.h"

#include <csignal>

namespace kvvideoserver {

namespace {

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void onStopSignal(int) { stopFlag = 1; }

}  // namespace

void installStopSignals() {
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() { return stopFlag != 0; }

}  // namespace kvvideoserver
