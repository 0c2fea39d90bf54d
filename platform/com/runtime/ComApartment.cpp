// ComApartment.cpp - queued calls, the apartment window and the references held for others.
#include "platform/com/runtime/ComApartment.h"

#include <mutex>
#include <utility>

#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace kvcom {

namespace {

// Carries calls and releases into the apartment that owns an object. ComApartment::call runs the
// work directly when the thread may do so; otherwise it queues the work, posts a message to the
// apartment's window and waits on an event. The queue holds the work and the message is only a
// wake-up, so a lost or surplus message does no harm as long as runQueued is reached. One mutex
// guards the queue, the exported entries and the end flags, and it is released before foreign code
// runs, since that code may come back into the apartment.
constexpr UINT kCallMessage = WM_USER + 0x3C0;
constexpr HINSTANCE kRunTimeInstance = 0xC0;
constexpr char16_t kWindowClass[] = u"KvComApartmentWindow";

LRESULT apartmentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kCallMessage) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (ComApartment* const apartment = reinterpret_cast<ComApartment*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
    apartment->runQueued();
  return 0;
}

// Window classes are registered once per process while each single-threaded apartment makes its
// own window, so later apartments reuse the first registration.
void registerWindowClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = apartmentWindowProc;
    wc.hInstance = kRunTimeInstance;
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
  });
}

}  // namespace

// Shared by the waiting caller and the apartment's queue. The preset result is what a refused call
// returns, because complete then never writes one.
struct ComApartment::Queued {
  std::function<HRESULT()> run;
  HANDLE done = 0;  // 0: nobody waits (a release)
  HRESULT result = CO_E_OBJNOTCONNECTED;
};

ComApartment::ComApartment(ApartmentKind kind)
    : apartmentKind(kind), threadId(kind == ApartmentKind::SingleThreaded ? GetCurrentThreadId() : 0) {
  if (kind != ApartmentKind::SingleThreaded) return;
  registerWindowClass();
  // A window belongs to the thread that creates it, so the constructor has to run on the
  // apartment's own thread, the one recorded in threadId.
  window = CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, kRunTimeInstance, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ComApartment::~ComApartment() = default;

bool ComApartment::isCurrent() const { return currentApartmentObject().get() == this; }

bool ComApartment::alive() const {
  std::lock_guard hold(mutex);
  return !ended;
}

HRESULT ComApartment::call(const std::function<HRESULT()>& run) {
  // Three routes: a thread outside the multithreaded apartment is counted while it runs the call,
  // a thread already inside runs it directly, and any other thread queues it for the
  // single-threaded apartment and waits.
  if (apartmentKind != ApartmentKind::SingleThreaded && !isCurrent()) return callFromOutside(run);
  if (apartmentKind != ApartmentKind::SingleThreaded || GetCurrentThreadId() == threadId)
    return alive() ? run() : CO_E_OBJNOTCONNECTED;
  const auto queuedCall = std::make_shared<Queued>();
  queuedCall->run = run;
  queuedCall->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (queuedCall->done == 0) return E_OUTOFMEMORY;
  enqueue(queuedCall);
  waitForCall(queuedCall->done);
  CloseHandle(queuedCall->done);
  return queuedCall->result;
}

HRESULT ComApartment::callFromOutside(const std::function<HRESULT()>& run) {
  {
    std::lock_guard hold(mutex);
    // The flag is tested and the call counted under one lock, so end() either sees this call and
    // waits for it, or the call sees the end and is refused.
    if (ended) return CO_E_OBJNOTCONNECTED;
    ++outsideCalls;
  }
  const HRESULT result = run();
  std::lock_guard hold(mutex);
  if (--outsideCalls == 0) outsideCallsDone.notify_all();
  return result;
}

void ComApartment::enqueue(const std::shared_ptr<Queued>& queuedCall) {
  std::lock_guard hold(mutex);
  if (ended) {
    // Waking the caller at once lets it return the preset CO_E_OBJNOTCONNECTED instead of waiting
    // for a queue that takes no more calls.
    if (queuedCall->done != 0) SetEvent(queuedCall->done);
    return;
  }
  queued.push_back(queuedCall);
  PostMessageW(window, kCallMessage, 0, 0);
}

void ComApartment::waitForCall(HANDLE done) {
  const std::shared_ptr<ComApartment> own = currentApartmentObject();
  // Only a single-threaded caller has to keep serving its queue. Without that, two such apartments
  // calling each other would both wait forever.
  if (!own || own->apartmentKind != ApartmentKind::SingleThreaded) {
    WaitForSingleObject(done, INFINITE);
    return;
  }
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return;
    if (woken == WAIT_FAILED) {
      WaitForSingleObject(done, INFINITE);
      return;
    }
    MSG msg;
    // Takes away just the wake-up messages and leaves other window messages for the thread's own
    // loop. One runQueued call empties the queue, however many were posted.
    while (PeekMessageW(&msg, own->window, kCallMessage, kCallMessage, PM_REMOVE)) {
    }
    own->runQueued();
  }
}

