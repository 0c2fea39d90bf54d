// FakeVideoServer.h - the video server of the stream client's tests: the bundled server's stream
// provider (tools/kvvideoserver/MediaServer.h) on 127.0.0.1 at an ephemeral port, serving test
// frames and test controls.
//
// Frames (NetFrames.h, video or audio by the descriptor's type) numbered from 1 are sent every
// `periodMs` to every subscriber, cut at `mtu`.
//
// Test controls change what the next frames look like: frame numbers to leave out, fragment
// order (reversed after the first, or fragments 0, 2, 1, ...), duplicates, the hold and
// disconnect flags, a disconnection packet, a stall, the end of every RPC connection.
//
// Thread safety: any member from any thread; the controls are under a lock of their own, taken
// by the server's sender thread while it makes a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/kvvideoserver/MediaServer.h"

struct StreamInfo;

class FakeVideoServer {
 public:
  enum class Order { InOrder, Reversed, SwapOneTwo };

  struct Options {
    uint32_t dataLength = 3000;  // frame data bytes
    uint32_t mtu = 1472;         // datagram size of every fragment but the last
    int periodMs = 20;           // one frame per field
    std::string group = "239.255.42.9";
    int32_t quality = 7;
    int32_t maxFrameSize = 65000;
    int32_t skip = 1;
    bool atmMulticast = false;
    // The data of frame `number` in place of the self-checking test data (empty: test data).
    std::function<std::vector<uint8_t>(uint32_t number)> payload;
  };

  // Serves `descriptor` (copied) and starts sending.
  FakeVideoServer(const StreamInfo* descriptor, const Options& options);
  ~FakeVideoServer();

  int32_t getPort() const { return server->getPort(); }

  // Frame numbers that are skipped (the count goes on).
  void dropFrames(const std::set<uint32_t>& numbers);
  void setOrder(Order order);
  void setDuplicates(bool on);
  void setDataLength(uint32_t bytes);
  // Every following frame carries `flags` in its header (0: none).
  void setFlags(uint32_t flags);
  // Sends one disconnection packet with `id` to every subscriber at the next tick.
  void sendDisconnectionPacket(uint32_t id) { server->sendDisconnectionPacket(id); }
  void setStalled(bool on);
  // Closes every RPC connection (the subscribers go with them).
  void closeRpcConnections() { server->closeRpcConnections(); }

  // Number of frames sent to at least one subscriber, and of subscribers now.
  uint32_t framesSent() { return server->framesSent(); }
  int subscriberCount() { return server->subscriberCount(); }
  // Waits (at most `boundMs`) until `count` frames have been sent since the call.
  bool waitForFrames(uint32_t count, int boundMs) { return server->waitForFrames(count, boundMs); }
  // The names of the requests served so far, in order (PING not included).
  std::vector<std::string> requests() { return server->requests(); }

  // The state of the test controls, shared with the frames and the shaping of the datagrams.
  struct Controls;

 private:
  std::shared_ptr<Controls> controls;
  std::unique_ptr<kvvideoserver::MediaServer> server;
};
