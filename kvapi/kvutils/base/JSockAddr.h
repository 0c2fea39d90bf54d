// JSockAddr.h - a socket address of any family, held as the bytes the system uses.
//
// The first 16-bit word of the bytes is the address family (2 = AF_INET, 22 = AF_ATM). Every
// address the socket layer hands out (an accepted peer, a socket's local and peer address, the
// source of a datagram) is a plain JSockAddr and still prints in its family's form: IPv4
// addresses as "a.b.c.d:port" (JInetAddr.h), ATM addresses as dotted hexadecimal (JSVCAddr.h);
// other families print as an empty text.
//
// Thread safety: none; an address is a value used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JSockAddr {
 public:
  // No bytes.
  JSockAddr() = default;
  // A copy of `length` bytes at `bytes`.
  JSockAddr(const void* bytes, uint32_t length);
  JSockAddr(const JSockAddr& other) = default;
  JSockAddr& operator=(const JSockAddr& other) = default;
  virtual ~JSockAddr() = default;

  // Equal when both hold the same bytes (two empty addresses are equal).
  bool operator==(const JSockAddr& other) const { return bytes == other.bytes; }

  // Write the family's text into `buffer` (cut to size - 1 characters and terminated; an empty
  // text when there are no bytes or the family has no text) and return the formatter's result:
  // the text's length, or -1 when it was cut. printResolved gives host names where the name
  // service knows one and never raises.
  virtual int printResolved(char* buffer, int size) const;
  virtual int print(char* buffer, int size) const;
  // print into 256 bytes, as a string.
  std::string toString() const;

  const uint8_t* getData() const { return bytes.empty() ? nullptr : bytes.data(); }
  uint32_t getLength() const { return static_cast<uint32_t>(bytes.size()); }
  // The address family; 0 when there are no bytes.
  uint16_t getFamily() const;

 protected:
  std::vector<uint8_t> bytes;
};
