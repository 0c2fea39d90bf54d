// screen.cpp - choosing the display, the windows waiting for it and their pictures' hand-off.
#include "platform/user/screen.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/kernel/text/widetext.h"
#include "platform/user/UserState.h"
#include "platform/user/messages.h"
#include "platform/user/screen_internal.h"
#include "platform/user/test_hooks.h"
#include "platform/user/window.h"

namespace kvuser {

namespace {

// Decides once whether a real display is used, then passes work between the threads that change
// windows and the display thread. Changed windows gather as handles in a shared set, and waking
// the display makes it drain them; painted pixels travel through a per-window slot that the
// display thread opens on showing a window and drops on hiding it. Window facts are read under the
// window manager's lock, which is released before the screen lock is taken, so the two never nest
// here.
struct ScreenState {
  std::mutex mutex;
  std::unordered_set<HWND> changed;
  std::unordered_map<HWND, std::shared_ptr<PictureSlot>> slots;
};

ScreenState& screenState() {
  static ScreenState* const state = new ScreenState;  // the display thread may outlive statics
  return *state;
}

std::atomic<PictureSource> pictureSource{nullptr};
// Null both before the choice and when no display is used; `decided` tells the two apart.
std::atomic<Display*> display{nullptr};
std::atomic<bool> decided{false};
std::atomic<size_t> presents{0};

// Wake the threads waiting for presents (the display thread may outlive statics).
std::mutex& presentsMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}
std::condition_variable& presentsShown() {
  static std::condition_variable* const shown = new std::condition_variable;
  return *shown;
}

bool displayWanted() {
  const char* const choice = std::getenv("KV_SCREEN");
  if (choice != nullptr && std::string_view(choice) == "none") return false;
  const char* const x11 = std::getenv("DISPLAY");
  const char* const wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The static's initializer runs once: threads calling at the same time wait for it, and a failed
// opening is remembered as null, not tried again.
Display* decide() {
  static Display* const chosen = [] {
    if (!displayWanted()) {
      decided.store(true);
      return static_cast<Display*>(nullptr);
    }
    Display* const opened = openDisplay().release();  // lives as long as the process
    if (opened != nullptr) {
      const SIZE size = opened->size();
      useScreenSize(size.cx, size.cy);
    }
    // Stored before `decided`: windowChanged reads them in the opposite order, and could otherwise
    // see a decision with a null display and drop the change.
    display.store(opened);
    decided.store(true);
    return opened;
  }();
  return chosen;
}

// The top-level window of `hwnd`: itself when it has no parent or is gone. REQUIRES: the state's
// lock.
HWND topLevelOf(UserState& state, HWND hwnd) {
  for (const Window* window = state.windows.find(hwnd); window != nullptr && window->parent != 0;
       window = state.windows.find(window->parent))
    hwnd = window->parent;
  return hwnd;
}

// Rectangles that do not overlap give a reversed one, not a zero one: spans 0..10 and 20..30 give
// left 20, right 10.
RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

void setPictureSource(PictureSource source) { pictureSource.store(source); }

bool screenInUse() { return decide() != nullptr; }

void windowChanged(HWND hwnd) {
  // Only a window being shown makes the choice; until then there is nothing to bring up to date.
  Display* const shown = decided.load() ? display.load() : IsWindowVisible(hwnd) ? decide() : nullptr;
  if (shown == nullptr) return;
  HWND top = hwnd;
  {
    UserState& state = userState();
    std::lock_guard hold(state.mutex);
    top = topLevelOf(state, hwnd);
  }
  {
    ScreenState& state = screenState();
    std::lock_guard hold(state.mutex);
    // Both go in: a window that has just gained a parent may still have a real window of its own
    // to close.
    state.changed.insert(hwnd);
    state.changed.insert(top);
  }
  shown->wake();
}

void windowPainted(HWND hwnd) {
  Display* const shown = display.load();
  if (shown == nullptr) return;
  HWND top = hwnd;
  {
    UserState& state = userState();
    std::lock_guard hold(state.mutex);
    top = topLevelOf(state, hwnd);
  }
  std::shared_ptr<PictureSlot> slot;
  {
    ScreenState& state = screenState();
    std::lock_guard hold(state.mutex);
    const auto found = state.slots.find(top);
    if (found == state.slots.end()) return;
    // The shared pointer keeps the slot alive if the display thread drops it while the picture is
    // composed outside the lock.
    slot = found->second;
  }
  // While a picture waits unseen the display shows it first and asks for this paint afterwards.
  if (slot->wanted() && publishPicture(top, *slot)) shown->wake();
}

void cursorChanged() {
  if (Display* const shown = display.load()) shown->wake();
}

// Walks breadth first, using the result itself as the queue; a hidden child is not appended, so
// its descendants are not reached either.
std::vector<FamilyMember> visibleFamily(HWND top) {
  UserState& state = userState();
  std::lock_guard hold(state.mutex);
  const Window* const root = state.windows.find(top);
  if (root == nullptr) return {};
  const RECT whole{0, 0, root->rect.right - root->rect.left, root->rect.bottom - root->rect.top};
  std::vector<FamilyMember> family{{top, whole, whole}};
  for (size_t i = 0; i < family.size(); ++i) {
    // A copy, as push_back below may move the vector's elements.
    const FamilyMember parent = family[i];
    for (const HWND child :
         windowsWhere(state, [&](const Window& w) { return w.parent == parent.hwnd && (w.style & WS_VISIBLE) != 0; })) {
      const RECT& r = state.windows.find(child)->rect;
      const RECT rect{parent.rect.left + r.left, parent.rect.top + r.top, parent.rect.left + r.right,
                      parent.rect.top + r.bottom};
      // Clipping against the parent's clip, not its rectangle, carries the limits of all ancestors
      // down: in a top window 100 wide, a child at 80..130 is clipped to 80..100, and its own
      // child at 10..30 lies at 90..110 with clip 90..100.
      family.push_back({child, rect, intersect(rect, parent.clip)});
    }
  }
  return family;
}

TopLevel describeTopLevel(HWND hwnd, SIZE screen) {
  TopLevel described;
  const bool found = withWindow(hwnd, [&](const Window& w) {
    described.shown = w.parent == 0 && !w.messageOnly && !w.destroying && (w.style & WS_VISIBLE) != 0;
    described.title = kvkernel::utf8FromUtf16(w.title);
    described.rect = w.rect;
    described.popup = (w.style & WS_POPUP) != 0;
  });
  if (!found) return TopLevel{};
  const RECT& r = described.rect;
  described.fullScreen = described.popup && r.left <= 0 && r.top <= 0 && r.right >= screen.cx && r.bottom >= screen.cy;
  return described;
}

std::vector<HWND> takeChangedWindows() {
  ScreenState& state = screenState();
  std::lock_guard hold(state.mutex);
  std::vector<HWND> changed(state.changed.begin(), state.changed.end());
  // Cleared under the same lock as the copy, so a change arriving between them is not lost.
  state.changed.clear();
  return changed;
}

std::shared_ptr<PictureSlot> openSlot(HWND top) {
  ScreenState& state = screenState();
  std::lock_guard hold(state.mutex);
  std::shared_ptr<PictureSlot>& slot = state.slots[top];
  if (!slot) slot = std::make_shared<PictureSlot>();
  return slot;
}

void dropSlot(HWND top) {
  ScreenState& state = screenState();
  std::lock_guard hold(state.mutex);
  state.slots.erase(top);
}

bool publishPicture(HWND top, PictureSlot& slot, Compose when) {
  const PictureSource source = pictureSource.load();
  if (source == nullptr) return false;
  std::unique_ptr<Picture> picture = slot.take();
  if (!source(top, *picture, when)) return false;
  return slot.publish(std::move(picture));
}

void resizeFromScreen(HWND top, int width, int height) {
  bool resized = false;
  withWindow(top, [&](Window& w) {
    resized = w.rect.right - w.rect.left != width || w.rect.bottom - w.rect.top != height;
    w.rect.right = w.rect.left + width;
    w.rect.bottom = w.rect.top + height;
    // Only raised here, so a repaint already pending survives a report of the same size.
    w.invalid = w.invalid || resized;
  });
  if (resized) PostMessageW(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void countPresent() {
  {
    // The count is atomic, yet it changes under the mutex: a waiter between testing it and falling
    // asleep would otherwise miss the notification.
    std::lock_guard hold(presentsMutex());
    presents.fetch_add(1);
  }
  presentsShown().notify_all();
}

}  // namespace kvuser

size_t kvtest::screenPresents() { return kvuser::presents.load(); }

// `count` is a total since the process began, so waiting for one more takes screenPresents() + 1,
// read beforehand. A timeout returns silently; the caller must read the count to tell.
void kvtest::awaitScreenPresents(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock hold(kvuser::presentsMutex());
  kvuser::presentsShown().wait_for(hold, timeout, [count] { return kvuser::presents.load() >= count; });
}
