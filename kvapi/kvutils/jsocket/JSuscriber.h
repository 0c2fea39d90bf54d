// JSuscriber.h - a small command server: text commands from UDP datagrams and TCP lines.
//
// One thread waits on a UDP port and on a TCP port at once (flags bit 1 and bit 0), and hands
// every command to the handler: one per datagram (at most 1023 bytes; a longer datagram is
// dropped), one per line of each TCP client (a line ends at LF or a zero byte, a CR stays in it;
// lines shorter than 2 bytes are dropped, and a client whose 1024-byte line buffer fills without
// a line end is dropped as lost). A command the handler does not finish runs on a worker thread
// of its own; finished workers are deleted on every twelfth command of the process. The server
// writes its progress lines ("JSuscriber::processCommand", ...) to the standard output.
//
// Thread safety: the owner constructs, starts (JThread::start) and deletes the server; the
// handler runs as JSuscriberHandler.h says.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kvapi/kvutils/jthread/JThread.h"

class JSocket;
class JSuscriberHandler;
class JTCPSocket;
class JUDPSocket;

class JSuscriber : public JThread {
 public:
  static constexpr uint32_t kServeTcp = 1;
  static constexpr uint32_t kServeUdp = 2;

  // A listening JTCPSocket on `port` when flags has kServeTcp, a JUDPSocket bound to it when it
  // has kServeUdp (both on every address). Raises their JSysErrors. The thread is not started.
  JSuscriber(int port, JSuscriberHandler* handler, uint32_t flags);
  // Stops and joins the thread, deletes the clients' sockets and the server's, and the workers
  // that have ended. Workers still running are left to end on their own.
  ~JSuscriber() override;

  // The server loop, until the destructor stops it. A JSysError of the wait or of an accept ends
  // it (the thread base logs it), as does an error of the handler's processCommand.
  void run() override;

 private:
  struct ClientSlot {
    std::unique_ptr<JSocket> socket;
    char line[1024];
    uint32_t fill = 0;
  };

  void readDatagram();
  void acceptClient();
  // Reads what client `index` sent; false when the client is lost (and removed).
  bool serveClient(size_t index);
  void processCommand(const char* command, JSocket* client);
  void collectFinishedWorkers();

  std::unique_ptr<JUDPSocket> udp;
  std::unique_ptr<JTCPSocket> listener;
  std::vector<ClientSlot> clients;
  std::vector<JThread*> workers;
  int32_t workerCount = 0;
  JSuscriberHandler* handler;
  uint32_t flags;
  std::atomic<bool> stopping{false};
};
