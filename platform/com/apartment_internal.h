// apartment_internal.h - the apartment of the calling thread, for the run time's own files.
//
// For now an apartment is its kind and the thread's count of initialisations; cross-apartment
// calls, which need a message queue per single-threaded apartment, attach here.
#pragma once

namespace kvcom {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded };

// The apartment the calling thread has entered, None before CoInitialize(Ex).
ApartmentKind currentApartment();

}  // namespace kvcom
