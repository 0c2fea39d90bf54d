// test_hooks.h - seams for the run time's tests: counts that tell whether a test released what
// it made.
//
// Product code never includes this header.
#pragma once

#include <cstddef>

namespace kvtest {

// The layer's own COM objects alive (type libraries with their type information, error
// objects, memory streams); built-in class objects are not counted.
size_t liveComObjectCount();
// The in-process servers that activation has loaded and not yet freed.
size_t loadedInprocServerCount();

}  // namespace kvtest
