// HostOutput.h - the host's transcript: whole lines written to one stream, from the host thread
// and from the threads that deliver events.
//
// Thread safety: line() may be called from any thread; each line is written and flushed whole.
#pragma once

#include <mutex>
#include <ostream>
#include <string>

class HostOutput {
 public:
  explicit HostOutput(std::ostream& stream) : stream(stream) {}

  void line(const std::string& text) {
    std::lock_guard hold(mutex);
    stream << text << '\n';
    stream.flush();
  }

 private:
  std::mutex mutex;
  std::ostream& stream;
};
