// NetSourceLink.h - what a network part holds of its stream server: the controller, the leaf and
// the receiving stream, and the error number of a failed connect.
//
// A network part (CANetSource, CVNetSource) opens the link on connect: a ServerController for
// (host, port, transport) that connects at once, with the part registered as its one leaf and
// the receiving stream created now. Closing removes the leaf and deletes the controller, which
// destroys the receiver. Parameter texts go to the server through the open controller.
//
// Thread safety: open runs on the control's thread or on a background connect thread, never
// while another call runs on the same link; the part's owner serialises them. receiverThread
// may be read by the link watch while the owner closes the link: the platform keeps a waited
// handle's object alive, and a closed handle makes the wait fail at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kvactivexctrl/pictor/internal/sources/NetSourceAddress.h"
#include "platform/win32.h"

class JError;
class JStream;
class ServerController;

class NetSourceLink {
 public:
  static constexpr int32_t kDefaultTimeoutMs = 5000;
  static constexpr int32_t kKeepAlivePeriodMs = 2000;

  // `transport` is the address code: 1 UDP, 2 ATM SVC, 4 IP multicast.
  NetSourceLink(NetSourceAddress server, int32_t transport);
  // Closes the link.
  ~NetSourceLink();
  NetSourceLink(const NetSourceLink&) = delete;
  NetSourceLink& operator=(const NetSourceLink&) = delete;

  // Creates the controller (replacing one kept before) and subscribes; returns the receiving
  // stream, null when the controller made none (the controller is then kept until the next
  // open or close). The controller's errors pass as thrown
  // (JError*) after the controller is deleted.
  JStream* open(bool audio);
  // Removes the leaf and deletes the controller; nothing without one.
  void close();
  bool isOpen() const { return controller != nullptr; }
  const std::string& host() const { return server.host; }
  int32_t port() const { return server.port; }

  // A negative value stores the default.
  void setTimeout(int32_t ms) { timeoutMs = ms < 0 ? kDefaultTimeoutMs : ms; }
  int32_t getTimeout() const { return timeoutMs; }
  int32_t getLeaf() const { return leaf; }

  // The handle of the receiving stream's thread (INVALID_HANDLE_VALUE without one), taken when
  // the link opened; it is signalled when the receiver ends. A link watch reads it while the
  // owner closes the link.
  HANDLE receiverThread() const { return thread.load(); }

  // The server's answer to "setParams" with `text`: 1 when it answered, 0 when it did not or
  // no link is open.
  int sendParams(const char* text);
  // The server's "getParams" and "getStat" texts (new[], the caller's) in `*text`; left
  // unchanged when it did not answer or no link is open.
  void getParams(char** text);
  void getStat(char** text);

  // The error number of a connect that threw `error` (logged and deleted); sleeps 0.5 s for an
  // unavailable multicast or ATM transport, as the server needs to settle before a retry.
  static int connectFailure(JError* error, const char* file, int line);

 private:
  NetSourceAddress server;
  int32_t transport;
  int32_t timeoutMs = kDefaultTimeoutMs;
  uint32_t leaf = static_cast<uint32_t>(-1);
  uint32_t traceMask = 0;
  ServerController* controller = nullptr;
  std::atomic<HANDLE> thread{INVALID_HANDLE_VALUE};
};
