/*
 * Receives a copied stream over TCP and writes it frame by frame to a file writer. The constructor
 * notes the address of the client's peer, and run then accepts one connection from that address
 * and reads headers and frames until an all-zero header or a failure. Failures leave a flag and a
 * text behind, and a read time-out is noted separately because run may then close the client's
 * socket. closeListener takes the same lock as the end of run, but not the one-time wait for a
 * connection, which runs unlocked.
 */
#include "controls/StorageAccessManagerCtrl/Internal/DataReceiver.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/core/TextCase.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"

namespace {

constexpr int kLevelInfo = 8;
constexpr int kLevelWarning = 9;
constexpr int kLevelError = 11;
constexpr int32_t kDefaultReadTimeOut = 5000;
constexpr uint32_t kCodecKvv2 = fourCC("KVV2");

// Reads the least significant byte first on any host: 10 27 00 00 (hex) gives 10000.
uint32_t wordAt(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// A temporal video frame is a key frame when the two low bits of its byte 4 are both 0.
bool isKeyFrame(const FileOutput& writer, bool audio, const uint8_t* frame, uint32_t length) {
  // Audio and frames under 8 bytes count as key frames, which also keeps the read of byte 4 below
  // inside the frame.
  if (audio || length < 8) return true;
  const FileInfo* info = writer.getFileInfo();
  const StreamRecord* record = info ? info->stream(info->videoStream) : nullptr;
  const StreamInfo* descriptor = record ? record->descriptor : nullptr;
  // Without a stream descriptor, or with another codec, the frame bits are not examined and the
  // frame counts as a key frame.
  if (!descriptor || descriptor->video.bmi.biCompression != kCodecKvv2) return true;
  // Example: a byte 4 of 0x04 is a key frame, 0x05 is not.
  return (frame[4] & 3) == 0;
}

}  // namespace

StorageAccessController::DataReceiver::DataReceiver(JTCPSocket* listener, int32_t timeOut, FileOutput* writer,
                                                    bool audio, JRPCClient* client)
    : listener(listener), timeOut(timeOut), writer(writer), audio(audio), client(client) {
  try {
    // This address decides which connection acceptFromManager lets in, so the client should be
    // connected before the receiver is built. An error here is logged and construction still
    // completes.
    if (client->getSocket()) {
      const std::unique_ptr<JSockAddr> peer(client->getSocket()->getPeerAddress());
      manager = *peer;
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void StorageAccessController::DataReceiver::closeListener() {
  // run does not hold this lock while it waits in accept, so the call need not wait for a
  // connection to arrive.
  JAutoLock hold(lock);
  listener->close();
}

void StorageAccessController::DataReceiver::run() {
  initWinsock();
  // One buffer holds the header and, straight after it, the frame, so it must have room for
  // kHeaderBytes + kMaxFrameBytes.
  std::vector<uint8_t> buffer(kBufferBytes);
  JSocket* const connection = acceptFromManager();
  if (connection) {
    receive(connection, buffer.data());
    JAutoLock hold(lock);
    // Only a negative time-out setting combined with a timed-out read closes the client's own
    // socket; other failures leave it open.
    if (timeOut < 0 && timedOut && client->getSocket()) client->getSocket()->close();
    delete connection;
  }
  cleanupWinsock();
}

JSocket* StorageAccessController::DataReceiver::acceptFromManager() {
  for (;;) {
    JSockAddr* accepted = nullptr;
    JSocket* connection = nullptr;
    try {
      connection = listener->accept(&accepted);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      // An error from accept ends the wait, and run then finishes without receiving anything.
      return nullptr;
    }
    const std::unique_ptr<JSockAddr> peer(accepted);
    // The family must be 2 (AF_INET) on both sides before the addresses are compared. A refused
    // peer is logged and deleted, and the loop waits for the next one.
    const bool fromManager = peer && peer->getFamily() == manager.getFamily() && manager.getFamily() == 2 &&
                             JInetAddr(*peer).getAddress() == manager.getAddress();
    if (fromManager) return connection;
    const std::string line = "Remote Backup: connection from " + (peer ? peer->toString() : std::string("?")) +
                             " refused, the copy comes from " + manager.toString();
    log(kLevelWarning, line.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
    delete connection;
  }
}

void StorageAccessController::DataReceiver::receive(JSocket* connection, uint8_t* buffer) {
  try {
    // A negative setting still gets a finite read time-out, 5000 ms.
    connection->setReadTimeout(timeOut < 0 ? kDefaultReadTimeOut : timeOut);
    for (;;) {
      if (!readFully(connection, buffer, kHeaderBytes)) {
        fail("Remote Backup Failed: Unable to read transmitted buffer header");
        return;
      }
      static const uint8_t kEndMarker[kHeaderBytes] = {};
      // Tested before decoding, since the marker would otherwise read as an empty frame. A zero
      // length with a non-zero timestamp or extra word is not the end: readFully succeeds at once
      // for 0 bytes and the frame is written.
      if (std::memcmp(buffer, kEndMarker, kHeaderBytes) == 0) {
        log(kLevelInfo, "Remote Backup \"end of file\" marker field header...", __FILE__, __LINE__,
            typeNameOf(*this).c_str(), nullptr);
        return;
      }
      // Header layout, low byte first: bytes 0 to 7 timestamp, 8 to 11 extra word, 12 to 15 frame
      // length.
      const uint64_t timestamp = uint64_t{wordAt(buffer)} | uint64_t{wordAt(buffer + 4)} << 32;
      const uint32_t extra = wordAt(buffer + 8);
      const uint32_t length = wordAt(buffer + 12);
      uint8_t* frame = buffer + kHeaderBytes;
      // The length comes from the connection, so it is checked before the read; the frame then
      // fits the buffer and the cast to int32_t cannot turn negative.
      if (length > static_cast<uint32_t>(kMaxFrameBytes) || !readFully(connection, frame, int32_t(length))) {
        fail("Remote Backup Failed: Unable to read transmitted frame");
        return;
      }
      if (!write(frame, length, timestamp, extra)) {
        fail("Remote Backup Failed: Couldn't write received field on disk");
        return;
      }
      // Counts only frames that were written.
      ++frameCount;
    }
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    // A time-out is recognised by the error's text alone, so this string must match the wording
    // that the socket code raises.
    timedOut = equalsIgnoringCase(text, "Time out!");
    logCatch(error, __FILE__, __LINE__);
    fail("Remote Backup Failed: Remote host must be down");
  }
}

bool StorageAccessController::DataReceiver::readFully(JSocket* connection, uint8_t* buffer, int32_t count) {
  // A stream read may return less than was asked: a 16-byte header can arrive as 10 bytes and then
  // 6. A result of 0 or less before `count` is reached gives false.
  for (int32_t got = 0; got < count;) {
    const int32_t read = connection->read(buffer + got, count - got);
    if (read <= 0) return false;
    got += read;
  }
  return true;
}

bool StorageAccessController::DataReceiver::write(const uint8_t* frame, uint32_t length, uint64_t timestamp,
                                                  uint32_t extra) {
  const FileInfo* info = writer->getFileInfo();
  // The stream number is looked up for each frame; 0 is used when the writer has no file
  // information.
  const int stream = info ? (audio ? info->audioStream : info->videoStream) : 0;
  try {
    writer->writeSample(stream, length, frame, 0, 0, isKeyFrame(*writer, audio, frame, length), timestamp, extra);
    return true;
  } catch (JError* error) {
    // Turned into false here so that receive reports a disk failure; its own handler would report
    // the remote host as down.
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}

void StorageAccessController::DataReceiver::fail(const char* text) {
  // Reached on failures only; the end marker returns from receive without setting the flag.
  failed = true;
  errorText = text;
  log(kLevelError, text, __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
}
