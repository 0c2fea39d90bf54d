// ComApartment.h - an apartment as the run time keeps it, and running calls inside it.
//
// A single-threaded apartment is its thread with a hidden message window: a call from another
// apartment is queued on the apartment and announced with a message to that window, and runs
// when the thread retrieves its messages. The multithreaded apartment is shared by the threads
// that entered it; calls into it run on the calling thread. An apartment ends when its thread
// leaves it (the last CoUninitialize, or the thread's end); then the references it held for other
// apartments (Exported) are released on its thread, each exactly once and one at a time until
// none is left (a release may destroy objects that give up or make further entries), queued
// calls fail with CO_E_OBJNOTCONNECTED and later ones are refused the same way. The
// multithreaded apartment's end first waits for the calls from other apartments that are running
// in it, so that none outlives its object.
//
// Thread safety: any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/com/base/unknown.h"
#include "platform/com/runtime/apartment_internal.h"
#include "platform/user/usertypes.h"

namespace kvcom {

class Exported;

class ComApartment : public std::enable_shared_from_this<ComApartment> {
 public:
  // A single-threaded apartment of the calling thread, or the multithreaded one.
  explicit ComApartment(ApartmentKind kind);
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  ApartmentKind kind() const { return apartmentKind; }
  bool isCurrent() const;
  bool alive() const;

  // Runs `call` inside the apartment and returns its result: at once when the calling thread is in
  // it (or it is the multithreaded one), else on its thread while the caller waits.
  // CO_E_OBJNOTCONNECTED when the apartment has ended or ends before the call runs.
  HRESULT call(const std::function<HRESULT()>& call);
  // Runs the calls queued for the apartment. REQUIRES: on its thread.
  void runQueued();
  // Ends the apartment. REQUIRES: on its thread (any thread for the multithreaded one).
  void end();

  // The references held for other apartments: tracked from their making (inside the apartment),
  // released at the end of the Exported (inside the apartment, later when it goes elsewhere) or
  // at the apartment's end, whichever comes first. One made after the end has released
  // everything is released at once.
  void track(Exported* exported);
  void releaseExported(Exported* exported);

 private:
  struct Queued;

  void enqueue(const std::shared_ptr<Queued>& queued);
  // Waits for `done`, running calls into the caller's own apartment meanwhile.
  static void waitForCall(HANDLE done);
  // A call into the multithreaded apartment from a thread outside it, counted while it runs.
  HRESULT callFromOutside(const std::function<HRESULT()>& call);
  // Runs a queued release, or a queued call unless `refused`, and wakes the caller of a call.
  static void complete(Queued& queued, bool refused);
  // One step of the end: runs a queued release or releases one entry of `exported`; false once
  // both are empty.
  bool releaseNext();

  const ApartmentKind apartmentKind;
  const DWORD threadId;  // of a single-threaded apartment
  HWND window = 0;
  mutable std::mutex mutex;
  bool ended = false;
  bool released = false;  // the end has released every entry
  int outsideCalls = 0;   // running callFromOutside calls
  std::condition_variable outsideCallsDone;
  std::deque<std::shared_ptr<Queued>> queued;
  std::unordered_set<Exported*> exported;
};

// The apartment of the calling thread, null outside one.
std::shared_ptr<ComApartment> currentApartmentObject();

// One reference to an interface of an object of `home`, held on behalf of other apartments
// (a proxy, a global interface table entry, a marshal stream). Its last owner releases the
// reference inside `home`.
class Exported {
 public:
  // Takes over the reference of `pointer`, the interface `iid`. REQUIRES: inside `home`.
  Exported(std::shared_ptr<ComApartment> home, void* pointer, const IID& iid);
  ~Exported();
  Exported(const Exported&) = delete;
  Exported& operator=(const Exported&) = delete;

  const std::shared_ptr<ComApartment>& home() const { return apartment; }
  const IID& iid() const { return interfaceId; }
  // The interface `iid()`, null once the home apartment has ended. REQUIRES: inside home().
  template <class I>
  I* as() const {
    return static_cast<I*>(held);
  }

 private:
  friend class ComApartment;
  const std::shared_ptr<ComApartment> apartment;
  const IID interfaceId;
  void* held;  // cleared under the home apartment's lock when it releases the reference
};

}  // namespace kvcom
