// MediaServer.h - a video server's stream provider: the RPC requests of the network stream
// client and the media datagrams of one stream to every subscriber.
//
// Serves at the address given (port 0: an ephemeral one):
//   addUDPClient(port, ip)      frames go to ip:port by UDP until this RPC connection ends
//   addIPMClient(nop)           frames go to the multicast group (answered "ip", "port")
//   addSVCClient(atm_addr)      one-way: calls atm_addr; frames go over that circuit
//   tearDownSVCClient(...)      ends the circuit's frames with a disconnection packet (with the
//                               "id" when given)
//   getRawParams, getParams, getStat, setParams   the stream's values and the frames sent
// Every stream answer carries "StreamInfo" (the descriptor given), "Quality", "MaxFrameSize" and
// "Skip". Every `period` one frame of the source, numbered from 1, is cut at `mtu` and sent to
// every subscriber (once to the multicast group however many members it has); while nobody
// subscribes, no frame is taken. Requests the service cannot serve (no multicast here, an
// unreachable circuit) are answered with an error.
//
// Thread safety: handlers run on the connections' threads, the frames on the server's sender
// thread; all shared state is under one mutex, which the sender does not hold while the source
// makes a frame. The public members may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCService.h"
#include "tools/kvvideoserver/FrameSource.h"
#include "tools/kvvideoserver/MediaDatagrams.h"

class JDatagramSocket;
class JInetAddr;
class JIPMulticastSocket;
class JSocket;
class JSVCSocket;
struct StreamInfo;

namespace kvvideoserver {

class MediaServer : public JRPCService {
 public:
  struct Options {
    std::string host = "127.0.0.1";  // the RPC service's and the multicast interface's address
    uint16_t port = 0;
    std::string group = "239.255.42.9";
    uint16_t groupPort = 0;  // 0: an ephemeral port
    uint32_t mtu = 1472;     // datagram size of every fragment but the last
    std::chrono::nanoseconds period = std::chrono::milliseconds(20);
    int32_t quality = 7;
    int32_t maxFrameSize = 65000;
    int32_t skip = 1;
    bool atmMulticast = false;
    // Changes the datagrams of frame `number` before they are sent (emptied: the frame is left
    // out, its number used); for tests. Called on the sender thread, outside the server's lock.
    std::function<void(uint32_t number, std::vector<Datagram>& datagrams)> shape;
  };

  // Serves `descriptor` (copied) with the frames of `source` and starts sending. Throws the
  // JError* of a port that cannot be bound; without multicast on this host the service still
  // runs and refuses addIPMClient.
  MediaServer(const StreamInfo* descriptor, std::unique_ptr<FrameSource> source, const Options& options);
  ~MediaServer() override;
  MediaServer(const MediaServer&) = delete;
  MediaServer& operator=(const MediaServer&) = delete;

  // The multicast group's port, 0 without multicast.
  uint16_t multicastPort() const { return groupPort; }
  // Sends one disconnection packet with `id` to every subscriber at the next tick.
  void sendDisconnectionPacket(uint32_t id);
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
  void subscribe(std::unique_ptr<Subscriber> subscriber);
  void sendLoop();
  void sendTo(Subscriber& subscriber, const std::vector<Datagram>& datagrams);

  std::vector<uint8_t> descriptor;
  std::unique_ptr<FrameSource> source;
  Options options;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Subscriber>> subscribers;
  std::unique_ptr<JDatagramSocket> udp;
  std::unique_ptr<JIPMulticastSocket> group;
  uint16_t groupPort = 0;
  bool disconnectPending = false;
  uint32_t disconnectId = 0;
  uint32_t nextNumber = 1;
  uint32_t sent = 0;
  JParams kept;
  std::vector<std::string> seen;
  bool stopping = false;
  std::thread sender;
};

}  // namespace kvvideoserver
