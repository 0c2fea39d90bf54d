// JFastIOSocket.cpp - the buffer ring, the writer thread, draining and the reopen to the true length.
#include "kvapi/kvutils/jfastio/JFastIOSocket.h"

#include <cstring>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jfastio/JDirectIOSocket.h"
#include "kvapi/kvutils/jfile/AlignedMemory.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"

namespace {

// Writes a file through a ring of page-aligned buffers that a second thread empties with
// unbuffered writes. writeAsync copies data into slots[current] and hands each full slot to run,
// which writes the slots in the same ring order. A slot's fill decides its owner: at bufferSize it
// belongs to the writer thread, below that to the producer. slotsLock guards the hand-over, and
// bufferFull and bufferFreed wake the other side. flush, rewind and the destructor drain the ring,
// after which writes go straight to the file.
constexpr size_t kPageAlignment = 4096;
constexpr int kFileWriteOnly = 2;
constexpr int kFileReadWrite = 1;

}  // namespace

JFastIOSocket::Slot::Slot(uint32_t bufferSize) : buffer(static_cast<uint8_t*>(pageAlloc(bufferSize, kPageAlignment))) {
  if (buffer == nullptr) throw new JTextError("Could not allocate aligned memory", __FILE__, __LINE__);
}

JFastIOSocket::Slot::~Slot() { pageFree(buffer); }

// bufferCount must be at least 1, as the ring index is taken modulo the slot count, and bufferSize
// must be a multiple of the sector size, since whole buffers go to the unbuffered file.
JFastIOSocket::JFastIOSocket(const char* fileName, int mode, uint32_t bufferSize, uint32_t bufferCount)
    : JSocket(nullptr, "unnamed"),
      JThread(std::string("JFastIOSocket - filename=") + fileName),
      fileName(fileName),
      bufferSize(bufferSize) {
  if (mode != kFileWriteOnly) throw new JTextError("JFastIOSocket only supports write only mode", __FILE__, __LINE__);
  file = std::make_unique<JDirectIOSocket>(fileName, kFileWriteOnly, true);
  slots.reserve(bufferCount);
  for (uint32_t i = 0; i < bufferCount; ++i) slots.push_back(std::make_unique<Slot>(bufferSize));
  // The thread starts last because run uses the slots and the file.
  start(THREAD_PRIORITY_ABOVE_NORMAL);
}

