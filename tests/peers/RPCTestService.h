// RPCTestService.h - the RPC service of the test peers: a handler of every kind, failures,
// remote error lists, serialised objects and a handler that waits to be released.
//
// Handlers:
//   echo(...)                 kind 0: answers every value of the request
//   add(a, b)                 kind 0: answers sum = a + b (64-bit); both required
//   fail(text)                kind 0: throws a JTextError holding `text`
//   remoteErrors(count)       kind 0: answers `count` remote errors, id n, "Threshold<n>", "out of range"
//   notify(...)               kind 1: keeps the request's values, answers nothing
//   lastNotification()        kind 0: answers the values that the last notify kept
//   whoAmI()                  kind 2: answers peer = the client's address as the server sees it
//   transform(cam, ids, names, tags)  kind 0: reads the serialised objects and answers them
//                             changed: cam.id + 1 with its presets reversed, ids reversed,
//                             names inverted (value -> key), tags with "seen" added
//   version()                 kind 0: answers version = "1.0"
//   setParams(...)            kind 0: keeps the request's values as the service's parameters
//   getParams(...)            kind 0: answers the parameters kept
//   hold()                    kind 0: waits until releaseHeld (at most 10 s), then answers
//
// Thread safety: handlers run on the connections' threads; the kept values have a lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCService.h"

class JInetAddr;

class RPCTestService : public JRPCService {
 public:
  // Started at once on `address`.
  RPCTestService(const JInetAddr& address, uint32_t* traceMask);
  ~RPCTestService() override;

  // Lets every hold call return, now and later.
  void releaseHeld();
  // Waits (at most `boundMs`) until `count` hold calls have begun; whether they have.
  bool waitForHeld(int count, int boundMs);

 protected:
  void declareMethods() override;

 private:
  void echo(const JParams& request, JParams& answer);
  void add(const JParams& request, JParams& answer);
  void fail(const JParams& request, JParams& answer);
  void remoteErrors(const JParams& request, JParams& answer);
  void notify(const JParams& request, JSocket& client);
  void lastNotification(const JParams& request, JParams& answer);
  void whoAmI(const JParams& request, JParams& answer, JSocket& client);
  void transform(const JParams& request, JParams& answer);
  void version(const JParams& request, JParams& answer);
  void setParams(const JParams& request, JParams& answer);
  void getParams(const JParams& request, JParams& answer);
  void hold(const JParams& request, JParams& answer);

  // Replaces the values of `to` by those of `from` under the lock.
  void copyKept(const JParams& from, JParams& to);

  std::mutex mutex;
  std::condition_variable changed;
  JParams notified;
  JParams parameters;
  int held = 0;
  bool released = false;
};
