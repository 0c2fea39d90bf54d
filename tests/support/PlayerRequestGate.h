// PlayerRequestGate.h - holds the multi-file player threads back before they take a request
// (MultiFilePlayer_test_hooks.h) for as long as the gate is closed.
//
// One gate at a time: the hook has no context, so the state is the program's. The gate is open
// when made; its end opens it and removes the hook.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kvapi/kvstream/core/MultiFilePlayer_test_hooks.h"

class PlayerRequestGate {
 public:
  PlayerRequestGate() { kvtest::setPlayerRequestGate(&PlayerRequestGate::pass); }
  ~PlayerRequestGate() {
    open();
    kvtest::setPlayerRequestGate(nullptr);
  }
  PlayerRequestGate(const PlayerRequestGate&) = delete;
  PlayerRequestGate& operator=(const PlayerRequestGate&) = delete;

  void close() { set(true); }
  void open() { set(false); }
  // Whether a player thread waits at the closed gate within `boundMs`.
  bool reached(int boundMs) {
    State& s = state();
    std::unique_lock hold(s.mutex);
    return s.changed.wait_for(hold, std::chrono::milliseconds(boundMs), [&] { return s.waiting > 0; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    int waiting = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  static void set(bool closed) {
    State& s = state();
    std::lock_guard hold(s.mutex);
    s.closed = closed;
    s.changed.notify_all();
  }
  static void pass() {
    State& s = state();
    std::unique_lock hold(s.mutex);
    ++s.waiting;
    s.changed.notify_all();
    s.changed.wait(hold, [&] { return !s.closed; });
    --s.waiting;
  }
};
