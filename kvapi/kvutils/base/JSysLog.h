// JSysLog.h - the log output that sends each line as a syslog datagram over UDP.
//
// Built from a configured sub-key: the common values (JLogConfiguration.h), then
//   HostName           string, the host name of every datagram (missing: getLocalHostName;
//                      empty: the local address's text "a.b.c.d:port")
//   Server             string, required: host name or dotted address of the receiver
//   ServerPort         DWORD, default 514
//   LocalPort          DWORD, the local port bound, default 514 (0: a port of the system's choice)
//   IpInterfaceNumber  DWORD, the local address bound (JInetAddr::setFromInterface; below 1: any)
//   Precedence         DWORD, when 0 or more the socket's type of service
//   Facility           DWORD, the syslog facility, default 16
// Blanks and tabs of the host name are sent as '_'. Each datagram is stamped with the local time
// of the line (SysLogDatagram.h). An output that does not start (no Server, an unknown
// interface or server, a port that cannot be bound, a failed connect) reports why at level 11,
// after a CATCH line for the error, and sends nothing. Lines are single-line.
//
// Thread safety: write runs under the log mutex (JLog.h).
#pragma once

#include <memory>
#include <string>

#include "kvapi/kvutils/base/JGenericLog.h"

class JSystemRegistryKey;
class JUDPSocket;

class JSysLog : public JGenericLog {
 public:
  // Holds one start of Windows Sockets until destroyed. An unreadable value (or a failing
  // getLocalHostName) raises, and the start is ended again.
  explicit JSysLog(const JSystemRegistryKey& key);
  ~JSysLog() override;

  // Sends one datagram; a send that fails is logged as a CATCH line and the line is lost.
  void write(int level, const char* line, const char* file, int sourceLine) override;

 private:
  // One initWinsock (a failure is logged as a CATCH line) and, at destruction, one cleanupWinsock.
  struct WinsockStart {
    WinsockStart();
    ~WinsockStart();
    WinsockStart(const WinsockStart&) = delete;
    WinsockStart& operator=(const WinsockStart&) = delete;
  };

  // Steps after the values are read: addresses, socket, bind, connect. Reports a failure.
  void start();

  WinsockStart winsock;                // first member: started before the socket exists, ended after it is gone
  std::unique_ptr<JUDPSocket> socket;  // null: the output sends nothing
  int serverPort = 514;
  int localPort = 514;
  int ipInterfaceNumber = 0;
  int precedence = -1;  // below 0: the socket's default type of service
  int facility = 16;
  std::string server;
  std::string hostName;
};
