// JSysLog.cpp - the syslog output.
#include "kvapi/kvutils/base/JSysLog.h"

#include <algorithm>
#include <cstdint>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JLogConfiguration.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/base/LocalHostName.h"
#include "kvapi/kvutils/base/SysLogDatagram.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"

namespace {

// Turns log lines into UDP datagrams for one syslog receiver. The constructor reads the settings
// into the members and then calls start, which finds both addresses and binds and connects the
// socket. The socket pointer is the sign of success: a step that fails leaves it null, and write
// then drops its lines.
constexpr int kErrorLevel = 11;
constexpr const char* kNotStarted = "SysLog network logging not started: ";

// A DWORD value read into `field` as a signed number; a missing value leaves it.
void readInt(const JSystemRegistryKey& key, const char* name, int& field) {
  uint32_t value = 0;
  // The cast turns a stored 0xFFFFFFFF into -1, so the registry can also ask for the negative
  // Precedence that keeps the default type of service.
  if (key.getDWORD(name, &value)) field = static_cast<int>(value);
}

// The description of `error`, which is logged as a CATCH line from `line` and deleted.
std::string caught(JError* error, int line) {
  char text[1024];
  // The text is taken first because the error no longer exists after logCatch.
  describeError(error, text, sizeof text);
  logCatch(error, __FILE__, line);
  return text;
}

}  // namespace

// The error ends here so that construction goes on; if Windows Sockets is not running, the later
// steps fail and start() reports them.
JSysLog::WinsockStart::WinsockStart() {
  try {
    initWinsock();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

JSysLog::WinsockStart::~WinsockStart() { cleanupWinsock(); }

JSysLog::JSysLog(const JSystemRegistryKey& key) : JGenericLog(true) {
  readCommonOutputValues(*this, key);
  // Only a missing value asks for the machine's name. An empty one stays empty until start() puts
  // the local address in its place.
  if (!key.getString("HostName", hostName)) getLocalHostName(hostName);
  if (!key.getString("Server", server)) {
    logf(kErrorLevel, "%smissing \"Server\" key in registry", kNotStarted);
    return;
  }
  readInt(key, "ServerPort", serverPort);
  readInt(key, "LocalPort", localPort);
  readInt(key, "IpInterfaceNumber", ipInterfaceNumber);
  readInt(key, "Precedence", precedence);
  readInt(key, "Facility", facility);
  start();
}

// Defined here because unique_ptr needs the complete JUDPSocket to delete it, and the header only
// declares that class.
JSysLog::~JSysLog() = default;

void JSysLog::start() {
  JInetAddr local;
  try {
    local.setFromInterface(ipInterfaceNumber);
    local.setPort(static_cast<uint16_t>(localPort));
  } catch (JError* error) {
    const std::string why = caught(error, __LINE__);
    logf(kErrorLevel, "%scould not find IP interface #%d: %s", kNotStarted, ipInterfaceNumber, why.c_str());
    return;
  }
  // Runs after setPort so that the text ends with the configured port, such as ":514".
  if (hostName.empty()) hostName = local.toString();

  JInetAddr serverAddress;
  try {
    serverAddress.setHost(server.c_str(), static_cast<uint16_t>(serverPort));
  } catch (JError* error) {
    const std::string why = caught(error, __LINE__);
    logf(kErrorLevel, "%scould not resolve syslog server DNS name(%s): %s", kNotStarted, server.c_str(), why.c_str());
    return;
  }

  try {
    socket = std::make_unique<JUDPSocket>(nullptr, "JSysLog");
    const int32_t reuseAddress = 1;
    // Has to come before bind, because the option is looked at when the port is bound.
    socket->setOption(SOL_SOCKET, SO_REUSEADDR, &reuseAddress, sizeof reuseAddress);
    socket->bind(local);
  } catch (JError* error) {
    // The socket goes before the failure is logged, so write cannot send through one that is only
    // half prepared.
    socket.reset();
    const std::string why = caught(error, __LINE__);
    logf(kErrorLevel, "%scould not bind on local port (%d): %s", kNotStarted, localPort, why.c_str());
    return;
  }

  try {
    // Connecting fixes the receiver, so write can send without naming an address. A type of
    // service that cannot be set also drops the socket and is reported as a failed connect.
    socket->connect(serverAddress);
    if (precedence >= 0) socket->setTypeOfService(precedence);
  } catch (JError* error) {
    socket.reset();
    const std::string why = caught(error, __LINE__);
    logf(kErrorLevel, "%scould not connect to syslog server: %s", kNotStarted, why.c_str());
    return;
  }
  // Blanks separate the header fields of a syslog line, so "my host" has to become "my_host" to
  // remain one field.
  std::replace_if(
      hostName.begin(), hostName.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
}

void JSysLog::write(int level, const char* line, const char*, int) {
  if (!socket) return;
  char datagram[kSysLogDatagramSize];
  const int length =
      formatSysLogDatagram(datagram, facility, level, JLocalSplitTime(JTime::now()), hostName.c_str(), line);
  try {
    socket->write(datagram, length);
  } catch (JError* error) {
    // Caught here so that a lost datagram does not raise an error in the code that logged the
    // line.
    logCatch(error, __FILE__, __LINE__);
  }
}
