// RPCControlLibraryTest.h - the fixture of an RPC-backed control library's tests: the control as a
// host creates it (ControlLibraryTest.h), the socket layer started, the link monitors' tick sped
// up, and a scripted service on loopback (ScriptedService.h) that connect() links the control to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/test_hooks.h"
#include "tests/peers/ScriptedService.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/PersistRoundTrip.h"

class RPCControlLibraryTest : public ControlLibraryTest {
 protected:
  using ControlLibraryTest::ControlLibraryTest;

  void SetUp() override {
    initWinsock();
    kvtest::setTimeScale(20);
    ControlLibraryTest::SetUp();
    service = std::make_unique<ScriptedService>();
  }
  void TearDown() override {
    ControlLibraryTest::TearDown();
    service.reset();
    kvtest::setTimeScale(1);
    cleanupWinsock();
  }

  // A blocking link to the scripted service through the shared members.
  void connect() {
    put(u"Server", u"127.0.0.1");
    put(u"Port", static_cast<LONG>(service->peer.port()));
    put(u"Blocking", 1);
    ASSERT_EQ(u"0", call(u"Connect"));
  }
  std::vector<std::string> lines() { return service->peer.lines(); }

  // Expects the shared members at the controller's defaults, with no link.
  void expectControllerDefaults() {
    EXPECT_EQ(u"localhost", get(u"Server"));
    EXPECT_EQ(u"31337", get(u"Port"));
    EXPECT_EQ(u"2500", get(u"TimeOut"));
    EXPECT_EQ(u"0", get(u"Blocking"));
    EXPECT_EQ(u"0", get(u"Status"));
  }

  // Sets the four connection members (`server`, 9011, 750, blocking), carries them through a
  // stream into another control of the class and expects them read back there.
  void expectConnectionMembersPersist(const char16_t* server) {
    put(u"Server", server);
    put(u"Port", 9011);
    put(u"TimeOut", 750);
    put(u"Blocking", 1);
    IDispatch* restored = create<IDispatch>(IID_IDispatch);
    ASSERT_NE(nullptr, restored);
    persistInto(control, restored, false);
    EXPECT_EQ(server, call(u"Server", {}, DISPATCH_PROPERTYGET, restored));
    EXPECT_EQ(u"9011", call(u"Port", {}, DISPATCH_PROPERTYGET, restored));
    EXPECT_EQ(u"750", call(u"TimeOut", {}, DISPATCH_PROPERTYGET, restored));
    EXPECT_EQ(u"1", call(u"Blocking", {}, DISPATCH_PROPERTYGET, restored));
    restored->Release();
  }

  // Links blocking, drops the link and lets `findGone` make the call that finds it gone, then
  // relinks without blocking (Rehash); expects one `linkDown` with the error's text and one
  // `linkUp` with no text, both delivered on this thread, and the link up again.
  void expectLinkDownThenLinkUp(DISPID linkDown, DISPID linkUp, const std::function<void()>& findGone) {
    advise();
    connect();
    service->peer.dropConnection();
    findGone();
    ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 1; }));
    put(u"Blocking", 0);
    ASSERT_EQ(u"0", call(u"Rehash"));
    ASSERT_TRUE(pumpUntil([&] { return sink.received() >= 2; }));
    pumpUntil([] { return false; }, 100);
    const auto events = journal.all();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(linkDown, events[0].event);
    EXPECT_FALSE(events[0].arguments.empty()) << "the error's text";
    EXPECT_EQ(linkUp, events[1].event);
    EXPECT_EQ(u"", events[1].arguments);
    for (const Delivery& d : events) EXPECT_EQ(GetCurrentThreadId(), d.thread);
    EXPECT_EQ(u"2", get(u"Status"));
  }

  std::unique_ptr<ScriptedService> service;
};
