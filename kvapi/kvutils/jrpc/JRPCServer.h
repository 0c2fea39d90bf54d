// JRPCServer.h - the server side of the RPC protocol: a table of named handlers and the live
// client connections, each served by a thread of its own.
//
// A concrete server derives (through JRPCService, which listens and accepts) and hands its
// handler table to setMethods from its declareMethods, which its constructor calls:
//   void MyServer::declareMethods() {
//     static constexpr HandlerRow kRows[] = {method<&MyServer::getStat>("getStat"),
//                                            method<&MyServer::notify>("notify"), {}};
//     setMethods(kRows);
//   }
// The kind of a row follows from the handler's parameters:
//   (const JParams& request, JParams& answer)               kind 0: answered "OK " + answer
//   (const JParams& request, JSocket& client)               kind 1: one-way, no answer line (the
//                                                            handler may write to the socket)
//   (const JParams& request, JParams& answer, JSocket& client)  kind 2: answered as kind 0
// The handler's result is not used. Every failure of a request (syntax, unknown function, a
// JError of the handler) is answered "FAILED " + the error's text and the connection goes on;
// a read error, the end of the stream or a failed "OK " answer ends the connection.
//
// Lines are logged at TRACE_RPC (21) and ERROR (11) on behalf of the server or connection.
//
// Thread safety: handlers of one server run concurrently on the threads of different
// connections (a concrete server guards its own state); one connection's requests are handled
// one at a time, in order. The table is set during construction and only read afterwards. The
// lock guards the connection list; addConnection holds it for its whole run (the connection
// hook included, on the accept thread), so a connection cannot remove itself before it is listed. A concrete server
// that overrides connectionClosed shuts down in its own destructor.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"

class JParams;
class JSocket;

class JRPCServer : public JTraceableObject {
 public:
  static constexpr int32_t kAnswered = 0;
  static constexpr int32_t kOneWay = 1;
  static constexpr int32_t kAnsweredWithSocket = 2;

  // One row of a handler table; a row without a name ends the table.
  struct HandlerRow {
    using Call = void (*)(JRPCServer& server, const JParams& request, JParams* answer, JSocket& client);
    Call call = nullptr;
    const char* name = nullptr;  // not owned
    int32_t kind = kOneWay;      // any kind but 0 and 2 is called and answered as kOneWay
  };

  // The row of the concrete server's member function `handler` under `name`.
  template <auto handler>
  static constexpr HandlerRow method(const char* name);

  class Connection;

  JRPCServer(uint32_t* traceMask, const char* traceName);
  // shutdown.
  ~JRPCServer() override;

  // Copies the rows of `table` up to the one without a name and sorts them by name, bytes
  // compared as unsigned values.
  void setMethods(const HandlerRow* table);
  // Runs the handler of the request `line`, which came from `client`: a new answer (owned by the
  // caller) for kinds 0 and 2, null for one-way handlers. Throws JRPCProtocolError -2, -3, -4
  // (RPCRequestReader.h; "unknown function" with the name as text), the parameter reader's
  // errors (no handler runs then) and the handler's own JError.
  JParams* dispatch(const char* line, JSocket& client);

  // Serves the accepted `socket` (handed over) on a new connection thread.
  void addConnection(JSocket* socket);
  // Takes `connection` out of the list.
  void removeConnection(Connection* connection);
  // Closes the socket of every live connection, which ends its pending read.
  void closeConnections();
  // Closes every connection and waits until each has left the list; runs once.
  void shutdown();

 protected:
  // Hands the concrete server's table to setMethods.
  virtual void declareMethods() = 0;
  // Called on a connection's thread when its client has gone, before it leaves the list;
  // nothing here.
  virtual void connectionClosed(JSocket& client);
  // Called by addConnection once the connection of `client` is listed, with the lock held;
  // nothing here. REQUIRES: does not throw.
  virtual void onConnectionHook(JSocket& client);
  // The number of listed connections, under the lock.
  size_t connectionCount();

 private:
  template <auto handler>
  struct Handler;

  const HandlerRow* find(std::string_view name) const;
  // dispatch with `answer` (empty) as the answer's storage; whether the handler answers.
  bool dispatchInto(const char* line, JSocket& client, JParams& answer);

  std::vector<HandlerRow> methods;  // sorted by name
  std::vector<Connection*> connections;
  JMutex lock;  // guards connections
  bool shutDown = false;
};

template <class S, class R, R (S::*handler)(const JParams&, JParams&)>
struct JRPCServer::Handler<handler> {
  static constexpr int32_t kind = kAnswered;
  static void call(JRPCServer& server, const JParams& request, JParams* answer, JSocket&) {
    (static_cast<S&>(server).*handler)(request, *answer);
  }
};

template <class S, class R, R (S::*handler)(const JParams&, JSocket&)>
struct JRPCServer::Handler<handler> {
  static constexpr int32_t kind = kOneWay;
  static void call(JRPCServer& server, const JParams& request, JParams*, JSocket& client) {
    (static_cast<S&>(server).*handler)(request, client);
  }
};

template <class S, class R, R (S::*handler)(const JParams&, JParams&, JSocket&)>
struct JRPCServer::Handler<handler> {
  static constexpr int32_t kind = kAnsweredWithSocket;
  static void call(JRPCServer& server, const JParams& request, JParams* answer, JSocket& client) {
    (static_cast<S&>(server).*handler)(request, *answer, client);
  }
};

template <auto handler>
constexpr JRPCServer::HandlerRow JRPCServer::method(const char* name) {
  return {&Handler<handler>::call, name, Handler<handler>::kind};
}
