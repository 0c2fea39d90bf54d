// NetSourceAddress.cpp - host and port out of "<scheme>://<host>:<port>...".
#include "kvactivexctrl/pictor/internal/sources/NetSourceAddress.h"

#include <cstring>

#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/DebuggerText.h"

namespace {

// Splits a network address into host and port, and maps an address code to its protocol constant.
// The scan starts behind a scheme prefix of fixed length and collects host characters up to the
// first colon that has text after it.
constexpr size_t kHostStart = 6;  // after "udp://"
constexpr int32_t kHighestPort = 65535;

}  // namespace

NetSourceAddress parseNetSourceAddress(const char* url, TrailingColonReport report) {
  NetSourceAddress address;
  const size_t length = url == nullptr ? 0 : std::strlen(url);
  size_t colon = length;
  for (size_t i = kHostStart; i < length; ++i) {
    if (url[i] != ':') {
      address.host += url[i];
      continue;
    }
    if (i + 1 < length) {
      colon = i;
      break;
    }
    if (report == TrailingColonReport::Debugger)
      debugOutput(std::string("Port not found.\n"));
    else
      logDebugf("Port not found\n");
  }
  // The colon index still equals the length when the scan found none, which covers a null address
  // before url is used below.
  if (colon == length) throw new JTextError("Vous devez spécifier un port !");
  int32_t port = 0;
  // Stops at the first character that is not a digit, so "5000,5002" gives 5000.
  for (const char* p = url + colon + 1; *p >= '0' && *p <= '9'; ++p) {
    port = port * 10 + (*p - '0');
    // Checking after every digit keeps a long digit string from overflowing port.
    if (port > kHighestPort) throw new JTextError("Port invalide !");
  }
  if (port == 0) throw new JTextError("Port invalide !");
  address.port = port;
  return address;
}

int32_t netSourceProtocol(int32_t addressCode) {
  switch (addressCode) {
    case 1: return KV_SP_UDP;
    case 2: return KV_SP_SVC;
    case 4: return KV_SP_IPM;
    default: return 0;
  }
}
