// makeSockAddr.h - the address object of a source URL.
//
// Schemes, compared case-sensitively at the start of the text:
//   "udp://host:port", "tcp://host:port"  a JInetAddr (host resolved; the port keeps the low 16
//                                          bits of the decimal number that starts after ':')
//   "ipmq://host"                         a JInetAddr with port 0; the whole rest is the host
//   "svc://..."                           null: no address is made for this scheme
//   "rtsp://host[:port]/mediafile"        a JRTSPAddr, port 554 when none is given; the media
//                                          file is everything after the first '/'
// The rest of a "udp://", "tcp://" or "rtsp://" URL is cut to 255 characters first.
//
// Thread safety: none needed; every call makes a new object.
#pragma once

class JSockAddr;

// A new address owned by the caller, or null for "svc://". Raises JTextError "unknown url type"
// (another scheme), "bad ip url format" (no ':' before the port, or no number after it), "bad
// rtsp url format, missing mediafile" (no '/' after the host), and the resolution errors of
// JInetAddr.
JSockAddr* makeSockAddr(const char* url);
