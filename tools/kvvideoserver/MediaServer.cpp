// MediaServer.cpp - the handlers, the subscribers and the sender thread of a stream provider.
#include "tools/kvvideoserver/MediaServer.h"

#include <algorithm>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jatm/JSVCAddr.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"
#include "kvapi/kvutils/jsocket/JIPMulticastSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace kvvideoserver {

namespace {

// Runs one media stream for many receivers: RPC handlers edit a subscriber list, and a single
// sender thread takes a frame per tick, cuts it into datagrams and sends them by UDP, multicast or
// circuit. Each subscriber is tied to the RPC connection that asked for it and goes when that
// connection closes. One mutex guards the list, the counters and the kept parameters, and the
// sender gives it up while it waits or a frame is made. Construction opens the sockets, then
// starts the service, then the sender.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kBurst = 32;  // datagrams sent before the sender yields a moment to the receiver

JInetAddr addressOf(const std::string& host, uint16_t port) {
  JInetAddr address;
  address.setDotted(host.c_str(), port);
  return address;
}

// Binding to port 0 lets the system pick a free port, whose number is then read back.
uint16_t ephemeralUdpPort() {
  JUDPSocket probe(nullptr, "MediaServer::port");
  probe.bind(0);
  return static_cast<uint16_t>(probe.getLocalPort());
}

}  // namespace

MediaServer::MediaServer(const StreamInfo* info, std::unique_ptr<FrameSource> frames, const Options& options)
    : JRPCService(addressOf(options.host, options.port), false, nullptr, "MediaServer"),
      descriptor(info->bytes(), info->bytes() + info->infoSize),
      source(std::move(frames)),
      options(options),
      udp(std::make_unique<JUDPSocket>(nullptr, "MediaServer::udp")) {
  groupPort = options.groupPort != 0 ? options.groupPort : ephemeralUdpPort();
  try {
    group = std::make_unique<JIPMulticastSocket>(addressOf(options.group, groupPort), true, false,
                                                 addressOf(options.host, 0), nullptr, "MediaServer::group");
    group->setMulticastOptions(1);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);  // no multicast here: addIPMClient is refused
    group.reset();
    groupPort = 0;
  }
  declareMethods();
  start();
  // Started last, since the loop uses the sockets, the source and the options at once.
  sender = std::thread([this] { sendLoop(); });
}

MediaServer::~MediaServer() {
  {
    // Set under the mutex so that the sender cannot miss it between testing the flag and going to
    // sleep.
    std::lock_guard hold(mutex);
    stopping = true;
  }
  changed.notify_all();
  sender.join();
  // Stops the service while this class's members still exist: handlers use them, and they are
  // destroyed before the base class.
  shutdown();
}

void MediaServer::declareMethods() {
  static constexpr HandlerRow kRows[] = {
      method<&MediaServer::addUDPClient>("addUDPClient"),
      method<&MediaServer::addIPMClient>("addIPMClient"),
      method<&MediaServer::addSVCClient>("addSVCClient"),
      method<&MediaServer::tearDownSVCClient>("tearDownSVCClient"),
      method<&MediaServer::getRawParams>("getRawParams"),
      method<&MediaServer::getParams>("getParams"),
      method<&MediaServer::getStat>("getStat"),
      method<&MediaServer::setParams>("setParams"),
      {},
  };
  setMethods(kRows);
}

// Takes the mutex itself, so a handler must call it before locking; the mutex is not recursive.
// Requests are noted on entry, so refused ones are listed too.
void MediaServer::note(const char* request) {
  std::lock_guard hold(mutex);
  seen.emplace_back(request);
}

// Needs no lock: the descriptor and the options do not change after construction.
void MediaServer::streamAnswer(JParams& answer) {
  answer.setBinary("StreamInfo", descriptor.data(), static_cast<uint32_t>(descriptor.size()));
  answer.setInt64("Quality", options.quality);
  answer.setInt64("MaxFrameSize", options.maxFrameSize);
  answer.setInt64("Skip", options.skip);
}

