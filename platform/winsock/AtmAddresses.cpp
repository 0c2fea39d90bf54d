// AtmAddresses.cpp - sockaddr_atm records and WSAStringToAddressA for the ATM family.
#include "platform/winsock/AtmAddresses.h"

#include <cstring>

#include "platform/winsock/failure.h"
#include "platform/winsock/startup_internal.h"
#include "platform/winsock/winsock2.h"

namespace winsock::atm {

// Converts between a 20-byte NSAP address, the sockaddr_atm record that carries it, and its text
// form of 40 hexadecimal digits. Reading checks length, then family, then address form, and the
// first failing check picks the error code. The string call parses into a local address, builds a
// full record from it and copies that out, so a rejected string leaves the caller's address buffer
// untouched.
int readAtmAddress(const sockaddr* name, int namelen, NsapAddress* address) {
  sockaddr_atm record;
  if (!name || namelen < static_cast<int>(sizeof record)) return WSAEFAULT;
  std::memcpy(&record, name, sizeof record);
  if (record.satm_family != AF_ATM) return WSAEAFNOSUPPORT;
  if (record.satm_number.AddressType != ATM_NSAP || record.satm_number.NumofDigits != ATM_ADDR_SIZE) return WSAEINVAL;
  std::memcpy(address->data(), record.satm_number.Addr, ATM_ADDR_SIZE);
  return 0;
}

sockaddr_atm makeAtmAddress(const NsapAddress& address) {
  sockaddr_atm record{};
  record.satm_family = AF_ATM;
  record.satm_number.AddressType = ATM_NSAP;
  // The count is in bytes (20), not in hexadecimal digits, and readAtmAddress accepts no other
  // value.
  record.satm_number.NumofDigits = ATM_ADDR_SIZE;
  std::memcpy(record.satm_number.Addr, address.data(), ATM_ADDR_SIZE);
  record.satm_blli.Layer2Protocol = SAP_FIELD_ANY;
  record.satm_blli.Layer3Protocol = SAP_FIELD_ABSENT;
  record.satm_bhli.HighLayerInfoType = SAP_FIELD_ABSENT;
  return record;
}

}  // namespace winsock::atm

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 40 hexadecimal digits of `text`, dots between them skipped; false for anything else.
bool parseNsap(const char* text, winsock::NsapAddress* address) {
  size_t digits = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '.') continue;
    const int value = hexValue(*p);
    // Stops at a non-hexadecimal character and also at a 41st digit, which would otherwise index
    // past the 20-byte array.
    if (value < 0 || digits >= 2 * address->size()) return false;
    uint8_t& byte = (*address)[digits / 2];
    // An even-numbered digit overwrites the byte and the next one shifts it up: "47" stores 0x04,
    // then 0x47.
    byte = static_cast<uint8_t>(digits % 2 ? (byte << 4) | value : value);
    ++digits;
  }
  return digits == 2 * address->size();
}

}  // namespace

int WSAStringToAddressA(LPSTR addressString, INT family, WSAPROTOCOL_INFOA* protocolInfo, sockaddr* address,
                        LPINT addressLength) {
  if (!winsock::requireStarted()) return SOCKET_ERROR;
  if (!addressLength) return winsock::fail(WSAEFAULT);
  // A null or short buffer also gets the needed size reported, so a caller can ask for it first
  // and retry.
  if (!address || *addressLength < static_cast<int>(sizeof(sockaddr_atm))) {
    *addressLength = sizeof(sockaddr_atm);
    return winsock::fail(WSAEFAULT);
  }
  winsock::NsapAddress nsap{};
  if (family != AF_ATM || protocolInfo || !addressString || !parseNsap(addressString, &nsap))
    return winsock::fail(WSAEINVAL);
  const sockaddr_atm record = winsock::atm::makeAtmAddress(nsap);
  std::memcpy(address, &record, sizeof record);
  *addressLength = sizeof record;
  return 0;
}
