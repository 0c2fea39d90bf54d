// ScriptRunner_Input.cpp - snapshots of a control's window and input to it.
#include "platform/com/base/Utf8.h"
#include "platform/user/window.h"
#include "tools/kvhost/ScriptRunner.h"
#include "tools/kvhost/WindowInput.h"
#include "tools/kvhost/WindowSnapshot.h"

// Handles the commands that work on a control's window: taking its picture and sending it mouse,
// keyboard and file-drop input. Each command checks its word count, finds the control, reads its
// numbers and checks their range where there is one, and only then touches the window, so a
// malformed line has no effect on it. Snapshot brings pending painting up to date before reading
// the pixels, and reports an error from either the reading or the writing of the image. The input
// commands hand the window to a helper and print the values they passed on.
bool ScriptRunner::snapshot(const Words& words, Failure& failure) {
  if (words.size() != 3) return usage("snapshot NAME FILE", failure);
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  WindowPixels image;
  std::string error;
  const HWND window = target->container().window();
  UpdateWindow(window);  // what is still to be painted shows, as on a screen
  if (!readWindowPixels(window, image, error) || !writeImageFile(words[2].text, image, error)) {
    failure = {E_FAIL, error};
    return false;
  }
  output.line(words[1].text + " snapshot " + std::to_string(image.width) + " x " + std::to_string(image.height) + " " +
              words[2].text);
  return true;
}

bool ScriptRunner::click(const Words& words, Failure& failure) { return clickWith(words, false, failure); }

bool ScriptRunner::doubleClick(const Words& words, Failure& failure) { return clickWith(words, true, failure); }

// Carries out both click and dblclick, which differ in `twice` alone. The word count is checked
// first because the coordinates are read from words 2 and 3.
bool ScriptRunner::clickWith(const Words& words, bool twice, Failure& failure) {
  if (words.size() < 4) return usage("click|dblclick NAME X Y [left|right|middle] [shift] [ctrl]", failure);
  HostedControl* const target = control(words, failure);
  LONG x = 0;
  LONG y = 0;
  if (target == nullptr || !integer(words, 2, "x", x, failure) || !integer(words, 3, "y", y, failure)) return false;
  MousePoint point{x, y};
  MouseButton button = MouseButton::Left;
  // The options may come in any order and may repeat. The last button named wins, so "left right"
  // clicks the right button, while shift and ctrl add up.
  for (size_t i = 4; i < words.size(); ++i) {
    const std::string& word = words[i].text;
    if (word == "left" || word == "right" || word == "middle")
      button = word == "left" ? MouseButton::Left : word == "right" ? MouseButton::Right : MouseButton::Middle;
    else if (word == "shift")
      point.shift = true;
    else if (word == "ctrl")
      point.ctrl = true;
    else
      return usage("click|dblclick NAME X Y [left|right|middle] [shift] [ctrl]", failure);
  }
  // Reached only after every option has been recognised; a misspelt one returns the usage text
  // with no click sent.
  postClick(target->container().window(), point, button, twice);
  output.line(words[1].text + (twice ? " dblclick " : " click ") + std::to_string(x) + " " + std::to_string(y));
  return true;
}

// Takes no button or modifier words, so a move cannot be given shift or ctrl the way a click can.
bool ScriptRunner::move(const Words& words, Failure& failure) {
  if (words.size() != 4) return usage("move NAME X Y", failure);
  HostedControl* const target = control(words, failure);
  LONG x = 0;
  LONG y = 0;
  // The control is looked up before the numbers are read, so with both an unknown name and a bad
  // coordinate the error is about the name.
  if (target == nullptr || !integer(words, 2, "x", x, failure) || !integer(words, 3, "y", y, failure)) return false;
  postMouseMove(target->container().window(), MousePoint{x, y});
  output.line(words[1].text + " move " + std::to_string(x) + " " + std::to_string(y));
  return true;
}

bool ScriptRunner::wheel(const Words& words, Failure& failure) {
  if (words.size() != 5) return usage("wheel NAME X Y DELTA", failure);
  HostedControl* const target = control(words, failure);
  LONG x = 0;
  LONG y = 0;
  LONG delta = 0;
  if (target == nullptr || !integer(words, 2, "x", x, failure) || !integer(words, 3, "y", y, failure) ||
      !integer(words, 4, "the delta", delta, failure))
    return false;
  // A Windows wheel message carries its delta in a signed 16-bit half of wParam. Without this
  // check 40000 would arrive as -25536 and scroll the other way. Negative deltas within the range
  // are valid.
  if (delta < -32768 || delta > 32767) {
    failure = {E_INVALIDARG, "the delta is a 16-bit number"};
    return false;
  }
  postWheel(target->container().window(), MousePoint{x, y}, delta);
  output.line(words[1].text + " wheel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(delta));
  return true;
}

bool ScriptRunner::key(const Words& words, Failure& failure) {
  if (words.size() != 3) return usage("key NAME VK", failure);
  HostedControl* const target = control(words, failure);
  LONG code = 0;
  if (target == nullptr || !integer(words, 2, "the key", code, failure)) return false;
  // Both ends are included. The check precedes the cast to UINT, in which a negative number would
  // become a very large code.
  if (code < 1 || code > 254) {
    failure = {E_INVALIDARG, "a virtual key is 1 to 254"};
    return false;
  }
  postKey(target->container().window(), static_cast<UINT>(code));
  output.line(words[1].text + " key " + std::to_string(code));
  return true;
}

// Sends a character code, where key sends a virtual key; the number is not translated from one to
// the other.
bool ScriptRunner::character(const Words& words, Failure& failure) {
  if (words.size() != 3) return usage("char NAME CODE", failure);
  HostedControl* const target = control(words, failure);
  LONG code = 0;
  if (target == nullptr || !integer(words, 2, "the character", code, failure)) return false;
  // One command sends one UTF-16 code unit. A character beyond 65535 needs two, high surrogate
  // first: U+1F600 is 55357 followed by 56832.
  if (code < 1 || code > 0xFFFF) {
    failure = {E_INVALIDARG, "a character is a UTF-16 code unit, 1 to 65535"};
    return false;
  }
  postCharacter(target->container().window(), static_cast<UINT>(code));
  output.line(words[1].text + " char " + std::to_string(code));
  return true;
}

// Five words is the minimum, so the list passed on holds at least one file.
bool ScriptRunner::drop(const Words& words, Failure& failure) {
  if (words.size() < 5) return usage("drop NAME X Y FILE...", failure);
  HostedControl* const target = control(words, failure);
  LONG x = 0;
  LONG y = 0;
  if (target == nullptr || !integer(words, 2, "x", x, failure) || !integer(words, 3, "y", y, failure)) return false;
  std::vector<std::u16string> files;
  // Script text is UTF-8 and the helper takes UTF-16, so each name is converted. The names are
  // passed as written, with no check here that the files exist.
  for (size_t i = 4; i < words.size(); ++i) files.push_back(kvcom::fromUtf8(words[i].text));
  // This helper can refuse, unlike the other input helpers, whose calls here yield no result to
  // test. The success line is therefore printed only for an accepted drop.
  if (!postDrop(target->container().window(), x, y, files)) {
    failure = {E_FAIL, "the window of " + words[1].text + " does not accept dropped files"};
    return false;
  }
  output.line(words[1].text + " drop " + std::to_string(files.size()) + " file(s) at " + std::to_string(x) + " " +
              std::to_string(y));
  return true;
}
