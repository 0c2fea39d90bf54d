// JSVCAddr.h - an ATM socket address: the 20-byte NSAP address of an SVC end, with its selector.
//
// The bytes, when present, are the 76-byte Windows Sockets ATM address: family 22, address type
// 2 (NSAP), 20 digits, the address at offset 12 (its byte 19, offset 31, is the selector), then
// the lower- and high-layer fields. Printed, an address reads as its 20 bytes in dotted two-digit
// lower-case hexadecimal ("47.00.05....", 59 characters), the form setFromText reads back.
//
// Thread safety: none; an address is a value used by one thread at a time.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JSockAddr.h"

class JSVCAddr : public JSockAddr {
 public:
  // No bytes.
  JSVCAddr() = default;
  // setFromText.
  explicit JSVCAddr(const char* text);

  // A fresh 76-byte address: family 22, type 2, 20 digits, layer-2 protocol 0xFFFFFFFF (any),
  // layer-3 protocol and high-layer type 0xFFFFFFFE (absent); every other byte 0.
  void reset();
  // reset, then the system's parser for the ATM family fills the address: 40 hexadecimal digits,
  // dots between them allowed. Raises JSysError "WSAStringToAddress" for any other text.
  void setFromText(const char* text);
  // reset, then the 20 address bytes at `address`; returns 20.
  int setAddressBytes(const uint8_t* address);
  // reset, then the address of ATM device 0 (selector 0). Raises JSysError
  // "socket(AF_ATM,SOCK_RAW,ATMPROTO_AAL5)" (no ATM here) or "WSAIoctl(SIO_GET_ATM_ADDRESS)".
  void setLocal();
  // True when the first 19 address bytes are 0 (the selector is not looked at), and for an
  // address without bytes.
  bool isNull() const;
  // Sets address byte 19; nothing for an address without bytes.
  void setSelector(uint8_t selector);
  // The 20 address bytes; null for an address without bytes.
  const uint8_t* getAddressBytes() const;

  // The dotted hexadecimal text (an empty text without bytes); printResolved gives the same.
  int printResolved(char* buffer, int size) const override;
  int print(char* buffer, int size) const override;
};
