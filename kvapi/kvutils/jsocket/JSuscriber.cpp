// JSuscriber.cpp - the subscriber server's loop, its TCP line reader and its workers.
#include "kvapi/kvutils/jsocket/JSuscriber.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocketSet.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jsocket/JSuscriberHandler.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Runs a command server on one thread. Each pass waits for readable sockets, then takes a
// datagram, a new connection and the clients' bytes in that order. Complete commands go to the
// handler first, and those it declines go to a worker thread each. The slots and the worker list
// are touched by the server thread alone until the destructor has joined it.
constexpr int32_t kMaxDatagramCommand = 1023;
constexpr uint32_t kCleanUpAfter = 10;

// Commands processed by every server of the process, for the clean-up of finished workers.
std::atomic<uint32_t> commandsProcessed{0};

// What a worker gets: its own copy of the command.
struct StarterArgument {
  // A copy, because the caller's text lies in a receive buffer that is reused while the worker
  // runs.
  std::string command;
  JSocket* client;
  JSuscriberHandler* handler;
};

void runStarter(void* argument) {
  // Takes ownership, so the argument is freed also when runCommand raises.
  const std::unique_ptr<StarterArgument> start(static_cast<StarterArgument*>(argument));
  std::fputs("JSuscriberStarter\n", stdout);
  start->handler->runCommand(start->command.c_str(), start->client);
}

}  // namespace

JSuscriber::JSuscriber(int port, JSuscriberHandler* handler, uint32_t flags)
    : JThread(""), handler(handler), flags(flags) {
  // Both sockets can use the same port number, since TCP and UDP ports are separate.
  if (flags & kServeTcp) listener = std::make_unique<JTCPSocket>(port, nullptr, "unnamed");
  if (flags & kServeUdp) udp = std::make_unique<JUDPSocket>(port);
}

JSuscriber::~JSuscriber() {
  stopping = true;
  // Comes before any socket is deleted, because the loop uses them until it ends.
  join();
  clients.clear();
  udp.reset();
  listener.reset();
  for (JThread*& worker : workers)
    if (worker && worker->isFinished()) {
      delete worker;
      worker = nullptr;
    }
}

void JSuscriber::run() {
  while (!stopping) {
    JSocketSet ready;
    if (udp) ready.add(*udp);
    if (listener) ready.add(*listener);
    for (const ClientSlot& client : clients) ready.add(*client.socket);
    try {
      // The one-second limit lets an idle loop look at `stopping` again; the time-out it raises is
      // deleted and starts the next pass.
      selectSockets(ready, noSocketSet, noSocketSet, JTime(1, 0));
    } catch (JError* error) {
      if (!dynamic_cast<JTimeoutError*>(error)) throw;
      delete error;
      continue;
    }
    if (udp && ready.contains(*udp)) readDatagram();
    if (!listener) continue;
    // A client accepted here is not in `ready`, so it is first read in the next pass.
    if (ready.contains(*listener)) acceptClient();
    for (size_t i = 0; i < clients.size();) {
      // A lost client's slot is already erased and the next client has moved to `i`, so the index
      // must not advance.
      if (ready.contains(*clients[i].socket) && !serveClient(i)) continue;
      ++i;
    }
  }
}

void JSuscriber::readDatagram() {
  // One byte more than a command may hold: a datagram that fills it, or fails the read as too
  // long for it, is dropped.
  char command[kMaxDatagramCommand + 2];
  const int32_t n = tryRead(*udp, command, kMaxDatagramCommand + 1);
  // A 1024-byte datagram gives n = 1024 and is dropped; one of 1023 bytes is kept, with room for
  // its zero byte. Empty datagrams are dropped too.
  if (n <= 0 || n > kMaxDatagramCommand) return;
  command[n] = '\0';
  processCommand(command, nullptr);
}

void JSuscriber::acceptClient() {
  JSocket* connection = listener->accept(nullptr);
  logDebugf("new client connection (%d)\n", static_cast<int>(clients.size()));
  // Growing the vector moves the slots but not the sockets, so socket pointers held by the handler
  // stay valid.
  clients.emplace_back();
  clients.back().socket.reset(connection);
}

bool JSuscriber::serveClient(size_t index) {
  ClientSlot& client = clients[index];
  // New bytes go behind the unfinished line. With `fill` at 1024 there is no room left, and the
  // client is then treated as lost.
  const int32_t n =
      tryRead(*client.socket, client.line + client.fill, static_cast<int32_t>(sizeof client.line - client.fill));
  if (n <= 0) {
    logDebugf("lost contact with %d\n", static_cast<int>(index));
    // Must precede the erase, which deletes the socket.
    handler->clientLost(client.socket.get());
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index));
    return false;
  }
  const uint32_t end = client.fill + static_cast<uint32_t>(n);
  uint32_t start = 0;
  // Starts at the new bytes, as the older ones held no line end. If "ab\ncd" arrives in an empty
  // buffer, "ab" is processed and "cd" stays, with `fill` 2.
  for (uint32_t i = client.fill; i < end; ++i) {
    if (client.line[i] != '\0' && client.line[i] != '\n') continue;
    client.line[i] = '\0';
    // A bare CR LF has length 1 here and is skipped.
    if (i - start >= 2) processCommand(client.line + start, client.socket.get());
    start = i + 1;
  }
  std::memmove(client.line, client.line + start, end - start);
  client.fill = end - start;
  return true;
}

void JSuscriber::processCommand(const char* command, JSocket* client) {
  // fetch_add returns the count before this command: the first eleven see 0 to 10, the twelfth
  // sees 11 and cleans up.
  if (commandsProcessed.fetch_add(1) > kCleanUpAfter) {
    std::fputs("Performing garbage collecting\n", stdout);
    commandsProcessed = 0;
    collectFinishedWorkers();
  }
  std::fputs("JSuscriber::processCommand\n", stdout);
  if (handler->processCommand(command, client)) return;
  auto* worker = new JThread("");
  auto* argument = new StarterArgument{command, client, handler};
  try {
    worker->create(runStarter, argument, 0, 0);
  } catch (JError*) {
    // No thread was started to take the argument over, so it is freed here.
    delete argument;
    delete worker;
    throw;
  }
  workers.push_back(worker);
  ++workerCount;
}

void JSuscriber::collectFinishedWorkers() {
  for (int32_t i = 0; i < workerCount; ++i) {
    if (!workers[i] || !workers[i]->isFinished()) continue;
    std::printf("Cleaning up thread %d\n", i);
    delete workers[i];
    workers[i] = nullptr;
  }
  // Erases from the back so that the indexes still to visit do not shift: with workers 0 and 2
  // finished, 2 goes first, then 0.
  for (int32_t i = workerCount - 1; i >= 0; --i) {
    if (workers[i]) continue;
    workers.erase(workers.begin() + i);
    --workerCount;
  }
}