// Handlers call this last, so a request that throws earlier leaves no entry behind.
void MediaServer::subscribe(std::unique_ptr<Subscriber> subscriber) {
  std::lock_guard hold(mutex);
  subscribers.push_back(std::move(subscriber));
}

void MediaServer::addUDPClient(const JParams& request, JParams& answer, JSocket& client) {
  note("addUDPClient");
  int32_t port = 0;
  std::string ip;
  request.getInt32("port", port, true);
  request.getStdString("ip", ip, true);
  auto subscriber = std::make_unique<Subscriber>();
  subscriber->connection = &client;
  subscriber->udpTarget = std::make_unique<JInetAddr>();
  subscriber->udpTarget->setDotted(ip.c_str(), static_cast<uint16_t>(port));
  streamAnswer(answer);
  subscribe(std::move(subscriber));
}

void MediaServer::addIPMClient(const JParams&, JParams& answer, JSocket& client) {
  note("addIPMClient");
  if (!group) throw new JTextError("no multicast", __FILE__, __LINE__);
  auto subscriber = std::make_unique<Subscriber>();
  subscriber->connection = &client;
  subscriber->multicast = true;
  answer.setString("ip", options.group);
  answer.setInt64("port", groupPort);
  streamAnswer(answer);
  subscribe(std::move(subscriber));
}

void MediaServer::addSVCClient(const JParams& request, JSocket& client) {
  note("addSVCClient");
  std::string text;
  request.getStdString("atm_addr", text, true);
  auto subscriber = std::make_unique<Subscriber>();
  subscriber->connection = &client;
  subscriber->circuit = std::make_unique<JSVCSocket>(nullptr, "MediaServer::svc");
  subscriber->circuit->setConnectTimeout(kConnectTimeoutMs);
  // Connects before the mutex is taken, so a slow or failing call does not hold up the sender or
  // the other handlers.
  subscriber->circuit->connect(JSVCAddr(text.c_str()));
  subscribe(std::move(subscriber));
}

void MediaServer::tearDownSVCClient(const JParams& request, JParams&, JSocket& client) {
  note("tearDownSVCClient");
  // The default -1 goes out as 0xFFFFFFFF in the packet's second word.
  int32_t id = -1;
  request.getInt32("id", id, false);
  // Frames are also sent under this mutex, so the disconnection packet cannot land between the
  // fragments of one. The entry stays in the list, still counted, until its connection closes;
  // tornDown keeps later frames off the circuit.
  std::lock_guard hold(mutex);
  for (auto& subscriber : subscribers) {
    if (subscriber->connection != &client || !subscriber->circuit || subscriber->tornDown) continue;
    const Datagram packet = disconnectionPacket(static_cast<uint32_t>(id));
    subscriber->circuit->write(packet.data(), static_cast<int32_t>(packet.size()));
    subscriber->tornDown = true;
  }
}

void MediaServer::getRawParams(const JParams&, JParams& answer) {
  note("getRawParams");
  streamAnswer(answer);
  answer.setBool("AtmMulticastEnabled", options.atmMulticast);
}

void MediaServer::getParams(const JParams&, JParams& answer) {
  note("getParams");
  std::lock_guard hold(mutex);
  answer.addAll(kept);
}

void MediaServer::getStat(const JParams&, JParams& answer) {
  note("getStat");
  std::lock_guard hold(mutex);
  answer.setInt64("framesSent", sent);
}

void MediaServer::setParams(const JParams& request, JParams& answer) {
  note("setParams");
  std::lock_guard hold(mutex);
  // The new set replaces the old one instead of merging with it. The values are only kept and
  // echoed; the stream goes on with its construction options.
  kept.clear();
  kept.addAll(request);
  answer.addAll(request);
}

void MediaServer::connectionClosed(JSocket& client) {
  std::lock_guard hold(mutex);
  // Removes every entry of the connection, which may have subscribed more than once. The mutex
  // keeps the sender from using an entry while it is destroyed.
  std::erase_if(subscribers, [&](const auto& subscriber) { return subscriber->connection == &client; });
}

