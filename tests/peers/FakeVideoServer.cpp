// FakeVideoServer.cpp - the handlers, the subscribers and the sender thread of the fake server.
#include "tests/peers/FakeVideoServer.h"

#include <algorithm>
#include <chrono>

#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JIPMulticastSocket.h"
#include "kvapi/kvutils/JInetAddr.h"
#include "kvapi/kvutils/JLog.h"
#include "kvapi/kvutils/JSVCAddr.h"
#include "kvapi/kvutils/JSVCSocket.h"
#include "kvapi/kvutils/JUDPSocket.h"
#include "kvapi/kvutils/StreamInfo.h"

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kBurst = 32;  // datagrams sent before the sender yields a moment to the receiver

JInetAddr loopbackAddress(uint16_t port) {
  JInetAddr address;
  address.setDotted("127.0.0.1", port);
  return address;
}

}  // namespace

FakeVideoServer::FakeVideoServer(const StreamInfo* info, const Options& options)
    : JRPCService(loopbackAddress(0), false, nullptr, "FakeVideoServer"),
      descriptor(info->bytes(), info->bytes() + info->infoSize),
      audio(info->type == kStreamTypeAudio),
      options(options),
      udp(std::make_unique<JUDPSocket>(nullptr, "FakeVideoServer::udp")) {
  JUDPSocket sink(nullptr, "FakeVideoServer::port");
  sink.bind(0);
  groupPort = sink.getLocalPort();
  JInetAddr groupAddress;
  groupAddress.setDotted(options.group.c_str(), groupPort);
  try {
    group = std::make_unique<JIPMulticastSocket>(groupAddress, true, false, loopbackAddress(0), nullptr,
                                                 "FakeVideoServer::group");
    group->setMulticastOptions(1);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);  // no multicast here: the IPM tests skip
  }
  declareMethods();
  start();
  sender = std::thread([this] { sendLoop(); });
}

FakeVideoServer::~FakeVideoServer() {
  {
    std::lock_guard hold(mutex);
    stopping = true;
  }
  changed.notify_all();
  sender.join();
  shutdown();
}

void FakeVideoServer::declareMethods() {
  static constexpr HandlerRow kRows[] = {
      method<&FakeVideoServer::addUDPClient>("addUDPClient"),
      method<&FakeVideoServer::addIPMClient>("addIPMClient"),
      method<&FakeVideoServer::addSVCClient>("addSVCClient"),
      method<&FakeVideoServer::tearDownSVCClient>("tearDownSVCClient"),
      method<&FakeVideoServer::getRawParams>("getRawParams"),
      method<&FakeVideoServer::getParams>("getParams"),
      method<&FakeVideoServer::getStat>("getStat"),
      method<&FakeVideoServer::setParams>("setParams"),
      {},
  };
  setMethods(kRows);
}

void FakeVideoServer::note(const char* request) {
  std::lock_guard hold(mutex);
  seen.emplace_back(request);
}

void FakeVideoServer::streamAnswer(JParams& answer) {
  answer.setBinary("StreamInfo", descriptor.data(), static_cast<uint32_t>(descriptor.size()));
  answer.setInt64("Quality", options.quality);
  answer.setInt64("MaxFrameSize", options.maxFrameSize);
  answer.setInt64("Skip", options.skip);
}

void FakeVideoServer::addUDPClient(const JParams& request, JParams& answer, JSocket& client) {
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
  std::lock_guard hold(mutex);
  subscribers.push_back(std::move(subscriber));
}

void FakeVideoServer::addIPMClient(const JParams&, JParams& answer, JSocket& client) {
  note("addIPMClient");
  if (!group) throw new JTextError("no multicast", __FILE__, __LINE__);
  auto subscriber = std::make_unique<Subscriber>();
  subscriber->connection = &client;
  subscriber->multicast = true;
  answer.setString("ip", options.group);
  answer.setInt64("port", groupPort);
  streamAnswer(answer);
  std::lock_guard hold(mutex);
  subscribers.push_back(std::move(subscriber));
}

void FakeVideoServer::addSVCClient(const JParams& request, JSocket& client) {
  note("addSVCClient");
  std::string text;
  request.getStdString("atm_addr", text, true);
  auto subscriber = std::make_unique<Subscriber>();
  subscriber->connection = &client;
  subscriber->circuit = std::make_unique<JSVCSocket>(nullptr, "FakeVideoServer::svc");
  subscriber->circuit->setConnectTimeout(kConnectTimeoutMs);
  subscriber->circuit->connect(JSVCAddr(text.c_str()));
  std::lock_guard hold(mutex);
  subscribers.push_back(std::move(subscriber));
}

void FakeVideoServer::tearDownSVCClient(const JParams& request, JParams&, JSocket& client) {
  note("tearDownSVCClient");
  int32_t id = -1;
  request.getInt32("id", id, false);
  std::lock_guard hold(mutex);
  for (auto& subscriber : subscribers) {
    if (subscriber->connection != &client || !subscriber->circuit || subscriber->tornDown) continue;
    netframes::Datagram packet = netframes::packet(0xFFFFFFFFu, static_cast<uint32_t>(id), 0);
    subscriber->circuit->write(packet.data(), static_cast<int32_t>(packet.size()));
    subscriber->tornDown = true;
  }
}

