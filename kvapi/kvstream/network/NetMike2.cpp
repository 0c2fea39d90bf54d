// NetMike2.cpp - the audio receive thread: datagrams into chunks, reordering, hold and disconnect.
#include "kvapi/kvstream/network/NetMike2.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvstream/network/NetLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Receives audio datagrams on its own thread, puts the fragments of each frame in order and
// publishes the result. run takes a write chunk and lets assemble fill its payload area, then adds
// fragments still parked in Reorder, reads the audio header, strips it and publishes. currentFrame
// and hold carry over from one frame to the next. A lost connection goes through giveUp, which
// ends the thread's work and informs the controller.
constexpr int kLevelDebug = 3;
constexpr uint32_t kPayloadCapacity = NetMike2::kChunkSize - FrameHeader::kSize;
constexpr int32_t kQueue = 5;
constexpr int32_t kExtra = 1;
constexpr int kTimeCriticalPriority = 15;
constexpr uint32_t kHoldRetryMs = 10;

// The thread's name: the trace name and the peer the socket receives from.
std::string threadName(const JSocket& socket, const char* traceName) {
  // A failed peer lookup costs only the address in the name; construction goes on with the trace
  // name alone.
  try {
    const std::unique_ptr<JSockAddr> peer(socket.getPeerAddress());
    return std::string(traceName) + "::NetMike - receiving from " + peer->toString();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    netLog(kLevelDebug, nullptr, __FILE__, __LINE__, "NetCam() - Error getting peername for socket %p\n",
           static_cast<const void*>(&socket));
    return traceName;
  }
}

// Copies the bytes, so the position needs no alignment. The index counts words: index 2 reads
// bytes 8 to 11.
uint32_t wordAt(const uint8_t* bytes, int index) {
  uint32_t word;
  std::memcpy(&word, bytes + 4 * index, sizeof word);
  return word;
}

}  // namespace

// Parking places for fragments that arrive before their turn. length is also filled for fragments
// written straight to the chunk, because run adds up the lengths to find where a parked one
// belongs.
struct NetMike2::Reorder {
  bool inUse[kReorderBuffers] = {};
  uint32_t length[kReorderBuffers] = {};
  std::unique_ptr<uint8_t[]> buffers{new uint8_t[size_t{kReorderBuffers} * kReorderBufferSize]};

  uint8_t* buffer(uint32_t index) { return buffers.get() + size_t{index} * kReorderBufferSize; }
  void clear() {
    std::fill(std::begin(inUse), std::end(inUse), false);
    std::fill(std::begin(length), std::end(length), 0);
  }
};

// The socket must not be null: the thread name is built from it before the members are set.
NetMike2::NetMike2(JSocket* dataSocket, StreamInfo* info, JRPCClient* controller, uint32_t* traceMask,
                   const char* traceName)
    : Mike(traceMask, traceName),
      JThread(threadName(*dataSocket, traceName)),
      socket(dataSocket),
      controller(controller) {
  setStreamInfo(info);  // owned from here on, also when a later step fails
  init(kChunkSize, kQueue, false, kExtra, false);
  // Last, because run needs the socket, the stream information and the chunks from its first step.
  start(kTimeCriticalPriority);
}

