// ThrownError.h - catching the JError a call must throw, for the RPC tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JError.h"

// Runs `f`, which must throw an E by pointer, and returns it (null, with a test failure, when it
// throws another JError or nothing).
template <class E>
std::unique_ptr<E> thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (E* error) {
    return std::unique_ptr<E>(error);
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    ADD_FAILURE() << "another error: " << text;
    delete error;
    return nullptr;
  }
  ADD_FAILURE() << "nothing thrown";
  return nullptr;
}

// The error's describe text, up to 2047 characters.
inline std::string describeText(const JError& error) {
  char text[2048];
  error.describe(text, sizeof text);
  return text;
}
