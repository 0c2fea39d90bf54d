// LeakTracer_test_hooks.h - seam for tests only: a fresh set-up of the leak tracer.
//
// Product code never includes this header.
#pragma once

namespace kvtest {

// Closes the leak file of the tracer linked with the caller and forgets its set-up, so that the
// next heap call sets up again. REQUIRES: no other thread is in the tracer.
void resetLeakTracer();

}  // namespace kvtest
