// ScriptedControllerTest.h - a controller set up by host and port with a blocking link to a
// scripted service on loopback, for the controller tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/peers/ScriptedService.h"

template <typename Controller>
class ScriptedControllerTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    service = std::make_unique<ScriptedService>();
    controller = std::make_unique<Controller>(nullptr);
    controller->setHost("127.0.0.1");
    controller->setPort(service->peer.port());
    controller->setBlocking(true);
  }
  void TearDown() override {
    controller.reset();
    service.reset();
    SocketTest::TearDown();
  }
  void connect() { ASSERT_EQ(0, controller->connect()); }

  std::unique_ptr<ScriptedService> service;
  std::unique_ptr<Controller> controller;
};
