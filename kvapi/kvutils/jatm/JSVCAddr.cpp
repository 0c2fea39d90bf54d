// JSVCAddr.cpp - ATM addresses: the 76-byte record, texts, the local adapter's address.
#include "kvapi/kvutils/jatm/JSVCAddr.h"

#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JSVCAddr_internal.h"
#include "kvapi/kvutils/base/JSocket_internal.h"
#include "platform/kernel/text/crtformat.h"
#include "platform/winsock/winsock2.h"

JSVCAddr::JSVCAddr(const char* text) { setFromText(text); }

// Builds the record in a local structure and copies it into the byte vector, so earlier bytes of
// any length are replaced by one full record. The other setters start here and then fill in only
// the address.
void JSVCAddr::reset() {
  sockaddr_atm record{};
  record.satm_family = AF_ATM;
  record.satm_number.AddressType = ATM_NSAP;
  record.satm_number.NumofDigits = ATM_ADDR_SIZE;
  record.satm_blli.Layer2Protocol = SAP_FIELD_ANY;
  record.satm_blli.Layer3Protocol = SAP_FIELD_ABSENT;
  record.satm_bhli.HighLayerInfoType = SAP_FIELD_ABSENT;
  bytes.assign(sizeof record, 0);
  std::memcpy(bytes.data(), &record, sizeof record);
}

void JSVCAddr::setFromText(const char* text) {
  reset();
  // The system parser takes a non-const string, hence the writable copy. A null text is parsed as
  // an empty one.
  std::string copy = text ? text : "";
  // In and out: the room available before the call, the length of the address after it. When
  // parsing fails the exception leaves the object as a full-size record, no longer its earlier
  // address.
  int length = static_cast<int>(bytes.size());
  if (WSAStringToAddressA(copy.data(), AF_ATM, nullptr, reinterpret_cast<sockaddr*>(bytes.data()), &length) ==
      SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSAStringToAddress");
  bytes.resize(static_cast<size_t>(length));
}

int JSVCAddr::setAddressBytes(const uint8_t* address) {
  reset();
  // Exactly 20 bytes are read, so `address` must point to at least that many.
  std::memcpy(bytes.data() + kAtmNumberOffset, address, ATM_ADDR_SIZE);
  return ATM_ADDR_SIZE;
}

void JSVCAddr::setLocal() {
  reset();
  // The device's address can only be asked for through an ATM socket, so a short-lived one is
  // opened for the query.
  const SOCKET probe = socket(AF_ATM, SOCK_RAW, ATMPROTO_AAL5);
  if (probe == INVALID_SOCKET) throw KV_SOCKET_ERROR("socket(AF_ATM,SOCK_RAW,ATMPROTO_AAL5)");
  DWORD device = 0;
  ATM_ADDRESS address{};
  DWORD returned = 0;
  const int rc = WSAIoctl(probe, SIO_GET_ATM_ADDRESS, &device, sizeof device, &address, sizeof address, &returned,
                          nullptr, nullptr);
  // The error is built before closesocket, which could replace the thread's last error code, and
  // thrown after it so that the probe is closed on both paths.
  JSysError* error = rc == SOCKET_ERROR ? KV_SOCKET_ERROR("WSAIoctl(SIO_GET_ATM_ADDRESS)") : nullptr;
  closesocket(probe);
  if (error) throw error;
  std::memcpy(bytes.data() + kAtmNumberOffset, address.Addr, ATM_ADDR_SIZE);
}

bool JSVCAddr::isNull() const {
  const uint8_t* address = getAddressBytes();
  if (!address) return true;
  // Stops before index 19, the selector, so an address with only its selector set still counts as
  // null.
  for (int i = 0; i < ATM_SELECTOR_INDEX; ++i)
    if (address[i] != 0) return false;
  return true;
}

void JSVCAddr::setSelector(uint8_t selector) {
  // The length check keeps the write inside the vector when there are no bytes.
  if (bytes.size() >= kAtmAddressBytes) bytes[kAtmNumberOffset + ATM_SELECTOR_INDEX] = selector;
}

const uint8_t* JSVCAddr::getAddressBytes() const {
  return bytes.size() >= kAtmAddressBytes ? bytes.data() + kAtmNumberOffset : nullptr;
}

int JSVCAddr::printResolved(char* buffer, int size) const { return print(buffer, size); }

int JSVCAddr::print(char* buffer, int size) const {
  // Terminates the buffer first, so a caller that ignores the result reads an empty text when
  // there is no address.
  if (size > 0) buffer[0] = '\0';
  if (bytes.size() < kAtmAddressBytes) return 0;
  return printAtmAddress(bytes.data(), buffer, size);
}
