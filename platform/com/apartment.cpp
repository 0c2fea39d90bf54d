// apartment.cpp - the per-thread apartment record.
#include "platform/com/apartment.h"

#include "platform/com/apartment_internal.h"

namespace {

// Tracks, per thread, which apartment kind was entered and how many initialisations are
// outstanding. CoInitializeEx raises the count and CoUninitialize lowers it, so each successful
// call, S_FALSE included, needs its own CoUninitialize.
struct ApartmentRecord {
  kvcom::ApartmentKind kind = kvcom::ApartmentKind::None;
  ULONG initCount = 0;
};

ApartmentRecord& record() {
  thread_local ApartmentRecord threadRecord;
  return threadRecord;
}

}  // namespace

kvcom::ApartmentKind kvcom::currentApartment() { return record().kind; }

HRESULT CoInitializeEx(void* reserved, DWORD flags) {
  constexpr DWORD kKnownFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
  if (reserved != nullptr || (flags & ~kKnownFlags) != 0) return E_INVALIDARG;
  const kvcom::ApartmentKind kind = (flags & COINIT_APARTMENTTHREADED) != 0 ? kvcom::ApartmentKind::SingleThreaded
                                                                            : kvcom::ApartmentKind::MultiThreaded;
  ApartmentRecord& apartment = record();
  // A refused change of kind leaves the count alone, so it must not be paired with CoUninitialize.
  if (apartment.initCount != 0 && apartment.kind != kind) return RPC_E_CHANGED_MODE;
  apartment.kind = kind;
  return apartment.initCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  ApartmentRecord& apartment = record();
  if (apartment.initCount == 0) return;
  // After two CoInitialize calls (S_OK, then S_FALSE), the first CoUninitialize keeps the kind and
  // the second resets it, so the thread may then enter the other kind.
  if (--apartment.initCount == 0) apartment.kind = kvcom::ApartmentKind::None;
}
