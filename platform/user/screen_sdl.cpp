// screen_sdl.cpp - the display thread: shows the layer's top-level windows through SDL and posts
// the display's mouse and keyboard events to them as window messages.
//
// Every SDL call is made on this one thread. Other threads reach it through the bookkeeping of
// screen.cpp and a condition variable the thread sleeps on between rounds of SDL's events (an
// event pushed into SDL's queue would wake it through a round trip to the display server on
// every frame); a window's picture is copied into its real window's frame buffer once per
// picture taken from the window's slot, so pictures painted faster than the display shows them
// are dropped, never queued.
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/kernel/text/widetext.h"
#include "platform/user/cursorcount.h"
#include "platform/user/input.h"
#include "platform/user/messages.h"
#include "platform/user/pointerinput.h"
#include "platform/user/screen_internal.h"

namespace kvuser {

namespace {

constexpr auto kOpenTimeout = std::chrono::seconds(10);
// How long the display's own events (input, exposure) may wait while no window has work.
constexpr auto kEventPoll = std::chrono::milliseconds(4);

// The virtual-key code of an SDL key, 0 for keys without one.
WPARAM virtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<WPARAM>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WPARAM>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<WPARAM>(key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + static_cast<WPARAM>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
  }
}

// The MK_ flags of the buttons in `buttons` (an SDL button mask) and the held modifiers.
WPARAM keyFlags(Uint32 buttons) {
  WPARAM keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
  const SDL_Keymod mods = SDL_GetModState();
  if (mods & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mods & KMOD_CTRL) keys |= MK_CONTROL;
  return keys;
}

class SdlDisplay;
SdlDisplay* running = nullptr;
void stopAtExit();

class SdlDisplay final : public Display {
 public:
  ~SdlDisplay() override { stop(); }

  // Starts the thread and waits for SDL to open the display; false when it could not.
  bool start() {
    std::promise<bool> opened;
    std::future<bool> ready = opened.get_future();
    thread = std::thread([this, &opened] { run(opened); });
    if (ready.wait_for(kOpenTimeout) != std::future_status::ready || !ready.get()) {
      stop();
      return false;
    }
    return true;
  }

  // Ends the thread; again does nothing.
  void stop() {
    {
      std::lock_guard hold(wakeMutex);
      stopping = true;
    }
    wakeUp.notify_one();
    if (thread.joinable()) thread.join();
  }

  void wake() override {
    {
      std::lock_guard hold(wakeMutex);
      if (wakePending) return;
      wakePending = true;
    }
    wakeUp.notify_one();
  }

  SIZE size() const override { return screenSize; }

 private:
  struct Shown {
    SDL_Window* window = nullptr;
    std::shared_ptr<PictureSlot> slot;
    std::vector<uint32_t> scaled;  // a picture drawn at its own size, to be stretched
    TopLevel placed;
    // The size last asked of the real window until it reports it: size reports before it answer
    // older requests, not the user.
    std::optional<SIZE> requested;
  };

