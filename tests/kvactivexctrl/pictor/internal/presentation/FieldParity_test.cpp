// The parity rules: halving and doubling the shown rows, reduced-rate and temporal sources.
#include "kvactivexctrl/pictor/internal/presentation/FieldParity.h"

#include <gtest/gtest.h>

namespace {

using Rows = ParityChange::Rows;

// Parity 0 is interlaced, 1 odd, 2 even and 3 non-interlaced. Rows change only at size 0, and only
// when the parity moves between 0 and another value.
TEST(FieldParity, DecidesTheParityAndTheShownRows) {
  const struct {
    const char* name;
    int requested, current, size, level;
    bool reduced;
    int parity;
    Rows rows;
  } cases[] = {
      {"one field of an interleaved full-size picture", 1, 0, 0, 0, false, 1, Rows::kHalve},
      {"odd on a reduced-rate source becomes even", 1, 0, 0, 0, true, 2, Rows::kHalve},
      {"field to field keeps the rows", 2, 1, 0, 0, false, 2, Rows::kKeep},
      {"odd refused on a reduced-rate source", 1, 2, 0, 0, true, 2, Rows::kKeep},
      {"back to interlaced doubles", 0, 3, 0, 0, false, 0, Rows::kDouble},
      {"interlaced refused on a reduced-rate source", 0, 2, 0, 0, true, 2, Rows::kKeep},
      {"reduced size never changes the rows", 1, 0, 1, 0, false, 1, Rows::kKeep},
      {"reduced size back to interlaced", 0, 3, 2, 0, false, 0, Rows::kKeep},
      {"a temporal decoder stays non-interlaced", 0, 3, 0, 1, false, 3, Rows::kKeep},
      {"a temporal decoder halves once", 1, 0, 0, 2, false, 3, Rows::kHalve},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows follow the parity that was decided, not the one requested. Asking for 0 from 2 on a
    // reduced-rate source leaves 2, so nothing doubles. Asking for 1 from 0 there gives 2 and
    // still halves.
    const ParityChange change = decideParity(c.requested, c.current, c.size, c.level, c.reduced);
    EXPECT_EQ(c.parity, change.parity);
    EXPECT_EQ(c.rows, change.rows);
  }
}

}  // namespace
