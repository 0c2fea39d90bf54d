// JSVCAddr.cpp - ATM addresses: the 76-byte record, texts, the local adapter's address.
#include "kvapi/kvutils/JSVCAddr.h"

#include <cstring>
#include <string>

#include "kvapi/kvutils/JSVCAddr_internal.h"
#include "kvapi/kvutils/JSocket_internal.h"
#include "platform/kernel/text/crtformat.h"
#include "platform/winsock/winsock2.h"

// Builds, queries and prints ATM addresses kept as the raw bytes of a sockaddr_atm. Setting an
// address from text, bytes or the local adapter starts with reset, which supplies the fixed
// fields, and then fills in the number; setSelector changes one byte of that number afterwards.
// Readers treat a record shorter than kAtmAddressBytes as having no address.
int printAtmAddress(const uint8_t* address, char* buffer, int size) {
  const uint8_t* a = address + kAtmNumberOffset;
  // Twenty bytes give 40 digits and 19 dots, so the full text needs 60 characters with its
  // terminator. A negative size is passed as 0.
  return kvSnprintf(
      buffer, static_cast<size_t>(size > 0 ? size : 0),
      "%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x", a[0], a[1],
      a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18],
      a[19]);
}

JSVCAddr::JSVCAddr(const char* text) { setFromText(text); }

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
  // The Winsock call takes a non-const string, hence the copy; a null text is parsed as an empty
  // one.
  std::string copy = text ? text : "";
  int length = static_cast<int>(bytes.size());
  if (WSAStringToAddressA(copy.data(), AF_ATM, nullptr, reinterpret_cast<sockaddr*>(bytes.data()), &length) ==
      SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSAStringToAddress");
  // length went in as the capacity and came back as the size written, to which the record is cut.
  bytes.resize(static_cast<size_t>(length));
}

int JSVCAddr::setAddressBytes(const uint8_t* address) {
  reset();
  std::memcpy(bytes.data() + kAtmNumberOffset, address, ATM_ADDR_SIZE);
  return ATM_ADDR_SIZE;
}

void JSVCAddr::setLocal() {
  reset();
  const SOCKET probe = socket(AF_ATM, SOCK_RAW, ATMPROTO_AAL5);
  if (probe == INVALID_SOCKET) throw KV_SOCKET_ERROR("socket(AF_ATM,SOCK_RAW,ATMPROTO_AAL5)");
  DWORD device = 0;
  ATM_ADDRESS address{};
  DWORD returned = 0;
  const int rc = WSAIoctl(probe, SIO_GET_ATM_ADDRESS, &device, sizeof device, &address, sizeof address, &returned,
                          nullptr, nullptr);
  // The error is built before closesocket, which could replace the last socket error, and thrown
  // only once the probe is closed.
  JSysError* error = rc == SOCKET_ERROR ? KV_SOCKET_ERROR("WSAIoctl(SIO_GET_ATM_ADDRESS)") : nullptr;
  closesocket(probe);
  if (error) throw error;
  std::memcpy(bytes.data() + kAtmNumberOffset, address.Addr, ATM_ADDR_SIZE);
}

bool JSVCAddr::isNull() const {
  const uint8_t* address = getAddressBytes();
  if (!address) return true;
  // The loop stops short of the selector byte, so a reset record with only selector 11 set still
  // counts as null.
  for (int i = 0; i < ATM_SELECTOR_INDEX; ++i)
    if (address[i] != 0) return false;
  return true;
}

void JSVCAddr::setSelector(uint8_t selector) {
  // A record too short to hold a number is left unchanged, without an error.
  if (bytes.size() >= kAtmAddressBytes) bytes[kAtmNumberOffset + ATM_SELECTOR_INDEX] = selector;
}

const uint8_t* JSVCAddr::getAddressBytes() const {
  return bytes.size() >= kAtmAddressBytes ? bytes.data() + kAtmNumberOffset : nullptr;
}

int JSVCAddr::printResolved(char* buffer, int size) const { return print(buffer, size); }

int JSVCAddr::print(char* buffer, int size) const {
  // Emptied first, so the caller has a valid string even when 0 is returned below.
  if (size > 0) buffer[0] = '\0';
  if (bytes.size() < kAtmAddressBytes) return 0;
  return printAtmAddress(bytes.data(), buffer, size);
}
