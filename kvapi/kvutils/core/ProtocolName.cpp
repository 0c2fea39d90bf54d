// ProtocolName.cpp - the table of protocol names.
#include "kvapi/kvutils/core/ProtocolName.h"

namespace {

struct ProtocolNames {
  const char* lower;
  const char* upper;
};

// Ordered by protocol code, starting at code 1.
constexpr ProtocolNames kNames[] = {{"udp", "UDP"}, {"svc", "SVC"}, {"pvc", "PVC"}, {"ipm", "IPM"}};

}  // namespace

std::string protocolName(int protocol, bool lowerCase) {
  if (protocol < 1 || protocol > 4) return "";
  // Codes start at 1 and the table at 0: code 3 reads entry 2, "pvc". The range check above must
  // come first.
  const ProtocolNames& names = kNames[protocol - 1];
  return lowerCase ? names.lower : names.upper;
}