void ComApartment::runQueued() {
  for (;;) {
    std::shared_ptr<Queued> next;
    bool refused = false;
    {
      std::lock_guard hold(mutex);
      if (queued.empty()) return;
      // One entry is taken at a time, so a call that itself waits in waitForCall can run the
      // following entries from a nested runQueued.
      next = std::move(queued.front());
      queued.pop_front();
      refused = ended;
    }
    complete(*next, refused);
  }
}

void ComApartment::complete(Queued& queuedCall, bool refused) {
  if (queuedCall.done == 0 || !refused) queuedCall.result = queuedCall.run();  // releases always run
  // Signalled last, because the woken caller reads the result straight away and closes the event.
  if (queuedCall.done != 0) SetEvent(queuedCall.done);
}

void ComApartment::end() {
  {
    std::unique_lock hold(mutex);
    if (ended) return;
    // The flag is set before the wait so that no new outside call can start while the running ones
    // finish. The window goes last, as releases may still be posted to it while entries remain.
    ended = true;
    outsideCallsDone.wait(hold, [this] { return outsideCalls == 0; });
  }
  while (releaseNext()) {
  }
  if (window != 0) DestroyWindow(window);
  window = 0;
}

// Each entry is taken from `exported` only when its turn comes: a release may destroy objects
// whose entries then go through releaseExported (or make new ones), so no reference is kept
// aside that another path could release, or whose object could die, meanwhile.
bool ComApartment::releaseNext() {
  std::shared_ptr<Queued> call;
  void* reference = nullptr;
  {
    std::lock_guard hold(mutex);
    if (!queued.empty()) {
      call = std::move(queued.front());
      queued.pop_front();
    } else if (!exported.empty()) {
      const auto first = exported.begin();
      // Clearing the pointer under the lock leaves nothing for the entry's own destructor to
      // release a second time.
      reference = std::exchange((*first)->held, nullptr);
      exported.erase(first);
    } else {
      // Set under the same lock that found both containers empty, so track cannot add an entry
      // that nobody would release.
      released = true;
      return false;
    }
  }
  if (call != nullptr)
    complete(*call, true);  // a release handed back before or during the end runs, a call fails
  else if (reference != nullptr)
    static_cast<IUnknown*>(reference)->Release();
  return true;
}

void ComApartment::track(Exported* entry) {
  void* late = nullptr;
  {
    std::lock_guard hold(mutex);
    if (!released) {
      exported.insert(entry);  // end() releases what it finds, also entries made while it runs
      return;
    }
    late = std::exchange(entry->held, nullptr);
  }
  if (late != nullptr) static_cast<IUnknown*>(late)->Release();  // nothing holds it any more
}

void ComApartment::releaseExported(Exported* entry) {
  void* reference = nullptr;
  {
    std::lock_guard hold(mutex);
    // Whoever removes the entry from the set owns the release, which keeps it to exactly one.
    if (exported.erase(entry) == 0) return;  // the apartment released it at its end
    reference = std::exchange(entry->held, nullptr);
    if (apartmentKind == ApartmentKind::SingleThreaded && GetCurrentThreadId() != threadId) {
      const auto release = std::make_shared<Queued>();
      // Captures the bare reference rather than the entry, which is being destroyed and will be
      // gone when the queue runs. Nobody waits, so no event is made.
      release->run = [reference] {
        static_cast<IUnknown*>(reference)->Release();
        return S_OK;
      };
      queued.push_back(release);
      PostMessageW(window, kCallMessage, 0, 0);
      return;
    }
  }
  if (reference != nullptr) static_cast<IUnknown*>(reference)->Release();
}

Exported::Exported(std::shared_ptr<ComApartment> home, void* pointer, const IID& iid)
    : apartment(std::move(home)), interfaceId(iid), held(pointer) {
  // Comes after all members are set, since from here on the apartment's end may reach the entry.
  apartment->track(this);
}

// The apartment member is destroyed only after this body, so the apartment outlives the call even
// when this was its last owner.
Exported::~Exported() { apartment->releaseExported(this); }

}  // namespace kvcom
