// DataReceiver.h - the thread of a remote copy that receives the archived frames of an interval
// from the storage manager and hands them to a media file writer.
//
// Only the storage manager's host may send the copy: a connection from any other address than
// the RPC connection's peer is closed (logged at level Warning) and the wait goes on.
//
// The copy stream, read after accepting that connection on the listening socket: frames, each a
// 16-byte header of four little-endian 32-bit words (time stamp low, time stamp high, extra
// value, byte length) and then the frame's bytes, until a header of 16 zero bytes. A frame holds
// at most kMaxFrameBytes; a longer one fails the reception ("Unable to read transmitted frame")
// without being read. Reads wait the receiver's time-out (5000 ms when it is negative); when the
// reading times out with a negative time-out the receiver closes the RPC connection, so that
// the storage manager call that waits without limit fails.
//
// Thread safety: the writer is used only by the receiver's thread while it runs. `lock` guards
// the listening socket's closing (closeListener, from the caller's thread) against the
// receiver's last step, and the closing of the RPC connection.
#pragma once

#include <cstdint>
#include <string>

#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessController.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JThread.h"

class FileOutput;
class JRPCClient;
class JSocket;
class JTCPSocket;

class StorageAccessController::DataReceiver : public JThread {
 public:
  static constexpr int32_t kBufferBytes = 131056;
  static constexpr int32_t kHeaderBytes = 16;
  static constexpr int32_t kMaxFrameBytes = kBufferBytes - kHeaderBytes;

  // None of the pointers is owned; all must outlive the thread. Reads the storage manager's
  // address from the client's connection.
  DataReceiver(JTCPSocket* listener, int32_t timeOut, FileOutput* writer, bool audio, JRPCClient* client);

  // Closes the listening socket under the lock, so that a receiver still waiting for its
  // connection gives up.
  void closeListener();

  // Valid once the thread has been joined.
  bool hasFailed() const { return failed; }
  const std::string& getErrorText() const { return errorText; }
  uint32_t getFrameCount() const { return frameCount; }

 private:
  void run() override;
  // The first connection from the storage manager's host; null when accepting fails (logged as
  // caught).
  JSocket* acceptFromManager();
  // Reads frames from `connection` until the end marker or a failure.
  void receive(JSocket* connection, uint8_t* buffer);
  // Reads exactly `count` bytes; false when the peer closes first. Raises the socket's errors.
  static bool readFully(JSocket* connection, uint8_t* buffer, int32_t count);
  // Hands one frame to the writer; false when the writer fails.
  bool write(const uint8_t* frame, uint32_t length, uint64_t timestamp, uint32_t extra);
  // Marks the reception failed with `text`, also logged at level Error.
  void fail(const char* text);

  JTCPSocket* listener;
  int32_t timeOut;
  FileOutput* writer;
  bool audio;
  JRPCClient* client;
  JInetAddr manager;  // no bytes when the client's peer could not be read
  JMutex lock;
  bool failed = false;
  std::string errorText;
  uint32_t frameCount = 0;
  bool timedOut = false;
};
