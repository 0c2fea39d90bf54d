// ScriptedSocket.h - a datagram socket that hands out queued datagrams, one per read.
//
// A read takes the next datagram; one longer than the read fills the buffer and raises
// JSysError "recv" with WSAEMSGSIZE, as a datagram socket does; an empty queue raises
// JTimeoutError. Every read's size and every read time-out set are recorded.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "platform/kernel/base/winerror.h"

class ScriptedSocket : public JSocket {
 public:
  ScriptedSocket() : JSocket(nullptr, "scripted") {}

  void queue(std::vector<uint8_t> datagram) { script.push_back(std::move(datagram)); }

  int32_t read(void* buffer, int32_t length) override {
    readSizes.push_back(length);
    if (script.empty()) throw new JTimeoutError(__FILE__, __LINE__);
    const std::vector<uint8_t> datagram = std::move(script.front());
    script.pop_front();
    const auto size = static_cast<int32_t>(datagram.size());
    if (length < 0) throw new JTextError("negative read size", __FILE__, __LINE__);
    const int32_t copied = size < length ? size : length;
    if (copied > 0) std::memcpy(buffer, datagram.data(), static_cast<size_t>(copied));
    if (size > length) throw new JSysError(kSocketErrorMark | WSAEMSGSIZE, "recv", __FILE__, __LINE__);
    return size;
  }

  void setReadTimeout(int32_t milliseconds) override {
    timeoutsSet.push_back(milliseconds);
    JSocket::setReadTimeout(milliseconds);
  }

  size_t left() const { return script.size(); }

  std::vector<int32_t> readSizes;
  std::vector<int32_t> timeoutsSet;

 private:
  std::deque<std::vector<uint8_t>> script;
};
