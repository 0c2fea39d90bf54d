// JSockAddr.cpp - address bytes and printing by family.
#include "kvapi/kvutils/base/JSockAddr.h"

#include <cstring>

#include "kvapi/kvutils/base/JInetAddr_internal.h"
#include "kvapi/kvutils/base/JSVCAddr_internal.h"

namespace {

// Chooses the printer for a raw socket address by its leading family word. The length is checked
// along with the family, so a printer is called only when the bytes it needs are there.
constexpr uint16_t kFamilyInet = 2;
constexpr uint16_t kFamilyAtm = 22;

}  // namespace

JSockAddr::JSockAddr(const void* data, uint32_t length)
    : bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length) {}

uint16_t JSockAddr::getFamily() const {
  uint16_t family = 0;
  // Copied rather than read through a cast pointer, since the storage is an array of bytes. A
  // single byte counts as no family.
  if (bytes.size() >= sizeof family) std::memcpy(&family, bytes.data(), sizeof family);
  return family;
}

int JSockAddr::printResolved(char* buffer, int size) const {
  if (size > 0) buffer[0] = '\0';
  if (getFamily() == kFamilyInet && bytes.size() >= kInetAddressBytes)
    return printInetAddressResolved(bytes.data(), buffer, size);
  if (getFamily() == kFamilyAtm && bytes.size() >= kAtmAddressBytes) return printAtmAddress(bytes.data(), buffer, size);
  return 0;
}

int JSockAddr::print(char* buffer, int size) const {
  // Terminates the buffer up front, so that the path that returns 0 leaves an empty text.
  if (size > 0) buffer[0] = '\0';
  if (getFamily() == kFamilyInet && bytes.size() >= kInetAddressBytes)
    return printInetAddress(bytes.data(), buffer, size);
  if (getFamily() == kFamilyAtm && bytes.size() >= kAtmAddressBytes) return printAtmAddress(bytes.data(), buffer, size);
  return 0;
}

std::string JSockAddr::toString() const {
  char text[256];
  // Virtual, so a derived class's own form is used.
  print(text, sizeof text);
  return text;
}
