// Presentation families and the decoder mode a processor can run.
#include "kvactivexctrl/pictor/internal/presentation/PictureModes.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of inputs and expected results through the presentation-mode checks and the
// decoder-mode choice, which are plain functions of their arguments.
TEST(PictureModes, FamiliesAndFrameBufferTypes) {
  const struct {
    int from, to;
    // In these rows 1 and 2 belong together, as do 3 and 5, while 5 to 4 is a change; a move from
    // or to 0 is not one.
    bool change;
  } moves[] = {{1, 3, true}, {2, 5, true}, {5, 4, true}, {1, 2, false}, {3, 5, false}, {0, 3, false}, {3, 0, false}};
  for (const auto& m : moves) EXPECT_EQ(m.change, isFamilyChange(m.from, m.to)) << m.from << " -> " << m.to;
  const uint32_t types[] = {2, 2, 2, 3, 2, 3};
  for (int mode = 0; mode <= 5; ++mode) EXPECT_EQ(types[mode], frameBufferTypeFor(mode)) << mode;
  EXPECT_TRUE(isOverlayMode(4));
  EXPECT_TRUE(isOverlayMode(5));
  EXPECT_FALSE(isOverlayMode(3));
}

TEST(PictureModes, DecoderModeFallsBackToWhatTheProcessorHas) {
  const struct {
    int wanted;
    bool mmx, fpu;
    int resolved;
  } cases[] = {{0, true, true, 1},   {0, false, true, 2}, {0, false, false, 3}, {1, false, true, 2},
               {1, false, false, 3}, {2, true, false, 3}, {3, true, true, 3},   {2, true, true, 2}};
  // Wanted mode 0 takes the first that fits: 1 with MMX, else 2 with an FPU, else 3. A wanted mode
  // only falls to higher numbers, so 2 without an FPU gives 3 even when MMX is there.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted << " mmx " << c.mmx << " fpu " << c.fpu);
    EXPECT_EQ(c.resolved, resolveDecoderMode(c.wanted, c.mmx, c.fpu));
  }
}

}  // namespace
