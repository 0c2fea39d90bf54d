// apartment_internal.h - the apartment of the calling thread, for the run time's own files.
//
// The apartment object itself, through which calls reach another apartment, is in ComApartment.h.
#pragma once

namespace kvcom {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded };

// The apartment the calling thread has entered, None before CoInitialize(Ex).
ApartmentKind currentApartment();

}  // namespace kvcom
