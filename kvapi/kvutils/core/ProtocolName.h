// ProtocolName.h - the text name of a transport protocol code (1 udp, 2 svc, 3 pvc, 4 ipm).
#pragma once

#include <string>

// The name in lower case when `lowerCase` is set, else in upper case; "" for any other code.
std::string protocolName(int protocol, bool lowerCase);