  void run(std::promise<bool>& opened) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Pictures are copied by the CPU into the window's frame buffer, which goes to the display
    // as it is (shared memory on X11). A graphics driver's renderer behind the frame buffer would
    // tear down in exit handlers of its own, which may run while this thread still draws.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_DisplayMode mode{};
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
      SDL_Quit();
      opened.set_value(false);
      return;
    }
    screenSize = SIZE{mode.w, mode.h};
    opened.set_value(true);
    serve();
    for (auto& [hwnd, shown] : shownWindows) close(shown);
    SDL_Quit();
  }

  void serve() {
    std::unique_lock hold(wakeMutex);
    while (!stopping) {
      const bool woken = std::exchange(wakePending, false);
      hold.unlock();
      SDL_Event event{};
      while (SDL_PollEvent(&event) != 0) handle(event);
      if (woken || std::exchange(retrying, false)) catchUp();
      hold.lock();
      wakeUp.wait_for(hold, kEventPoll, [this] { return wakePending || stopping; });
    }
  }

  // Brings changed windows up to date, shows the pictures waiting and applies the cursor.
  void catchUp() {
    for (const HWND hwnd : takeChangedWindows()) sync(hwnd);
    for (auto& [hwnd, shown] : shownWindows) present(hwnd, shown);
    CURSORINFO cursor{sizeof cursor, 0, 0, {}};
    GetCursorInfo(&cursor);
    const int wanted = (cursor.flags & CURSOR_SHOWING) != 0 ? SDL_ENABLE : SDL_DISABLE;
    if (SDL_ShowCursor(SDL_QUERY) != wanted) SDL_ShowCursor(wanted);
  }

  void sync(HWND hwnd) {
    const TopLevel wanted = describeTopLevel(hwnd, screenSize);
    const auto found = shownWindows.find(hwnd);
    if (!wanted.shown) {
      if (found == shownWindows.end()) return;
      byId.erase(SDL_GetWindowID(found->second.window));
      close(found->second);
      shownWindows.erase(found);
      dropSlot(hwnd);
      return;
    }
    if (found == shownWindows.end()) {
      if (!open(hwnd, wanted)) return;
    } else {
      place(found->second, wanted);
    }
    Shown& shown = shownWindows.at(hwnd);
    publishPicture(hwnd, *shown.slot);
  }

  bool open(HWND hwnd, const TopLevel& wanted) {
    const RECT& r = wanted.rect;
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (wanted.popup)
      flags |= SDL_WINDOW_BORDERLESS;
    else
      flags |= SDL_WINDOW_RESIZABLE;
    if (wanted.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    Shown shown;
    shown.window = SDL_CreateWindow(wanted.title.c_str(), r.left, r.top, std::max<int>(r.right - r.left, 1),
                                    std::max<int>(r.bottom - r.top, 1), flags);
    if (shown.window == nullptr) return false;
    shown.placed = wanted;
    shown.slot = openSlot(hwnd);
    byId[SDL_GetWindowID(shown.window)] = hwnd;
    shownWindows.emplace(hwnd, std::move(shown));
    return true;
  }

  static void place(Shown& shown, const TopLevel& wanted) {
    TopLevel& placed = shown.placed;
    if (wanted.title != placed.title) SDL_SetWindowTitle(shown.window, wanted.title.c_str());
    if (wanted.popup != placed.popup) SDL_SetWindowBordered(shown.window, wanted.popup ? SDL_FALSE : SDL_TRUE);
    if (wanted.fullScreen != placed.fullScreen)
      SDL_SetWindowFullscreen(shown.window, wanted.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    const RECT& r = wanted.rect;
    const RECT& was = placed.rect;
    if (!wanted.fullScreen && (r.left != was.left || r.top != was.top))
      SDL_SetWindowPosition(shown.window, r.left, r.top);
    if (!wanted.fullScreen && (r.right - r.left != was.right - was.left || r.bottom - r.top != was.bottom - was.top)) {
      shown.requested = SIZE{std::max<LONG>(r.right - r.left, 1), std::max<LONG>(r.bottom - r.top, 1)};
      SDL_SetWindowSize(shown.window, shown.requested->cx, shown.requested->cy);
    }
    placed = wanted;
  }

  // Shows the window's newest picture, if one came. Paints made while it waited composed none:
  // the window is then composed anew.
  void present(HWND hwnd, Shown& shown) {
    if (std::unique_ptr<Picture> picture = shown.slot->latest()) {
      const bool drawn = draw(shown, *picture);
      shown.slot->giveBack(std::move(picture));  // the windows may write their pixels again
      if (drawn) {
        SDL_UpdateWindowSurface(shown.window);
        countPresent();
      }
    }
    if (shown.slot->takeDeclined()) recompose(hwnd, shown);
  }

  // Composes the window anew, between paints, to be shown next. While a paint is under way (or
  // the drawing layer is busy) it is asked for again at the next round: this thread never waits
  // for the painters.
  void recompose(HWND hwnd, Shown& shown) {
    if (publishPicture(hwnd, *shown.slot, Compose::betweenPaints)) {
      wake();
    } else if (!shown.slot->pictureWaiting()) {
      shown.slot->askAgain();
      retrying = true;
    }
  }

  // Draws the picture into the window's frame buffer (stretched when the two sizes differ, as
  // while a resize is on its way); false when there is nothing to show.
  static bool draw(Shown& shown, const Picture& picture) {
    if (picture.width < 1 || picture.height < 1) return false;
    SDL_Surface* const screen = SDL_GetWindowSurface(shown.window);
    if (screen == nullptr) return false;
    if (screen->format->format == SDL_PIXELFORMAT_RGB888 && screen->w == picture.width && screen->h == picture.height) {
      SDL_LockSurface(screen);
      drawPicture(picture, static_cast<uint32_t*>(screen->pixels), static_cast<size_t>(screen->pitch) / 4);
      SDL_UnlockSurface(screen);
      return true;
    }
    shown.scaled.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    drawPicture(picture, shown.scaled.data(), static_cast<size_t>(picture.width));
    SDL_Surface* const from = SDL_CreateRGBSurfaceWithFormatFrom(shown.scaled.data(), picture.width, picture.height, 32,
                                                                 picture.width * 4, SDL_PIXELFORMAT_RGB888);
    if (from == nullptr) return false;
    SDL_BlitScaled(from, nullptr, screen, nullptr);
    SDL_FreeSurface(from);
    return true;
  }

  static void close(Shown& shown) {
    if (shown.window != nullptr) SDL_DestroyWindow(shown.window);
    shown = Shown{};
  }

  // The platform window of an SDL window id, 0 when it shows none.
  HWND windowOf(Uint32 id) const {
    const auto found = byId.find(id);
    return found == byId.end() ? 0 : found->second;
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_WINDOWEVENT: onWindowEvent(event.window); break;
      case SDL_MOUSEMOTION:
        if (const HWND top = windowOf(event.motion.windowID))
          input.move(top, POINT{event.motion.x, event.motion.y}, keyFlags(event.motion.state));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: onButton(event.button); break;
      case SDL_MOUSEWHEEL: onWheel(event.wheel); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: onKey(event.key); break;
      case SDL_TEXTINPUT:
        if (const HWND top = windowOf(event.text.windowID)) input.text(top, kvkernel::utf16FromUtf8(event.text.text));
        break;
      default: break;
    }
  }

  void onWindowEvent(const SDL_WindowEvent& event) {
    const HWND top = windowOf(event.windowID);
    if (top == 0) return;
    Shown& shown = shownWindows.at(top);
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE: PostMessageW(top, WM_CLOSE, 0, 0); break;
      case SDL_WINDOWEVENT_SIZE_CHANGED: onSize(top, shown, SIZE{event.data1, event.data2}); break;
      case SDL_WINDOWEVENT_EXPOSED: recompose(top, shown); break;  // the frame buffer may be new
      default: break;
    }
  }

  // The real window has `size`: from the user (or the desktop) unless it answers a request.
  static void onSize(HWND top, Shown& shown, SIZE size) {
    if (shown.requested) {
      if (shown.requested->cx == size.cx && shown.requested->cy == size.cy) shown.requested.reset();
      return;
    }
    if (shown.placed.fullScreen) return;  // the desktop's size for the layer's screen-sized window
    resizeFromScreen(top, size.cx, size.cy);
    shown.placed.rect.right = shown.placed.rect.left + size.cx;
    shown.placed.rect.bottom = shown.placed.rect.top + size.cy;
  }

  void onButton(const SDL_MouseButtonEvent& event) {
    const HWND top = windowOf(event.windowID);
    if (top == 0) return;
    MouseButton button = MouseButton::left;
    if (event.button == SDL_BUTTON_RIGHT)
      button = MouseButton::right;
    else if (event.button == SDL_BUTTON_MIDDLE)
      button = MouseButton::middle;
    else if (event.button != SDL_BUTTON_LEFT)
      return;
    input.button(top, POINT{event.x, event.y}, button, event.state == SDL_PRESSED,
                 keyFlags(SDL_GetMouseState(nullptr, nullptr)), event.timestamp);
  }

  void onWheel(const SDL_MouseWheelEvent& event) {
    const HWND top = windowOf(event.windowID);
    if (top == 0 || event.y == 0) return;
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    const int steps = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    input.wheel(top, POINT{x, y}, steps, keyFlags(buttons));
  }

  void onKey(const SDL_KeyboardEvent& event) {
    const HWND top = windowOf(event.windowID);
    const WPARAM virtualKey = virtualKeyOf(event.keysym.sym);
    if (top == 0 || virtualKey == 0) return;
    input.key(top, virtualKey, 0, event.state == SDL_PRESSED, event.repeat != 0, (event.keysym.mod & KMOD_ALT) != 0);
  }

  std::thread thread;
  std::mutex wakeMutex;
  std::condition_variable wakeUp;
  bool stopping = false;     // guarded by wakeMutex
  bool wakePending = false;  // guarded by wakeMutex
  bool retrying = false;     // a window is to be composed again at the next round
  SIZE screenSize{};
  // The display thread's own.
  std::unordered_map<HWND, Shown> shownWindows;
  std::unordered_map<Uint32, HWND> byId;
  InputRouter input;
};

void stopAtExit() { running->stop(); }

}  // namespace

std::unique_ptr<Display> openDisplay() {
  auto display = std::make_unique<SdlDisplay>();
  if (!display->start()) return nullptr;
  running = display.get();
  // The thread ends before the process's statics go.
  std::atexit(stopAtExit);
  return display;
}

}  // namespace kvuser
