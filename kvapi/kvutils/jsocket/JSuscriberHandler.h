// JSuscriberHandler.h - what the owner of a subscriber server implements: the command handler.
//
// Thread safety: processCommand and clientLost run on the server thread; runCommand runs on a
// worker thread of its own, concurrently with the server thread and with other workers.
#pragma once

class JSocket;

class JSuscriberHandler {
 public:
  virtual ~JSuscriberHandler() = default;
  // Handles `command`; returns non-zero when done, 0 to have runCommand run it on a new worker.
  // `client` is the TCP client's socket, null for a command that came as a datagram. An error it
  // raises ends the server thread.
  virtual int processCommand(const char* command, JSocket* client) = 0;
  // Runs a command that processCommand left; an error it raises ends only its worker.
  virtual void runCommand(const char* command, JSocket* client) = 0;
  // Called before the server deletes `client`'s socket; the socket must not be used afterwards.
  virtual void clientLost(JSocket* client) = 0;
};
