// FakeVideoServer.h - a video server for the stream client's tests: RPC set-up and media datagrams.
//
// Serves on 127.0.0.1 at an ephemeral port:
//   addUDPClient(port, ip)      kind 2: frames go to ip:port by UDP until this RPC connection ends
//   addIPMClient(nop)           kind 2: frames go to the multicast group (answered "ip", "port")
//   addSVCClient(atm_addr)      one-way: calls atm_addr; frames go over that circuit
//   tearDownSVCClient(...)      ends the circuit's frames with a disconnection packet (with the
//                               "id" when given)
//   getRawParams, getParams, getStat, setParams   the stream's values and the frames sent
// Every stream answer carries "StreamInfo" (the descriptor given), "Quality", "MaxFrameSize" and
// "Skip". Frames (NetFrames.h, video or audio by the descriptor's type) numbered from 1 are sent
// every `periodMs` to every subscriber, cut at `mtu`.
//
// Test controls change what the next frames look like: frame numbers to leave out, fragment
// order (reversed after the first, or fragments 0, 2, 1, ...), duplicates, the hold and
// disconnect flags, a disconnection packet, a stall, the end of every RPC connection.
//
// Thread safety: handlers run on the connections' threads, the frames on the server's sender
// thread; all shared state is under one mutex.
#pragma once

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/JParams.h"
#include "kvapi/kvutils/JRPCService.h"
#include "tests/peers/NetFrames.h"

class JDatagramSocket;
class JInetAddr;
class JIPMulticastSocket;
class JSocket;
class JSVCSocket;
struct StreamInfo;

class FakeVideoServer : public JRPCService {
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
  ~FakeVideoServer() override;

  // Frame numbers that are skipped (the count goes on).
  void dropFrames(const std::set<uint32_t>& numbers);
  void setOrder(Order order);
  void setDuplicates(bool on);
  void setDataLength(uint32_t bytes);
  // Every following frame carries `flags` in its header (0: none).
  void setFlags(uint32_t flags);
  // Sends one disconnection packet with `id` to every subscriber at the next tick.
  void sendDisconnectionPacket(uint32_t id);
  void setStalled(bool on);
  // Closes every RPC connection (the subscribers go with them).
  void closeRpcConnections() { closeConnections(); }

  // Number of frames sent to at least one subscriber, and of subscribers now.
  uint32_t framesSent();
  int subscriberCount();
  // Waits (at most `boundMs`) until `count` frames have been sent since the call.
  bool waitForFrames(uint32_t count, int boundMs);
  // The names of the requests served so far, in order (PING not included).
  std::vector<std::string> requests();

 protected:
  void declareMethods() override;
  void connectionClosed(JSocket& client) override;

 private:
  struct Subscriber {
    const JSocket* connection;
    std::unique_ptr<JInetAddr> udpTarget;
    bool multicast = false;
    std::unique_ptr<JSVCSocket> circuit;
    bool tornDown = false;
  };

  void addUDPClient(const JParams& request, JParams& answer, JSocket& client);
  void addIPMClient(const JParams& request, JParams& answer, JSocket& client);
  void addSVCClient(const JParams& request, JSocket& client);
  void tearDownSVCClient(const JParams& request, JParams& answer, JSocket& client);
  void getRawParams(const JParams& request, JParams& answer);
  void getParams(const JParams& request, JParams& answer);
  void getStat(const JParams& request, JParams& answer);
  void setParams(const JParams& request, JParams& answer);

  void streamAnswer(JParams& answer);
  void note(const char* request);
  void sendLoop();
  // The datagrams of the next frame in send order; empty when it is dropped.
  std::vector<netframes::Datagram> nextFrame();
  void sendTo(Subscriber& subscriber, const std::vector<netframes::Datagram>& datagrams);

  std::vector<uint8_t> descriptor;
  bool audio;
  Options options;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Subscriber>> subscribers;
  std::unique_ptr<JDatagramSocket> udp;
  std::unique_ptr<JIPMulticastSocket> group;
  uint16_t groupPort = 0;
  std::set<uint32_t> dropped;
  Order order = Order::InOrder;
  bool duplicates = false;
  uint32_t flags = 0;
  bool disconnectPending = false;
  uint32_t disconnectId = 0;
  bool stalled = false;
  uint32_t nextNumber = 1;
  uint32_t sent = 0;
  JParams kept;
  std::vector<std::string> seen;
  bool stopping = false;
  std::thread sender;
};
