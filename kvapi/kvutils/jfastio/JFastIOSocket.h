// JFastIOSocket.h - writes a recording to disk without making its producer wait for the disk.
//
// `write` copies the data into a ring of page-aligned buffers; a writer thread of raised
// priority writes each full buffer to a file opened without system buffering. The first
// `flush`, `rewind` or the destruction drains the ring: the last partial buffer is padded with
// zeros, written, and the file is reopened with system buffering and truncated to the true
// length. From then on every write goes straight to the file. A drain cut short by an error is
// resumed by the next flush, rewind, write or the destruction, so no accepted byte is skipped. A notification attached
// to a write is called (on the writer thread) once the buffer holding the write's last byte is in the file.
//
// A failure of the writer thread (JNoSpaceLeftError for a full disk, else JSysError) is raised
// once to the producer by the next write step or drain that checks it; the failed buffer is
// written again when the producer next hands a buffer over or drains. Errors are thrown by
// pointer.
//
// Thread safety: one producer thread calls write, writeAsync, flush and rewind, never two at
// once; the writer thread takes only buffers the producer has handed over. slotsLock guards the
// ring's bookkeeping and fileLock the file; the two are never held together, and `done` runs
// outside both.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"

class JFastIOSocket : public JSocket, public JThread {
 public:
  // Told when the data of the write it was attached to are in the file.
  class AsyncIONotify {
   public:
    virtual ~AsyncIONotify() = default;
    // Called once, on the writer thread (or the producer's, in direct mode). May raise JError.
    virtual void done() = 0;
  };

  // Creates or empties `fileName` for unbuffered writing, allocates `bufferCount` buffers of
  // `bufferSize` bytes and starts the writer thread. REQUIRES: bufferSize is a multiple of 4096,
  // bufferCount >= 1. Raises JTextError "JFastIOSocket only supports write only mode" when
  // `mode` is not 2 (no file is made), the JSysError of the open, or JTextError "Could not
  // allocate aligned memory".
  JFastIOSocket(const char* fileName, int mode, uint32_t bufferSize, uint32_t bufferCount);
  // Drains and truncates as flush does unless that happened already (an error is logged and
  // dropped), then stops and joins the writer thread and closes the file. Data of a buffer whose
  // write keeps failing are lost.
  ~JFastIOSocket() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  // writeAsync(buffer, length, nullptr).
  int32_t write(const void* buffer, int32_t length) override;
  // Buffering: copies the data into the ring and returns `length`; waits only when every buffer
  // is waiting for the disk. Direct: one file write, then notify->done(); returns the count
  // written. Takes ownership of `notify` (may be null). Raises a pending writer failure or the
  // file's error; the bytes of this call not yet copied are then dropped.
  int32_t writeAsync(const void* buffer, int32_t length, AsyncIONotify* notify);
  // Drains the ring and leaves the file with exactly the data written. Nothing once drained.
  void flush() override;
  // Drains, reopens the file with system buffering and moves to its start; later writes
  // overwrite it from there. Returns 0.
  int32_t rewind() override;

  // The writer thread's body.
  void run() override;

  // How often the producer has waited for a buffer to be freed by the writer thread.
  uint32_t getProducerWaits() const { return producerWaits.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    explicit Slot(uint32_t bufferSize);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    uint8_t* buffer;
    uint32_t fill = 0;
    std::vector<std::unique_ptr<AsyncIONotify>> notifications;
  };

  // Throws pendingError, if any, clearing it. REQUIRES: slotsLock held.
  void raisePendingError();
  // Waits until slots[current] is free, raising a pending error. `kick` first asks the writer
  // thread to retry a buffer whose write failed.
  void waitForCurrentSlot(bool kick);
  int32_t writeDirect(const void* buffer, int32_t length, std::unique_ptr<AsyncIONotify> notify);
  // Writes `slot` to the file and calls its notifications; on failure returns the error, bytesWritten being the file's
  // position.
  JError* writeSlot(Slot& slot);
  // Hands the last partial buffer over padded with zeros and waits until every buffer is in the
  // file. Returns the number of zero bytes added. After a raised error, the next call resumes.
  uint32_t drain();
  // Replaces the unbuffered file by a buffered one; `truncate` cuts it to bytesWritten.
  void reopen(bool truncate);

  std::string fileName;
  uint32_t bufferSize;
  bool direct = false;   // writes no longer go into the ring
  bool drained = false;  // the ring is in the file and bytesWritten is the true length
  uint32_t padding = 0;  // zero bytes the drain added
  std::unique_ptr<JFileSocket> file;
  uint64_t bytesWritten = 0;
  std::unique_ptr<JError> pendingError;
  uint32_t current = 0;
  std::vector<std::unique_ptr<Slot>> slots;
  JMutex slotsLock;
  JMutex fileLock;
  JFlag bufferFull{false, false};
  JFlag bufferFreed{false, false};
  JFlag stop{false, false};
  std::atomic<uint32_t> producerWaits{0};
};
