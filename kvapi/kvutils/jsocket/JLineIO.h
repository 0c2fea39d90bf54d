// JLineIO.h - text lines and binary reads over any JSocket.
//
// Reads arrive in large pieces into one growing buffer and lines are cut out in place, so a
// burst of lines costs one socket read. A line ends at LF; a CR directly before that LF goes
// with it; any other CR and any zero byte belong to the line. Lines sent get CR LF appended.
// The line reader sets no upper bound on line length: the buffer doubles as needed and never
// shrinks; when it can grow no more, readLine raises JTextError. Growing neither fills nor copies
// the part not received yet, so a line costs about its own length in memory.
//
// A JLineIO owns the socket attached to it and deletes it on the next attach and in its
// destructor. Bytes received after the last returned line stay buffered for the next readLine
// or read, also after a time-out, an error or the end of the stream inside readLine.
//
// Thread safety: none; one thread at a time. Another thread may close the socket
// (getSocket()->close()) to end a blocked readLine or read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

class JSocket;

class JLineIO {
 public:
  // No socket; both buffers 256 bytes.
  JLineIO();
  // As JLineIO(), then attach(socket).
  explicit JLineIO(JSocket* socket);
  // Deletes the socket, if any.
  virtual ~JLineIO();
  JLineIO(const JLineIO&) = delete;
  JLineIO& operator=(const JLineIO&) = delete;

  // Deletes the socket held so far, takes ownership of `socket` (null allowed) and drops every
  // buffered byte.
  void attach(JSocket* socket);
  // The attached socket, still owned by this object; null when none.
  JSocket* getSocket() const { return socket; }

  // The next line, zero-terminated, without its line end; valid until the next readLine, read
  // or attach. Returns null at the end of the stream (the bytes of a partial line stay
  // buffered). The socket's JTimeoutError and JSysError pass through unchanged.
  // REQUIRES: a socket is attached.
  char* readLine();
  // Sends `text` followed by CR LF in one socket write and returns that write's result (a short
  // count is not retried). The socket's errors pass through.
  // REQUIRES: a socket is attached.
  int32_t writeLine(const char* text);
  // Reads exactly `count` bytes into `buffer`: buffered bytes first, then from the socket until
  // the count is reached or the stream ends. Returns the bytes delivered (fewer than `count`
  // only at the end of the stream). The socket's errors pass through.
  // REQUIRES: a socket is attached, count >= 0.
  int32_t read(void* buffer, int32_t count);

 private:
  struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
  };

  // Doubles the read buffer, keeping its bytes. Raises JTextError when it cannot.
  void growReadBuffer();

  JSocket* socket = nullptr;
  std::unique_ptr<char[], FreeBytes> readBuffer;  // the current line and whatever was received after it
  int32_t readCapacity = 0;
  std::unique_ptr<char[], FreeBytes> writeBuffer;  // the line being sent, with its line end
  size_t writeCapacity = 0;
  int32_t position = 0;  // bytes of readBuffer consumed by the lines already returned
  int32_t filled = 0;    // valid bytes in readBuffer
};
