// JSVCAddr_internal.cpp - the text of an ATM socket address.
#include "kvapi/kvutils/base/JSVCAddr_internal.h"

#include "platform/kernel/text/crtformat.h"

// Prints 20 hexadecimal pairs with 19 dots between them, 59 characters in all. A negative size
// becomes 0, since converting it to size_t would give a huge bound.
int printAtmAddress(const uint8_t* address, char* buffer, int size) {
  const uint8_t* a = address + kAtmNumberOffset;
  return kvSnprintf(
      buffer, static_cast<size_t>(size > 0 ? size : 0),
      "%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x.%.2x", a[0], a[1],
      a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18],
      a[19]);
}
