// PictorControlTest.h - the fixture of the display control's member tests: libPictor.so loaded
// as a host loads it, one control created by programmatic identifier, a container site that
// answers the ambient UserMode, in-place activation that gives the control its window
// (WM_CREATE), calls by member name (ControlLibraryTest::call/get/put) and through the dual
// interface (`dual`), the events recorded by the sink (advised in SetUp), the window's messages
// pumped, its pixels read back, and the teardown (WM_DESTROY, then the control's release).
//
//   TEST_F(PictorControlTest, Example) {
//     activate();                                   // run mode, window 360 x 288 at (0, 0)
//     send(WM_RBUTTONDOWN, 0x0002, MAKELPARAM(5, 7));
//     ASSERT_EQ(1u, delivered(13).size());           // RButtonDown
//     EXPECT_EQ(u"2|5|7", delivered(13)[0].arguments);
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvactivexctrl/pictor/IKVActiveXComponent.h"
#include "kvactivexctrl/pictor/PictorIdentifiers.h"
#include "platform/com/ContainerSite.h"
#include "platform/com/oleidl.h"
#include "platform/gdi/test_hooks.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/MessagePump.h"

class PictorControlTest : public ControlLibraryTest {
 protected:
  PictorControlTest()
      : ControlLibraryTest(KV_PICTOR_LIBRARY, u"Pictor.KVActiveXComponent", DIID__IKVActiveXComponentEvents) {}

  void SetUp() override {
    ControlLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IKVActiveXComponent, reinterpret_cast<void**>(&dual)));
    container = ContainerSite::create();
    ASSERT_NE(nullptr, container);
    advise();
  }

  void TearDown() override {
    deactivate();
    if (object != nullptr) {
      object->Close(OLECLOSE_NOSAVE);
      object->Release();
      object = nullptr;
    }
    if (dual != nullptr) dual->Release();
    dual = nullptr;
    ControlLibraryTest::TearDown();
    if (container != nullptr) static_cast<IOleClientSite*>(container)->Release();
    container = nullptr;
  }

  // Sites the control in the container with the ambient UserMode `userMode` and activates it in
  // place at `position` of the container window: the control window is made (WM_CREATE).
  void activate(bool userMode = true, RECT position = {0, 0, 360, 288}) {
    container->userMode = userMode;
    container->position = position;
    if (object == nullptr) {
      ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
      ASSERT_EQ(S_OK, object->SetClientSite(static_cast<IOleClientSite*>(container)));
    }
    ASSERT_EQ(S_OK, object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(container), 0,
                                   container->containerWindow(), &position));
    ASSERT_NE(0u, window());
  }

  // Only sites the control (no window): the ambient UserMode answers `userMode`.
  void site(bool userMode) {
    container->userMode = userMode;
    if (object == nullptr) {
      ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
      ASSERT_EQ(S_OK, object->SetClientSite(static_cast<IOleClientSite*>(container)));
    }
  }

  // Deactivates in place: the control window is destroyed (WM_DESTROY). Nothing when inactive.
  void deactivate() {
    if (object == nullptr || window() == 0) return;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
  }

  // The control window, 0 while it has none.
  HWND window() {
    IOleWindow* oleWindow = nullptr;
    HWND hwnd = 0;
    if (SUCCEEDED(control->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow)))) {
      oleWindow->GetWindow(&hwnd);
      oleWindow->Release();
    }
    return hwnd;
  }

  // AddSource of `url`: the new source's id, -1 when none was made.
  LONG addSource(const std::u16string& url) {
    BSTR text = SysAllocString(url.c_str());
    LONG id = -1;
    dual->AddSource(text, &id);
    SysFreeString(text);
    return id;
  }

  // The control's GetLastError.
  LONG lastError() {
    LONG value = -7;
    dual->GetLastError(&value);
    return value;
  }

  LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(window(), message, wParam, lParam);
  }
  // Posts to the control window and dispatches this thread's messages until it was handled.
  void post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    PostMessageW(window(), message, wParam, lParam);
    pumpUntil(
        [] {
          MSG msg;
          return !PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE);
        },
        2000);
  }
  // Dispatches this thread's messages for `ms` milliseconds.
  void pumpFor(DWORD ms) {
    pumpUntil([] { return false; }, ms);
  }

  // The events received with `dispid`, in order.
  std::vector<Delivery> delivered(DISPID dispid) const {
    std::vector<Delivery> found;
    for (const Delivery& d : journal.all())
      if (d.event == dispid) found.push_back(d);
    return found;
  }
  // Every event received, in order.
  std::vector<Delivery> delivered() const { return journal.all(); }

  // The control window's client pixels (0x00RRGGBB, top row first); empty before any paint.
  std::vector<uint32_t> pixels(int* width = nullptr, int* height = nullptr) {
    return kvtest::windowPixels(window(), width, height);
  }

  IKVActiveXComponent* dual = nullptr;
  ContainerSite* container = nullptr;  // one reference, released at TearDown

 private:
  IOleObject* object = nullptr;
};
