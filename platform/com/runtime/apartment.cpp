// apartment.cpp - the per-thread apartment record and the shared multithreaded apartment.
#include "platform/com/runtime/apartment.h"

#include <mutex>

#include "platform/com/runtime/ComApartment.h"
#include "platform/com/runtime/apartment_internal.h"
#include "platform/user/UserState.h"

namespace {

// The multithreaded apartment, alive while a thread is in it.
struct MultiThreaded {
  std::mutex mutex;
  std::shared_ptr<kvcom::ComApartment> apartment;
  int threads = 0;
};

MultiThreaded& multiThreaded() {
  static MultiThreaded* const state = new MultiThreaded;  // threads may leave it during exit
  return *state;
}

std::shared_ptr<kvcom::ComApartment> enterMultiThreaded() {
  MultiThreaded& mta = multiThreaded();
  std::lock_guard hold(mta.mutex);
  if (mta.threads++ == 0) mta.apartment = std::make_shared<kvcom::ComApartment>(kvcom::ApartmentKind::MultiThreaded);
  return mta.apartment;
}

void leaveMultiThreaded() {
  MultiThreaded& mta = multiThreaded();
  std::shared_ptr<kvcom::ComApartment> last;
  {
    std::lock_guard hold(mta.mutex);
    if (--mta.threads == 0) last = std::move(mta.apartment);
  }
  if (last) last->end();
}

// The calling thread's entry count and kind; trivially destroyed, so readable at any time.
thread_local kvcom::ApartmentKind threadKind = kvcom::ApartmentKind::None;
thread_local ULONG threadInitCount = 0;

// Holds the thread's apartment and leaves it when the thread ends. It is made after the thread's
// message queue, so that it goes first (the apartment's window goes with the apartment).
struct ApartmentHolder {
  // Also when the thread enters the multithreaded apartment first and makes windows later.
  ApartmentHolder() { kvuser::currentQueue(); }
  ~ApartmentHolder() {
    if (apartment) leave();
  }

  void leave() {
    threadInitCount = 0;
    threadKind = kvcom::ApartmentKind::None;
    const std::shared_ptr<kvcom::ComApartment> left = std::move(apartment);
    if (left->kind() == kvcom::ApartmentKind::MultiThreaded)
      leaveMultiThreaded();
    else
      left->end();
  }

  std::shared_ptr<kvcom::ComApartment> apartment;
};

ApartmentHolder& holder() {
  thread_local ApartmentHolder threadHolder;
  return threadHolder;
}

}  // namespace

kvcom::ApartmentKind kvcom::currentApartment() { return threadKind; }

std::shared_ptr<kvcom::ComApartment> kvcom::currentApartmentObject() {
  return threadInitCount == 0 ? nullptr : holder().apartment;
}

HRESULT CoInitializeEx(void* reserved, DWORD flags) {
  constexpr DWORD kKnownFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
  if (reserved != nullptr || (flags & ~kKnownFlags) != 0) return E_INVALIDARG;
  const kvcom::ApartmentKind kind = (flags & COINIT_APARTMENTTHREADED) != 0 ? kvcom::ApartmentKind::SingleThreaded
                                                                            : kvcom::ApartmentKind::MultiThreaded;
  if (threadInitCount != 0 && threadKind != kind) return RPC_E_CHANGED_MODE;
  if (threadInitCount++ != 0) return S_FALSE;
  threadKind = kind;
  if (kind == kvcom::ApartmentKind::MultiThreaded) {
    holder().apartment = enterMultiThreaded();
  } else {
    kvuser::currentQueue();
    holder().apartment = std::make_shared<kvcom::ComApartment>(kind);
  }
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (threadInitCount == 0) return;
  if (--threadInitCount == 0) holder().leave();
}