void FakeVideoServer::getRawParams(const JParams&, JParams& answer) {
  note("getRawParams");
  streamAnswer(answer);
  answer.setBool("AtmMulticastEnabled", options.atmMulticast);
}

void FakeVideoServer::getParams(const JParams&, JParams& answer) {
  note("getParams");
  std::lock_guard hold(mutex);
  answer.addAll(kept);
}

void FakeVideoServer::getStat(const JParams&, JParams& answer) {
  note("getStat");
  std::lock_guard hold(mutex);
  answer.setInt64("framesSent", sent);
}

void FakeVideoServer::setParams(const JParams& request, JParams& answer) {
  note("setParams");
  std::lock_guard hold(mutex);
  kept.clear();
  kept.addAll(request);
  answer.addAll(request);
}

void FakeVideoServer::connectionClosed(JSocket& client) {
  std::lock_guard hold(mutex);
  std::erase_if(subscribers, [&](const auto& subscriber) { return subscriber->connection == &client; });
}

void FakeVideoServer::dropFrames(const std::set<uint32_t>& numbers) {
  std::lock_guard hold(mutex);
  dropped = numbers;
}

void FakeVideoServer::setOrder(Order newOrder) {
  std::lock_guard hold(mutex);
  order = newOrder;
}

void FakeVideoServer::setDuplicates(bool on) {
  std::lock_guard hold(mutex);
  duplicates = on;
}

void FakeVideoServer::setDataLength(uint32_t bytes) {
  std::lock_guard hold(mutex);
  options.dataLength = bytes;
}

void FakeVideoServer::setFlags(uint32_t newFlags) {
  std::lock_guard hold(mutex);
  flags = newFlags;
}

void FakeVideoServer::sendDisconnectionPacket(uint32_t id) {
  std::lock_guard hold(mutex);
  disconnectPending = true;
  disconnectId = id;
}

void FakeVideoServer::setStalled(bool on) {
  std::lock_guard hold(mutex);
  stalled = on;
}

uint32_t FakeVideoServer::framesSent() {
  std::lock_guard hold(mutex);
  return sent;
}

int FakeVideoServer::subscriberCount() {
  std::lock_guard hold(mutex);
  return static_cast<int>(subscribers.size());
}

std::vector<std::string> FakeVideoServer::requests() {
  std::lock_guard hold(mutex);
  return seen;
}

bool FakeVideoServer::waitForFrames(uint32_t count, int boundMs) {
  std::unique_lock hold(mutex);
  const uint32_t target = sent + count;
  return changed.wait_for(hold, std::chrono::milliseconds(boundMs), [&] { return sent >= target; });
}

std::vector<netframes::Datagram> FakeVideoServer::nextFrame() {
  const uint32_t number = nextNumber++;
  if (dropped.count(number)) return {};
  const std::vector<uint8_t> header =
      audio ? netframes::audioHeader(number, flags) : netframes::videoHeader(number, flags);
  std::vector<netframes::Datagram> datagrams =
      netframes::fragment(number, header,
                          options.payload ? options.payload(number) : netframes::frameData(number, options.dataLength),
                          options.mtu);
  if (order == Order::Reversed && datagrams.size() > 2) std::reverse(datagrams.begin() + 1, datagrams.end());
  if (order == Order::SwapOneTwo && datagrams.size() > 2) std::swap(datagrams[1], datagrams[2]);
  if (duplicates) {
    std::vector<netframes::Datagram> twice;
    for (const auto& datagram : datagrams) {
      twice.push_back(datagram);
      twice.push_back(datagram);
    }
    datagrams = std::move(twice);
  }
  return datagrams;
}

void FakeVideoServer::sendTo(Subscriber& subscriber, const std::vector<netframes::Datagram>& datagrams) {
  int burst = 0;
  for (const netframes::Datagram& datagram : datagrams) {
    const auto length = static_cast<int32_t>(datagram.size());
    try {
      if (subscriber.udpTarget)
        udp->sendTo(datagram.data(), length, 0, *subscriber.udpTarget);
      else if (subscriber.multicast)
        group->write(datagram.data(), length);
      else if (subscriber.circuit && !subscriber.tornDown)
        subscriber.circuit->write(datagram.data(), length);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      return;
    }
    if (++burst % kBurst == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void FakeVideoServer::sendLoop() {
  std::unique_lock hold(mutex);
  auto due = std::chrono::steady_clock::now();
  while (!stopping) {
    due += std::chrono::milliseconds(options.periodMs);
    changed.wait_until(hold, due, [&] { return stopping; });
    if (stopping || stalled) continue;
    if (disconnectPending) {
      disconnectPending = false;
      for (auto& subscriber : subscribers) sendTo(*subscriber, {netframes::packet(0xFFFFFFFFu, disconnectId, 0)});
    }
    if (subscribers.empty()) continue;
    const std::vector<netframes::Datagram> datagrams = nextFrame();
    bool multicastSent = false;
    for (auto& subscriber : subscribers) {
      if (subscriber->multicast && multicastSent) continue;  // one send reaches every member
      multicastSent = multicastSent || subscriber->multicast;
      sendTo(*subscriber, datagrams);
    }
    ++sent;
    changed.notify_all();
  }
}