JFastIOSocket::~JFastIOSocket() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  if (file && !drained) {
    try {
      if (drain() > 0) reopen(true);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  // stop comes after the drain, because run leaves its loop without looking for slots that are
  // still full.
  stop.set();
  join();
}

int32_t JFastIOSocket::write(const void* buffer, int32_t length) { return writeAsync(buffer, length, nullptr); }

int32_t JFastIOSocket::writeAsync(const void* buffer, int32_t length, AsyncIONotify* notify) {
  std::unique_ptr<AsyncIONotify> held(notify);
  if (direct) {
    flush();  // completes a drain that a raised error cut short
    return writeDirect(buffer, length, std::move(held));
  }

  // A wait that a raised error cut short ends here, before the slot is touched.
  bool occupied = false;
  {
    JAutoLock lock(slotsLock);
    // A partly filled slot is the producer's own, so just a full one counts as occupied here.
    // Setting bufferFull makes the writer retry it if its write had failed.
    occupied = slots[current]->fill == bufferSize;
    if (occupied) bufferFull.set();
  }
  waitForCurrentSlot(occupied);

  const auto* data = static_cast<const uint8_t*>(buffer);
  auto remaining = static_cast<uint32_t>(length);
  // With bufferSize 4096 and fill 4000, a write of 200 bytes puts 96 here, hands the slot over and
  // leaves 104 for the next one.
  while (slots[current]->fill + remaining >= bufferSize) {
    Slot& slot = *slots[current];
    const uint32_t chunk = bufferSize - slot.fill;
    std::memcpy(slot.buffer + slot.fill, data, chunk);
    data += chunk;
    remaining -= chunk;
    // The notification goes to the slot holding the request's last byte, and before fill marks
    // that slot full, since the writer may read the list from then on.
    if (remaining == 0 && held) slot.notifications.push_back(std::move(held));
    {
      JAutoLock lock(slotsLock);
      slot.fill = bufferSize;
      bufferFull.set();
      current = (current + 1) % slots.size();
      raisePendingError();
      occupied = slots[current]->fill != 0;
    }
    waitForCurrentSlot(occupied);
  }
  Slot& slot = *slots[current];
  if (remaining > 0) std::memcpy(slot.buffer + slot.fill, data, remaining);  // data may be null then
  if (held) slot.notifications.push_back(std::move(held));
  JAutoLock lock(slotsLock);
  slot.fill += remaining;
  // The error comes from a buffer handed over earlier. This call's bytes are already in the slot,
  // so repeating the call would store them twice.
  raisePendingError();
  return length;
}

void JFastIOSocket::flush() {
  if (!drained && drain() > 0) reopen(true);
}

int32_t JFastIOSocket::rewind() {
  if (!drained) reopen(drain() > 0);
  file->seek64(0, 0);
  return 0;
}

void JFastIOSocket::run() {
  JWaitForMultipleObjects wait(&stop, &bufferFull, false);
  uint32_t i = 0;
  while (wait.wait() != WAIT_OBJECT_0) {
    bool full = false;
    {
      JAutoLock lock(slotsLock);
      full = slots[i]->fill == bufferSize;
    }
    while (full) {
      Slot& slot = *slots[i];
      std::unique_ptr<JError> error(writeSlot(slot));
      JAutoLock lock(slotsLock);
      if (error) {
        // The slot stays full and is written again at the next hand-over.
        if (!pendingError) pendingError = std::move(error);
        full = false;
      } else {
        slot.fill = 0;
        slot.notifications.clear();
        i = (i + 1) % slots.size();
        full = slots[i]->fill == bufferSize;
      }
      // Set after a failure too, so that a waiting producer wakes and finds pendingError.
      bufferFreed.set();
    }
  }
}

void JFastIOSocket::raisePendingError() {
  // release() passes ownership to the catcher and clears the error, so it is raised once.
  if (pendingError) throw pendingError.release();
}

void JFastIOSocket::waitForCurrentSlot(bool occupied) {
  if (!occupied) return;
  producerWaits.fetch_add(1, std::memory_order_relaxed);
  // A wake-up may concern another slot, so the state is read again each time. The lock is not held
  // during the wait, as the writer needs it to free a slot.
  while (occupied) {
    bufferFreed.wait();
    JAutoLock lock(slotsLock);
    raisePendingError();
    occupied = slots[current]->fill != 0;
  }
}

int32_t JFastIOSocket::writeDirect(const void* buffer, int32_t length, std::unique_ptr<AsyncIONotify> notify) {
  const int32_t count = file->write(buffer, length);
  if (notify) {
    try {
      notify->done();
    } catch (JError* error) {
      logCaughtError(*error, __FILE__, __LINE__);
      // Unlike in writeSlot, the caller's own thread runs done() here, so the error can go
      // straight to the caller.
      throw;
    }
  }
  return count;
}

JError* JFastIOSocket::writeSlot(Slot& slot) {
  {
    JAutoLock lock(fileLock);
    try {
      file->write(slot.buffer, static_cast<int32_t>(bufferSize));
      bytesWritten += bufferSize;
    } catch (JError* error) {
      logCaughtError(*error, __FILE__, __LINE__);
      try {
        bytesWritten = file->tell();
      } catch (JError* tellError) {
        logCatch(tellError, __FILE__, __LINE__);
      }
      return error;
    }
  }
  for (const auto& notify : slot.notifications) {
    try {
      notify->done();
    } catch (JError* error) {
      // Logged and not returned: the data is written, and an error result would make run write the
      // slot again.
      logCatch(error, __FILE__, __LINE__);
    }
  }
  return nullptr;
}

uint32_t JFastIOSocket::drain() {
  // Set first, so that if an error cuts the drain short, the next write goes through flush and
  // finishes it.
  direct = true;
  {
    JAutoLock lock(slotsLock);
    raisePendingError();
    // A repeated drain finds the padded slot full or written and adds nothing.
    Slot& slot = *slots[current];
    if (slot.fill > 0) {
      const uint32_t zeros = bufferSize - slot.fill;
      std::memset(slot.buffer + slot.fill, 0, zeros);
      slot.fill = bufferSize;
      padding += zeros;
    }
    // Set even with nothing new to hand over, so that a buffer whose write failed is retried.
    bufferFull.set();
  }
  for (;;) {
    {
      JAutoLock lock(slotsLock);
      raisePendingError();
      bool busy = false;
      for (const auto& slot : slots) busy = busy || slot->fill != 0;
      if (!busy) break;
    }
    bufferFreed.wait();
  }
  // The writer is idle once every slot is empty, so the count can be changed without fileLock.
  // After 4200 bytes in buffers of 4096, the last slot holds 104 and gets 3992 zeros; 8192 written
  // less 3992 gives the true length, 4200.
  bytesWritten -= padding;
  drained = true;
  return padding;
}

void JFastIOSocket::reopen(bool truncate) {
  JAutoLock lock(fileLock);
  // The unbuffered socket is closed before the path is opened again with system buffering, which
  // allows a length that is no multiple of the sector size.
  file.reset();
  file = std::make_unique<JFileSocket>(fileName.c_str(), kFileReadWrite, true);
  if (truncate) file->truncate(bytesWritten);
}
