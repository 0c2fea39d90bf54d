// HalfResidual.cpp - the half-scale residual kernels over the selected twins.
#include "kvapi/KVKBase/kernels/HalfResidual_twins.h"

// Forwards the two half-scale residual operations to the implementation picked from their twin
// tables. The choice is made on the first call to each function and kept in a function-local
// static, so later calls cost one indirect call.
void computeHalfResidual422(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr, const uint8_t* targetY,
                            const uint8_t* targetCb, const uint8_t* targetCr, uint32_t inStride, uint8_t* outY,
                            uint8_t* outCb, uint8_t* outCr, uint32_t outStride) {
  static const HalfResidualFn fn = pickKernelTwin(kComputeHalfResidualTwins);
  fn(predY, predCb, predCr, targetY, targetCb, targetCr, inStride, outY, outCb, outCr, outStride);
}

void applyHalfResidual422(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr, const uint8_t* residualY,
                          const uint8_t* residualCb, const uint8_t* residualCr, uint32_t inStride, uint8_t* outY,
                          uint8_t* outCb, uint8_t* outCr, uint32_t outStride) {
  // Initialisation of a local static runs once even when several threads make the first call
  // together. The choice is separate from the one for the compute direction.
  static const HalfResidualFn fn = pickKernelTwin(kApplyHalfResidualTwins);
  fn(predY, predCb, predCr, residualY, residualCb, residualCr, inStride, outY, outCb, outCr, outStride);
}