void MediaServer::sendDisconnectionPacket(uint32_t id) {
  std::lock_guard hold(mutex);
  // Only leaves a note for the sender, which acts on it at its next tick. Two calls before that
  // tick give one packet, with the later id.
  disconnectPending = true;
  disconnectId = id;
}

uint32_t MediaServer::framesSent() {
  std::lock_guard hold(mutex);
  return sent;
}

int MediaServer::subscriberCount() {
  std::lock_guard hold(mutex);
  return static_cast<int>(subscribers.size());
}

std::vector<std::string> MediaServer::requests() {
  std::lock_guard hold(mutex);
  return seen;
}

bool MediaServer::waitForFrames(uint32_t count, int boundMs) {
  std::unique_lock hold(mutex);
  // Counts from the moment of the call: with 10 frames sent and a count of 3, the wait ends at 13.
  // Returns false if the time runs out first.
  const uint32_t target = sent + count;
  return changed.wait_for(hold, std::chrono::milliseconds(boundMs), [&] { return sent >= target; });
}

// Called with the mutex held. A torn-down circuit matches no branch and gets nothing.
void MediaServer::sendTo(Subscriber& subscriber, const std::vector<Datagram>& datagrams) {
  int burst = 0;
  for (const Datagram& datagram : datagrams) {
    const auto length = static_cast<int32_t>(datagram.size());
    try {
      if (subscriber.udpTarget)
        udp->sendTo(datagram.data(), length, 0, *subscriber.udpTarget);
      else if (subscriber.multicast)
        group->write(datagram.data(), length);
      else if (subscriber.circuit && !subscriber.tornDown)
        subscriber.circuit->write(datagram.data(), length);
    } catch (JError* error) {
      // A failed send drops the rest of this frame for this subscriber only; it stays subscribed
      // and is tried again with the next frame.
      logCatch(error, __FILE__, __LINE__);
      return;
    }
    // A frame of 45 datagrams pauses once, after the 32nd.
    if (++burst % kBurst == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void MediaServer::sendLoop() {
  std::unique_lock hold(mutex);
  auto due = std::chrono::steady_clock::now();
  MediaFrame frame;
  while (!stopping) {
    // Ticks advance from the previous due time, not from now, so delays do not add up. With a 20
    // ms period, a frame begun at 20 and done at 70 is followed at once by the ticks due at 40 and
    // 60, then by a wait until 80.
    due += options.period;
    // Only stopping ends the wait early; the wake-ups meant for waitForFrames do not shorten a
    // tick.
    changed.wait_until(hold, due, [&] { return stopping; });
    if (stopping) break;
    if (disconnectPending) {
      disconnectPending = false;
      for (auto& subscriber : subscribers) sendTo(*subscriber, {disconnectionPacket(disconnectId)});
    }
    if (subscribers.empty()) continue;
    // The source may take a while (a coder catching up): the handlers must not wait for it.
    const uint32_t number = nextNumber;
    // From here to the relock the subscriber list may change, so nothing taken from it may be kept
    // across the gap.
    hold.unlock();
    std::vector<Datagram> datagrams;
    const bool made = source->next(number, frame);
    if (made) {
      datagrams = fragment(number, frame.header, frame.data, options.mtu);
      if (options.shape) options.shape(number, datagrams);
    }
    hold.lock();
    if (!made) continue;
    ++nextNumber;
    // Everyone may have left while the frame was made. Its number is used up, but it does not
    // count as sent.
    if (subscribers.empty()) continue;
    bool multicastSent = false;
    for (auto& subscriber : subscribers) {
      if (subscriber->multicast && multicastSent) continue;  // one send reaches every member
      multicastSent = multicastSent || subscriber->multicast;
      sendTo(*subscriber, datagrams);
    }
    // Counted once per frame, however many subscribers it went to.
    ++sent;
    changed.notify_all();
  }
}

}  // namespace kvvideoserver
