// NetCam.cpp - the video receive thread: datagrams to frames, loss counting, the end of a stream.
#include "kvapi/kvstream/network/NetCam.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/network/NetLog.h"
#include "kvapi/kvstream/network/PredictiveNetBuffer.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Turns video datagrams into published frames on one receive thread. The constructor prepares the
// stream and starts the thread last; run then loops over receivePacket, the reassembly and
// publishCompleted, filling one write chunk at a time, and leave gives back the chunk that was not
// published. Other threads influence the loop through atomics, finished being the one that stops
// it. The destructor sets that flag, waits for the thread and only then deletes the socket.
constexpr int kLevelWarning = 9;
constexpr int kLevelError = 11;
constexpr uint32_t kTraceCreate = 0x20000;
constexpr uint32_t kTraceEvents = 0x40000;
constexpr int32_t kQueue = 5;
constexpr int32_t kExtra = 1;
constexpr int kTimeCriticalPriority = 15;
// Ten seconds, measured from the last completed frame and not from the last datagram, so a flow of
// fragments that never completes a frame also ends the receiver.
constexpr uint64_t kPublishTimeoutUs = 10000000;

// Joins whole seconds and the remainder into one count: 12 s and 345678 us give 12345678.
uint64_t nowMicroseconds() {
  const JTime now = JTime::preciseNow();
  return now.toSeconds() * 1000000 + now.microsecondRemainder();
}

}  // namespace

NetCam::NetCam(JSocket* dataSocket, const uint32_t* initialFrame, uint32_t initialWords, JRPCClient* controller,
               bool multicast, uint32_t* traceMask, const char* traceName)
    : Camera(traceMask, traceName), JThread(traceName), socket(nullptr), controller(controller), multicast(multicast) {
  // Comes before writeFrame and start, which both need the stream's chunks.
  init(kChunkSize, kQueue, false, kExtra, false);
  if (initialFrame != nullptr && initialWords != 0) writeFrame(initialFrame, initialWords);
  // The member stays null until init and the initial frame have succeeded; an error thrown before
  // this line leaves the socket with the caller.
  socket = dataSocket;
  start(kTimeCriticalPriority);
  KV_NET_TRACE(kTraceCreate, "NetCam created, timeout: %d ms.", timeoutMs.load());
}

NetCam::~NetCam() {
  // Set before the close, so that the read error which the close provokes in the thread counts as
  // a wanted stop and reportLinkLost stays silent.
  finished.store(1);
  if (socket != nullptr && !multicast) {
    KV_NET_TRACE(kTraceCreate, "Attempting to close socket.");
    socket->close();
    KV_NET_TRACE(kTraceCreate, "Socket closed.");
  }
  join();
  // The thread uses the socket until run returns, so the delete has to follow the join.
  delete socket;
  KV_NET_TRACE(kTraceCreate, "NetCam destroyed");
}

int32_t NetCam::control(const char* command, char* reply, int32_t replyLength) {
  char work[kWorkSize];
  char* value = nullptr;
  const int32_t parsed = parse(command, "NetCam", work, &value);
  if (parsed == kVideoCtlUnknown) return JStream::control(command, reply, replyLength);
  if (parsed < 0) return parsed;
  if (std::strcmp(work, "timeout_ms") != 0) return kVideoCtlUnknown;
  if (value == nullptr) {
    // A negative reply length is treated as 0, with which snprintf writes nothing.
    std::snprintf(reply, replyLength > 0 ? size_t(replyLength) : 0, "%d", timeoutMs.load());
  } else if (int32_t ms; std::sscanf(value, "%d", &ms) == 1) {
    KV_NET_TRACE(kTraceEvents, "Chaning time out to %d ms.", ms);
    // receivePacket loads this value before each read, so a change takes effect without restarting
    // the thread. A value that is not a number leaves the old time-out in place and still counts
    // as handled.
    timeoutMs.store(ms);
  }
  return kVideoCtlHandled;
}

