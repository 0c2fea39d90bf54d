// TemporalSteps.cpp - the nine entry points, through the twin chosen once per process.
#include "kvapi/kvcodec/kernels/TemporalSteps.h"

#include "kvapi/kvcodec/kernels/TemporalSteps_twins.h"

namespace kvkernels {
namespace {

// The function-local static makes the choice on the first call, with initialisation that is safe
// under concurrent first calls. Later calls reuse the same table.
const TemporalOps& Ops() {
  static const TemporalOps* const ops = pickKernelTwin(kTemporalOpsTwins);
  return *ops;
}

}  // namespace

// As in all nine steps, `pitch` counts 16-bit samples, not bytes. A factor f of 4096 scales by
// 1/4, so 100 becomes 25.
void mmxTemporalStep1(int16_t* p1, uint32_t width, uint32_t rows, uint32_t pitch, uint32_t f) {
  Ops().step1(p1, width, rows, pitch, f);
}
void mmxTemporalStep2(int16_t* p1, int16_t* p2, uint32_t width, uint32_t rows, uint32_t pitch, uint32_t f1,
                      uint32_t f2) {
  Ops().step2(p1, p2, width, rows, pitch, f1, f2);
}
// Only the two sums are halved. Inputs 10, 6, 4, 2 give 11, 5, 4, 2 before the factors apply.
void mmxTemporalStep3(int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t width, uint32_t rows, uint32_t pitch,
                      uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4) {
  Ops().step3(p1, p2, p3, p4, width, rows, pitch, f1, f2, f3, f4);
}
void mmxTemporalStep4(int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t width, uint32_t rows, uint32_t pitch,
                      uint32_t f) {
  Ops().step4(p1, p2, p3, p4, width, rows, pitch, f);
}
void mmxTemporalStep5(int16_t* p1, int16_t* p2, uint32_t width, uint32_t rows, uint32_t pitch, uint32_t f) {
  Ops().step5(p1, p2, width, rows, pitch, f);
}
void mmxTemporalStep6(int16_t* p1, int16_t* p2, uint32_t width, uint32_t rows, uint32_t pitch) {
  Ops().step6(p1, p2, width, rows, pitch);
}
// Step 4 without the scaling: inputs 10, 4, 3, 1 give s = 14 and d = 6, hence 17, 11, 7, 5.
void mmxTemporalStep7(int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t width, uint32_t rows,
                      uint32_t pitch) {
  Ops().step7(p1, p2, p3, p4, width, rows, pitch);
}
void mmxTemporalStep8(int16_t* p1, int16_t* p2, int16_t* p3, uint32_t width, uint32_t rows, uint32_t pitch) {
  Ops().step8(p1, p2, p3, width, rows, pitch);
}
// The third plane joins the difference here, but the sum in step 8. Inputs 10, 4, 3 give 14, 9, 3
// here and 17, 11, 6 there.
void mmxTemporalStep9(int16_t* p1, int16_t* p2, int16_t* p3, uint32_t width, uint32_t rows, uint32_t pitch) {
  Ops().step9(p1, p2, p3, width, rows, pitch);
}

}  // namespace kvkernels
