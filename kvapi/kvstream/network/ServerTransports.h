// ServerTransports.h - opening the data socket of a live stream with a video server, by RPC.
//
// Each opener asks the server for the stream over its transport and returns the data socket
// (the caller's) and, through `answer`, the server's answer that carries the stream descriptor
// (the caller's). On failure everything made so far is released, the error is logged as
// "Exception CATCH" and thrown on. Trace lines go through `client`'s trace output with bit
// 0x20000 of its mask.
//
// Thread safety: as the RPC client's calls.
#pragma once

#include <cstdint>
#include <string>

class JParams;
class JRPCClient;
class JSocket;

// A UDP socket on a port of the system's choice (262144-byte receive buffer), announced with
// addUDPClient(port, ip = `localAddress`).
JSocket* openUdpTransport(JRPCClient& client, const std::string& localAddress, int32_t timeoutMs, JParams** answer);
// addIPMClient(nop=0); the answer's "ip" and "port" (both required) name the group, joined on
// `localAddress` at the group's port.
JSocket* openIpmTransport(JRPCClient& client, const std::string& localAddress, int32_t timeoutMs, JParams** answer);
// Listens on the next free ATM selector, posts addSVCClient(atm_addr) and accepts the server's
// call within 3000 ms; then getRawParams(nop=0), whose "AtmMulticastEnabled" (optional) sets
// `*multicast`. Throws JTextError* "Couldn't listen" when no selector is free and the accept's
// JTimeoutError* when the call does not come.
JSocket* openSvcTransport(JRPCClient& client, int32_t timeoutMs, JParams** answer, bool* multicast);
