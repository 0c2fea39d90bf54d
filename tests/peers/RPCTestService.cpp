// RPCTestService.cpp - the handlers of the test peers' service.
#include "tests/peers/RPCTestService.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"
#include "tests/peers/RPCTestObjects.h"

namespace {

// Bounds a hold call that nobody releases, so that a connection's thread cannot wait for ever.
constexpr auto kHoldLimit = std::chrono::seconds(10);

}  // namespace

RPCTestService::RPCTestService(const JInetAddr& address, uint32_t* traceMask)
    : JRPCService(address, false, traceMask, "RPCTestService") {
  // The table must be set before start() lets requests in. A virtual call in a constructor runs
  // this class's own version.
  declareMethods();
  start();
}

RPCTestService::~RPCTestService() {
  // Waiting hold calls are released before the shutdown; otherwise they could go on waiting until
  // kHoldLimit while the service is being taken down.
  releaseHeld();
  shutdown();
}

void RPCTestService::declareMethods() {
  // Deliberately out of order: the server sorts its table.
  static constexpr HandlerRow kRows[] = {
      method<&RPCTestService::version>("version"),
      method<&RPCTestService::echo>("echo"),
      method<&RPCTestService::add>("add"),
      method<&RPCTestService::fail>("fail"),
      method<&RPCTestService::remoteErrors>("remoteErrors"),
      method<&RPCTestService::notify>("notify"),
      method<&RPCTestService::lastNotification>("lastNotification"),
      method<&RPCTestService::whoAmI>("whoAmI"),
      method<&RPCTestService::transform>("transform"),
      method<&RPCTestService::hold>("hold"),
      method<&RPCTestService::setParams>("setParams"),
      method<&RPCTestService::getParams>("getParams"),
      {},
  };
  // The table is static, so its rows outlive this call. Its handlers have three shapes: request
  // and answer, request and client, or all three.
  setMethods(kRows);
}

void RPCTestService::echo(const JParams& request, JParams& answer) { answer.addAll(request); }

void RPCTestService::add(const JParams& request, JParams& answer) {
  int64_t a = 0;
  int64_t b = 0;
  request.getInt64("a", a, true);
  request.getInt64("b", b, true);
  answer.setInt64("sum", a + b);
}

void RPCTestService::fail(const JParams& request, JParams&) {
  std::string text;
  request.getStdString("text", text, true);
  // Thrown as a pointer, so whoever catches it owns the error and has to delete it.
  throw new JTextError(text.c_str(), __FILE__, __LINE__);
}

void RPCTestService::remoteErrors(const JParams& request, JParams& answer) {
  int32_t count = 0;
  request.getInt32("count", count, true);
  // Writes into the answer itself. A count of 2 adds Threshold0 and Threshold1; zero or less adds
  // none.
  JRPCRemoteError errors(&answer);
  for (int32_t n = 0; n < count; ++n) errors.addError(n, ("Threshold" + std::to_string(n)).c_str(), "out of range");
}

// Serves both directions: a request into the kept values, and the kept values into an answer. One
// lock spans clear and addAll, so no reader sees a half-filled set. The two arguments must be
// different objects, since the target is emptied first.
void RPCTestService::copyKept(const JParams& from, JParams& to) {
  std::lock_guard guard(mutex);
  to.clear();
  to.addAll(from);
}

void RPCTestService::notify(const JParams& request, JSocket&) { copyKept(request, notified); }

void RPCTestService::lastNotification(const JParams&, JParams& answer) { copyKept(notified, answer); }

void RPCTestService::whoAmI(const JParams&, JParams& answer, JSocket& client) {
  // The address returned is owned here and freed when the handler ends.
  const std::unique_ptr<JSockAddr> peer(client.getPeerAddress());
  answer.setString("peer", peer->toString());
}

void RPCTestService::transform(const JParams& request, JParams& answer) {
  JParams source;
  source.addAll(request);
  JRPCDeserialisation in(&source, false);
  TestCamera cam;
  jrpc_vector<int32_t> ids;
  jrpc_map<std::string, int32_t> names;
  jrpc_set<std::string> tags;
  in.readObject("cam", cam, true);
  in.readObject("ids", ids, true);
  in.readObject("names", names, true);
  in.readObject("tags", tags, true);

  cam.id += 1;
  std::reverse(cam.presets.begin(), cam.presets.end());
  std::reverse(ids.begin(), ids.end());
  jrpc_map<int32_t, std::string> inverted;
  // When two names share a value, the one visited later wins, so the answer can hold fewer entries
  // than the request.
  for (const auto& [key, value] : names) inverted[value] = key;
  // A set, so a request that already has "seen" gets its tags back unchanged.
  tags.insert("seen");

  JRPCSerialisation out(&answer);
  out.writeObject("cam", cam);
  out.writeObject("ids", ids);
  out.writeObject("names", inverted);
  out.writeObject("tags", tags);
}

void RPCTestService::version(const JParams&, JParams& answer) { answer.setString("version", "1.0"); }

void RPCTestService::setParams(const JParams& request, JParams&) { copyKept(request, parameters); }

void RPCTestService::getParams(const JParams&, JParams& answer) { copyKept(parameters, answer); }

void RPCTestService::hold(const JParams&, JParams&) {
  std::unique_lock lock(mutex);
  // Counts calls begun and is never lowered, so waitForHeld also counts calls that have already
  // returned.
  ++held;
  // Waiters for the count and for the release share one condition variable, so all are woken and
  // each tests its own predicate.
  changed.notify_all();
  // The wait gives up the mutex, so other handlers can go on. Its result is ignored: a call that
  // times out answers just like a released one.
  changed.wait_for(lock, kHoldLimit, [this] { return released; });
}

void RPCTestService::releaseHeld() {
  std::lock_guard guard(mutex);
  // Never reset, so later hold calls return at once.
  released = true;
  changed.notify_all();
}

bool RPCTestService::waitForHeld(int count, int boundMs) {
  std::unique_lock lock(mutex);
  // Returns at once when enough calls have already begun, and false if the bound passes first.
  return changed.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return held >= count; });
}
