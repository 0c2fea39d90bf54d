// NetMike2.h - the producer of a live audio stream received from a video server.
//
// Its thread reads each datagram (12-byte header, NetDatagram.h) straight into a chunk of its
// stream; fragments that arrive before their turn wait in one of 12 reorder buffers and are put
// in place as soon as the gap closes. A complete frame starts with the 16-byte audio frame header
// (flags, time stamp low and high, number), which becomes the chunk's frame header; the audio
// data are published behind it. Frames are numbered consecutively by the sender: a datagram of
// another frame costs a 20 ms pause and counts as a mismatch, and more than 10 mismatches in one
// frame end the receiver. A frame with the hold flag is not published and, until a frame without
// it arrives, silence does not end the receiver; the disconnect flag, a 2 s silence or a socket
// error end it with a lost-link report to the controller. Datagrams shorter than the packet
// header and frames shorter than the audio frame header are dropped.
//
// Thread safety: the receive thread alone owns the socket and the reassembly state; other threads
// only set the finished flag (the destructor) and join.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvstream/core/Mike.h"
#include "kvapi/kvutils/jthread/JThread.h"

class JRPCClient;
class JSocket;
struct StreamInfo;

class NetMike2 : public Mike, public JThread {
 public:
  static constexpr uint32_t kChunkSize = 16444;
  static constexpr int32_t kReadTimeoutMs = 2000;
  static constexpr int kReorderBuffers = 12;
  static constexpr uint32_t kReorderBufferSize = 32768;
  static constexpr uint32_t kMismatchPauseMs = 20;
  static constexpr int kMaxMismatches = 10;

  // Takes `info` over (also when construction fails) and `socket` (only when it succeeds), then
  // starts the receive thread. `controller` (null allowed) hears of lost links. JStream::init
  // and thread start errors pass.
  NetMike2(JSocket* socket, StreamInfo* info, JRPCClient* controller, uint32_t* traceMask, const char* traceName);
  // Sets finished and joins the thread, which notices within one read time-out.
  ~NetMike2() override;

  bool getFinished() const { return finished.load(std::memory_order_relaxed) != 0; }
  void setFinished() { finished.store(1, std::memory_order_relaxed); }

  void run() override;

 private:
  struct Reorder;
  // Receives and places datagrams until the frame is complete (true) or the receiver stops.
  bool assemble(uint8_t* payload, Reorder* reorder, uint32_t* total);
  // Ends the receiver: the socket goes, the controller hears of a lost link.
  void giveUp();

  JSocket* socket;
  JRPCClient* controller;
  std::atomic<int32_t> finished{0};
  bool hold = false;
  uint32_t currentFrame = 0;
};
