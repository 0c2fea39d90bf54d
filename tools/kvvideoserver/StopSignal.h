// StopSignal.h - the interrupt and termination signals as a stop request of the program.
//
// Uses only the C++ library's signal handling: the handlers set a flag that the program polls.
//
// Thread safety: install once from the main thread; stopRequested from any thread.
#pragma once

namespace kvvideoserver {

// Installs the handlers of SIGINT and SIGTERM.
void installStopSignals();
// True once either signal has arrived.
bool stopRequested();

}  // namespace kvvideoserver
