// ScriptRunner_Windows.cpp - showing and hiding a control's window, and releasing the controls
// whose windows were closed.
#include "platform/user/window.h"
#include "tools/kvhost/ScriptRunner.h"

// Both script commands go through showWith, which finds the control, changes its host window and
// reads the visibility back before it reports. releaseClosed is a separate pass over the same
// control map: it drops entries whose window was asked to close and remembers their names in
// closed.
bool ScriptRunner::show(const Words& words, Failure& failure) { return showWith(words, true, failure); }

bool ScriptRunner::hide(const Words& words, Failure& failure) { return showWith(words, false, failure); }

bool ScriptRunner::showWith(const Words& words, bool visible, Failure& failure) {
  if (words.size() != 2) return usage(visible ? "show NAME" : "hide NAME", failure);
  HostedControl* const target = control(words, failure);
  if (target == nullptr) return false;
  const HWND window = target->hostWindow().handle();
  ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
  // ShowWindow returns the earlier visibility, not success, so the outcome is read from the window
  // itself.
  if ((IsWindowVisible(window) != FALSE) != visible) {
    failure = {E_FAIL, "the window of " + words[1].text + (visible ? " does not show" : " does not hide")};
    return false;
  }
  output.line(words[1].text + (visible ? " shown" : " hidden"));
  return true;
}

void ScriptRunner::releaseClosed() {
  for (auto at = controls.begin(); at != controls.end();) {
    if (!at->second->hostWindow().closeRequested()) {
      ++at;
      continue;
    }
    // Copied first, because erase destroys the key that at->first refers to.
    const std::string name = at->first;
    at = controls.erase(at);
    closed.insert(name);
    output.line(name + " closed from its window");
  }
}