void NetCam::reportLinkLost() {
  // Once the receiver is finished, a failing read is part of the shutdown and the controller is
  // not told.
  if (finished.load() != 0) return;
  KV_NET_TRACE(kTraceEvents, "Report connection lost (ctrl2:%p).", static_cast<void*>(controller));
  if (controller != nullptr) controller->linkLost(nullptr);
}

// Only a time-out with retry set goes round the loop again. Other failures fall through the
// handlers to the report at the end and return -1, which makes run leave its loop.
int32_t NetCam::receivePacket(const JSocket::Buffer* list, int32_t count, bool retry) {
  for (;;) {
    try {
      socket->setReadTimeout(timeoutMs.load(std::memory_order_relaxed));
      return socket->readv(list, count);
    } catch (JTimeoutError* error) {
      logCatch(error, __FILE__, __LINE__);
      // run passes its hold state as retry, so silence during a hold is waited out until finished
      // is set. A socket error is not retried, hold or not.
      if (retry && finished.load() == 0) continue;
      if (!retry) KV_NET_LOG(kLevelError, "NetCam::run (%p) - read time out.\n", static_cast<void*>(this));
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      if (finished.load() == 0)
        KV_NET_LOG(kLevelError, "NetCam::run (%p) - unexpected socket error.\n", static_cast<void*>(this));
    }
    reportLinkLost();
    return -1;
  }
}

bool NetCam::isDisconnectionPacket(const NetPacketHeader& header) {
  if (header.sequence != kNetDisconnectionSequence) return false;
  if (!multicast) {
    KV_NET_TRACE(kTraceEvents, "Received ATM unicast disconnection packet.");
    return true;
  }
  const uint32_t mine = disconnectId.load();
  // Tested before the comparison with our own identifier, because that one is also all ones until
  // the owner sets it; otherwise a packet without an identifier would match such a receiver.
  if (header.fragment == kNetNoDisconnectId) {
    KV_NET_TRACE(kTraceEvents, "Received ATM multicast disconnection packet with id = -1 !");
    return false;
  }
  if (header.fragment == mine) {
    KV_NET_TRACE(kTraceEvents, "Received ATM multicast disconnection packet with matching ID %u.", mine);
    return true;
  }
  KV_NET_TRACE(kTraceEvents, "Ignoring foreign ATM multicast disconnection packet with id = %d, my own = %d.",
               static_cast<int>(header.fragment), static_cast<int>(mine));
  return false;
}

void NetCam::publishCompleted(const uint32_t* frameHeader, uint32_t frameLength, bool first, uint32_t* lastNumber) {
  const uint32_t n = frameHeader[kVideoHeaderNumber];
  // The first frame has no predecessor to compare with. Number 10 after 7 gives a gap of 2: both
  // counters grow by 2, and frames grows by one more below for frame 10 itself.
  if (!first && n > *lastNumber + 1) {
    const uint64_t gap = n - *lastNumber - 1;
    lostFrames.fetch_add(gap, std::memory_order_relaxed);
    frames.fetch_add(gap, std::memory_order_relaxed);
    KV_NET_TRACE(kTraceEvents, "Frame loss, got %u after %u, total loss=%llu.", n, *lastNumber,
                 static_cast<unsigned long long>(lostFrames.load()));
  }
  frames.fetch_add(1, std::memory_order_relaxed);
  *lastNumber = n;
  for (uint32_t i = 0; i < kVideoFrameHeaderWords; ++i) lastHeader[i].store(frameHeader[i], std::memory_order_relaxed);
  auto* chunk = reinterpret_cast<FrameHeader*>(buffer->slots[writeSlot].block.address());
  // The two header words form one 64-bit time: high 1 and low 5 give 4294967301.
  chunk->setTimestamp(uint64_t{frameHeader[kVideoHeaderTimeHigh]} << 32 | frameHeader[kVideoHeaderTimeLow]);
  chunk->setNumber(frameHeader[kVideoHeaderChunkNumber]);
  chunk->setLength(frameLength);
  // Comes last, since the chunk's header must be complete before readers can get the chunk.
  publishFrame();
}

