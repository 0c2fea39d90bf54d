// NetCam.h - the producer of a live video stream received from a video server.
//
// Its thread reads the server's fragmented datagrams from the data socket (UDP, IP multicast or
// an ATM SVC), puts each frame together in a chunk of its own stream (PredictiveNetBuffer.h) and
// publishes it with the sender's time stamp and number; the 40-byte frame header of each frame
// is kept aside. Gaps in the frame numbers are counted as lost frames.
//
// The thread ends on a read failure or time-out (text control "NetCam.timeout_ms", 10000 ms by
// default), after 10 s without a completed frame, on a frame with the disconnect flag and on a
// disconnection packet (unicast: any; multicast: only the one with this receiver's
// disconnection identifier). Each reports a lost link to the controller once
// (JRPCClient::linkLost), except a disconnection packet that the owner asked for. A frame with the hold flag is not
// published, and while the hold lasts silence does not end the receiver.
//
// Thread safety: the receive thread alone touches the socket's reads, the reassembly and the
// stream's writer side. Other threads only set the time-out and the disconnection identifier,
// and read the counters and the last frame header; these are atomics read once per datagram.
// The destructor stops the thread: it closes a unicast socket at once, a multicast one is left
// to its read time-out; then it joins the thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvstream/core/Camera.h"
#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jthread/JThread.h"

class JRPCClient;
class PredictiveNetBuffer;

class NetCam : public Camera, public JThread {
 public:
  static constexpr uint32_t kChunkSize = 131072;
  static constexpr int32_t kDefaultTimeoutMs = 10000;

  // Takes `socket` over. Publishes `initialFrame` (`initialWords` words; null or 0: none) as
  // frame 0, then starts the receive thread. `controller` (null allowed) hears of lost links.
  // JStream::init errors pass (the socket is then not taken over).
  NetCam(JSocket* socket, const uint32_t* initialFrame, uint32_t initialWords, JRPCClient* controller, bool multicast,
         uint32_t* traceMask, const char* traceName);
  ~NetCam() override;

  // The owner asks the server to end the stream: the disconnection packet that follows (on a
  // multicast circuit: the one carrying `id`) ends the receiver without a lost-link report.
  void setDisconnectId(uint32_t id) {
    disconnectId.store(id, std::memory_order_relaxed);
    requestDisconnection();
  }
  void requestDisconnection() { disconnectRequested.store(true, std::memory_order_relaxed); }
  // Frames expected (received plus lost) and frames lost, by the frame numbers.
  uint64_t frameCount() const { return frames.load(std::memory_order_relaxed); }
  uint64_t lossCount() const { return lostFrames.load(std::memory_order_relaxed); }
  // The finished flag: set once the receiver is to stop or has been given up.
  bool getFinished() const { return finished.load(std::memory_order_relaxed) != 0; }
  // Set by the owner once it has given up waiting for the thread.
  void setFinished() { finished.store(1, std::memory_order_relaxed); }
  bool isMulticast() const { return multicast; }

  // Word `index` (0 to 9) of the header of the last published frame; the setter presets it.
  uint32_t lastFrameHeaderWord(int index) const { return lastHeader[index].load(std::memory_order_relaxed); }
  void setLastFrameHeaderWord(int index, uint32_t value) { lastHeader[index].store(value, std::memory_order_relaxed); }

  // Class "NetCam", parameter "timeout_ms": a get replies the read time-out ("%d"), a set reads a
  // "%d" value; both return 0. Another parameter of "NetCam": -3. Other classes: JStream.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  void run() override;

 private:
  // One datagram into `list`; -1 after a failure (reported to the controller unless finished).
  // With `retry` time-outs are retried while the receiver is not finished.
  int32_t receivePacket(const JSocket::Buffer* list, int32_t count, bool retry);
  bool isDisconnectionPacket(const NetPacketHeader& header);
  void reportLinkLost();
  // Loss accounting, the last header and the chunk's frame header; publishes the chunk.
  void publishCompleted(const uint32_t* frameHeader, uint32_t frameLength, bool first, uint32_t* lastNumber);
  // After the loop: the unpublished chunk back, and the leaving of an ATM multicast circuit.
  void leave();

  JSocket* socket;
  std::atomic<int32_t> finished{0};
  std::atomic<int32_t> timeoutMs{kDefaultTimeoutMs};
  JRPCClient* controller;
  std::atomic<uint64_t> lostFrames{0};
  std::atomic<uint64_t> frames{0};
  bool multicast;
  std::atomic<uint32_t> disconnectId{kNetNoDisconnectId};
  std::atomic<bool> disconnectRequested{false};
  std::atomic<uint32_t> lastHeader[kVideoFrameHeaderWords] = {};
};