// Leaves the socket to the thread, which deletes it at its end, so the join can last until the
// current read returns.
NetMike2::~NetMike2() {
  finished.store(1);
  try {
    join();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void NetMike2::giveUp() {
  // The exchange yields the earlier state, so the controller hears of a lost link only when no
  // stop was already under way.
  const bool stopping = finished.exchange(1) != 0;
  delete socket;
  socket = nullptr;
  if (!stopping && controller != nullptr) controller->linkLost(nullptr);
}

bool NetMike2::assemble(uint8_t* payload, Reorder* reorder, uint32_t* total) {
  uint8_t* write = payload;
  uint32_t remaining = kPayloadCapacity;
  uint32_t expected = 0;
  uint32_t seen = 0;
  int buffered = 0;
  int mismatches = 0;
  *total = 0;
  reorder->clear();
  while (finished.load() == 0) {
    socket->setReadTimeout(kReadTimeoutMs);
    // The datagram lands where the next payload byte belongs, with its 12-byte header in front;
    // the payload is moved down over that header later.
    uint8_t* const receivedAt = write;
    const int32_t size = tryRead(*socket, receivedAt, static_cast<int32_t>(remaining));
    if (size < 0) {
      // In a hold a failed read is no loss of the link: it is tried again after a short pause.
      if (hold) {
        JTime::sleep(JTime::fromMilliseconds(kHoldRetryMs));
        continue;
      }
      giveUp();
      return false;
    }
    if (static_cast<uint32_t>(size) < kNetPacketHeaderSize) continue;
    NetPacketHeader header;
    std::memcpy(&header, receivedAt, sizeof header);
    const uint32_t length = static_cast<uint32_t>(size) - kNetPacketHeaderSize;
    const uint8_t* const data = receivedAt + kNetPacketHeaderSize;
    for (;;) {
      if (header.sequence == currentFrame && header.fragment < header.fragmentCount) break;
      // A newer frame has begun, so the partial one is dropped and this datagram becomes the start
      // of the new frame. The next pass of the loop then accepts it if its fragment index is
      // valid.
      if (header.sequence > currentFrame) {
        currentFrame = header.sequence;
        remaining = kPayloadCapacity;
        expected = seen = 0;
        *total = 0;
        write = payload;
        reorder->clear();
        buffered = 0;
      }
      JTime::sleep(JTime::fromMilliseconds(kMismatchPauseMs));
      if (++mismatches > kMaxMismatches) {
        giveUp();
        return false;
      }
    }
    remaining -= length;
    *total += length;
    if (header.fragment < kReorderBuffers) reorder->length[header.fragment] = length;
    ++seen;
    if (header.fragment == expected) {
      // Source and target can overlap, since the data lies just 12 bytes further on, so memcpy
      // would not do.
      std::memmove(write, data, length);
      write += length;
      ++expected;
      // Appends parked fragments that are now due. It stops once all are seen and leaves the rest
      // to run: with arrivals 0, 2, 1 of three, fragment 2 is still parked on return.
      while (buffered > 0 && seen < header.fragmentCount && expected < kReorderBuffers && reorder->inUse[expected]) {
        std::memcpy(write, reorder->buffer(expected), reorder->length[expected]);
        reorder->inUse[expected] = false;
        write += reorder->length[expected];
        --buffered;
        ++expected;
      }
    } else if (header.fragment < kReorderBuffers) {
      // write does not advance here, so the next datagram overwrites this place and the payload
      // has to be saved first.
      std::memcpy(reorder->buffer(header.fragment), data, length);
      reorder->inUse[header.fragment] = true;
      ++buffered;
    }
    if (seen == header.fragmentCount) return true;
  }
  return false;
}

void NetMike2::run() {
  Reorder reorder;
  uint8_t* chunk = nullptr;
  try {
    while (finished.load() == 0) {
      // A chunk that was not published, as after a hold frame, is filled again instead of taking
      // another.
      if (chunk == nullptr) chunk = getWriteBuffer();
      uint8_t* const payload = chunk + FrameHeader::kSize;
      uint32_t total = 0;
      if (!assemble(payload, &reorder, &total)) break;
      uint32_t cursor = 0;
      // The running sum of lengths gives each fragment's offset: with lengths 100, 100 and 40, a
      // parked fragment 2 goes to offset 200. Those already in place are only counted.
      for (int i = 0; i < kReorderBuffers; ++i) {
        if (reorder.inUse[i]) {
          std::memcpy(payload + cursor, reorder.buffer(i), reorder.length[i]);
          reorder.inUse[i] = false;
        }
        cursor += reorder.length[i];
      }
      // Makes assemble expect the following sequence number.
      ++currentFrame;
      if (total < kAudioFrameHeaderSize) continue;  // no audio frame header: the chunk is filled again
      auto* header = reinterpret_cast<FrameHeader*>(chunk);
      // The audio header words must be read before the move below overwrites them.
      const uint32_t flags = wordAt(payload, 0);
      header->setLength(total - kAudioFrameHeaderSize);
      header->setTimestamp(uint64_t{wordAt(payload, 2)} << 32 | wordAt(payload, 1));
      header->setNumber(wordAt(payload, 3));
      if (flags & kFrameFlagHold) {
        hold = true;
        continue;
      }
      if (flags & SVIDEOFRAMEHEADER_FLAGS_DISCONNECT) {
        giveUp();
        break;
      }
      hold = false;
      // Closes the gap left by the audio header, so the samples start right behind the FrameHeader
      // and match the length set above.
      std::memmove(payload, payload + kAudioFrameHeaderSize, total - kAudioFrameHeaderSize);
      publish(1, 0);
      chunk = nullptr;
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  // After giveUp the pointer is null and the delete does nothing; on other exits this is where the
  // socket is freed.
  delete socket;
  socket = nullptr;
}
