// native_files.h - the descriptor calls under the file layer: open, transfer, seek, size, sync,
// and the wake-up of a transfer that waits on a FIFO or a device.
//
// Implemented by native_files_posix.cpp, the only file that sees the system's headers. Unless
// said otherwise a call returns a result >= 0 on success and -errno on failure. Descriptors are
// the system's and are not inherited by child processes.
// Thread safety: any thread; the calls keep no state of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvfiles::native {

enum class NodeType : uint8_t { Regular, Directory, Fifo, CharDevice, Socket, Other };

struct UnixTime {
  int64_t seconds;
  uint32_t nanoseconds;
};

// What the system tells of a file.
struct NodeInfo {
  NodeType type;
  uint64_t device;
  uint64_t inode;
  uint64_t size;
  uint64_t links;
  bool ownerWritable;
  UnixTime created;  // birth time where the file system keeps it, else the status change time
  UnixTime accessed;
  UnixTime written;
};

struct OpenFlags {
  bool read;
  bool write;
  bool create;
  bool exclusive;     // with create: fail with -EEXIST when the file exists
  bool writeThrough;  // every write reaches the device before it returns
};

// Returns the new descriptor. Without read and write the file is opened for reading.
int openFile(const std::string& path, const OpenFlags& flags);
int closeFile(int fd);
int infoOf(int fd, NodeInfo* info);
// Of the file at `path`, following links; a dangling link reports the link itself.
int infoAt(const std::string& path, NodeInfo* info);

// Return the byte count.
int64_t readSome(int fd, void* buffer, size_t size);
int64_t writeSome(int fd, const void* buffer, size_t size);
// The same for a pipe or FIFO: a write that finds no reader fails with -EPIPE and raises no
// SIGPIPE.
int64_t writeStream(int fd, const void* buffer, size_t size);
// `whence`: 0 from the start, 1 from the current position, 2 from the end. Returns the position.
int64_t seekFile(int fd, int64_t offset, int whence);
int truncateFile(int fd, int64_t length);
int syncFile(int fd);

// Switches `fd` to direct transfers (O_DIRECT); -EINVAL where the file system refuses them.
int enableDirectTransfers(int fd);
void adviseSequential(int fd);
int setNonBlocking(int fd);

// A descriptor that wake() makes readable for good, so that waitReady() returns at once.
int createWaker();
void wake(int waker);
// Waits until `fd` is readable (or writable with `forWrite`), or `waker` was woken. Returns 1
// when `fd` is ready, 0 when woken.
int waitReady(int fd, int waker, bool forWrite);

}  // namespace kvfiles::native
