// ThrownText.h - the text of the JError* a call throws, for the tests of every library.
#pragma once

#include <functional>
#include <string>

#include "kvapi/kvutils/base/JError.h"

// The described error thrown by `call` (deleted here), or "" when it throws none.
inline std::string thrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    delete error;
    return text;
  }
  return "";
}