void NetCam::run() {
  auto reassembly = std::make_unique<PredictiveNetBuffer>(this);
  // Lives outside the chunk: the reassembly puts the sender's header here, and the chunk keeps
  // only the picture data behind its own FrameHeader.
  uint32_t frameHeader[kVideoFrameHeaderWords] = {};
  bool hold = false;
  bool first = true;
  uint32_t lastNumber = 0;
  uint8_t* chunk = getWriteBuffer();
  reassembly->setBuffer(chunk + FrameHeader::kSize, kChunkSize - FrameHeader::kSize,
                        reinterpret_cast<uint8_t*>(frameHeader), kVideoFrameHeaderSize);
  uint64_t lastCompletion = nowMicroseconds();
  while (finished.load(std::memory_order_relaxed) == 0) {
    // During a hold no frames are expected, so the publish time-out is suspended.
    if (!hold && nowMicroseconds() - lastCompletion > kPublishTimeoutUs) {
      if (controller != nullptr) {
        KV_NET_LOG(kLevelError, "NetCam::run - frame publish time out. Reporting connection loss.\n");
        controller->linkLost(nullptr);
      }
      break;
    }
    JSocket::Buffer list[PredictiveNetBuffer::kMaxScatter];
    int32_t count = 0;
    reassembly->prepareReceive(list, &count);
    const int32_t size = receivePacket(list, count, hold);
    // finished is looked at again because it may have been set while the read was waiting.
    if (size < 0 || finished.load() != 0) break;
    // The sequence word must have arrived in full before it can be compared, hence the 4 bytes.
    if (size >= 4 && isDisconnectionPacket(reassembly->packetHeader())) {
      if (!disconnectRequested.load()) reportLinkLost();  // the server ended the stream on its own
      break;
    }
    if (!reassembly->addPacket(static_cast<uint32_t>(size))) continue;
    // Taken before the flags are examined, so a hold frame also restarts the ten seconds.
    lastCompletion = nowMicroseconds();
    const uint32_t flags = frameHeader[kVideoHeaderFlags];
    if (flags & kFrameFlagHold) {
      hold = true;
      // Skips publishing and the change of chunk; the current write chunk stays in use for the
      // next frame.
      continue;
    }
    if (flags & SVIDEOFRAMEHEADER_FLAGS_DISCONNECT) {
      if (controller != nullptr) {
        KV_NET_LOG(kLevelWarning,
                   "run() - received SVIDEOFRAMEHEADER_FLAGS_DISCONNECT reporting Connection loss to %p\n",
                   static_cast<void*>(controller));
        controller->linkLost(nullptr);
      }
      break;
    }
    // The first completed frame with neither flag ends the hold, and with it the retrying of
    // time-outs.
    hold = false;
    publishCompleted(frameHeader, reassembly->frameLength(), first, &lastNumber);
    first = false;
    // The previous chunk now belongs to the readers, so the reassembly must be pointed at a new
    // one before the next datagram is received.
    chunk = getWriteBuffer();
    reassembly->setBuffer(chunk + FrameHeader::kSize, kChunkSize - FrameHeader::kSize,
                          reinterpret_cast<uint8_t*>(frameHeader), kVideoFrameHeaderSize);
  }
  leave();
}

void NetCam::leave() {
  releaseWriteBuffer();
  // Only an ATM circuit is closed here. The socket object itself stays until the destructor
  // deletes it after the join.
  if (multicast && dynamic_cast<JSVCSocket*>(socket) != nullptr) {
    KV_NET_TRACE(kTraceEvents, "Calling close on multicast data socket to signal SvcClient::tearDown().");
    socket->close();
  }
  KV_NET_TRACE(kTraceCreate, "Run - exit:%p\n", static_cast<void*>(this));
}
