// ws2qos.h - the quality-of-service FLOWSPEC and the QOS block of WSAConnect/WSAIoctl.
//
// On IP sockets the layer stores the block and reserves nothing: the calls that take it succeed.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/winsock/wsabuf.h"

using SERVICETYPE = ULONG;

// Eight 32-bit words, in this order.
struct FLOWSPEC {
  ULONG TokenRate;
  ULONG TokenBucketSize;
  ULONG PeakBandwidth;
  ULONG Latency;
  ULONG DelayVariation;
  SERVICETYPE ServiceType;
  ULONG MaxSduSize;
  ULONG MinimumPolicedSize;
};
static_assert(sizeof(FLOWSPEC) == 32);

// Sending and receiving flow specifications, then the provider-specific buffer. The 32-bit
// design makes it 72 bytes; the buffer descriptor holds a pointer, so here it is 64 + 16.
struct QOS {
  FLOWSPEC SendingFlowspec;
  FLOWSPEC ReceivingFlowspec;
  WSABUF ProviderSpecific;
};
using LPQOS = QOS*;
static_assert(offsetof(QOS, ProviderSpecific) == 64);
static_assert(sizeof(QOS) == 64 + sizeof(WSABUF));

// WSAIoctl input: a QOS block, stored as the socket's flow specifications.
inline constexpr DWORD SIO_SET_QOS = 0x8800000Bu;
