// ScriptedService.h - a fake RPC service on loopback whose answer the test sets.
//
// Every request line is recorded; the same answer goes back to each, after an optional delay,
// or none at all. The controllers' tests use it as the equipment's server; a test binary that
// includes it compiles tests/kvapi/kvutils/jrpc/RPCTest.cpp (LinePeer).
//
// Thread safety: answerWith may run on any thread while the peer's thread answers.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/kvapi/kvutils/jrpc/RPCTest.h"

class ScriptedService {
 public:
  ScriptedService()
      : peer([this](const std::string&) {
          std::optional<std::string> text;
          int delay;
          {
            std::lock_guard guard(mutex);
            text = reply;
            delay = delayMs;
          }
          if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
          return text;
        }) {}

  // The answer to every following line, sent `delay` ms after the line; none without a text.
  void answerWith(std::optional<std::string> text, int delay = 0) {
    std::lock_guard guard(mutex);
    reply = std::move(text);
    delayMs = delay;
  }
  // The line a failed call of `function` logs at level Error.
  std::string failureLine(const char* function, const std::string& text) {
    return "JRPC call " + std::string(function) + " on server 127.0.0.1:" + std::to_string(peer.port()) +
           " failed:" + text + "!\n";
  }

 private:
  std::mutex mutex;
  std::optional<std::string> reply = "OK ";
  int delayMs = 0;

 public:
  LinePeer peer;  // built last: it answers from the fields above
};
