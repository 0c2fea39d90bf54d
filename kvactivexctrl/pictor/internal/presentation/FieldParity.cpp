// FieldParity.cpp - the parity rules of the DecoderParity put.
#include "kvactivexctrl/pictor/internal/presentation/FieldParity.h"

#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"

// Works out the new parity and row change, first for single-field requests and then for
// interlaced; a refused request keeps the current parity.
ParityChange decideParity(int requested, int current, int decoderSize, int decoderLevel, bool reducedRate) {
  int parity = requested;
  ParityChange::Rows rows = ParityChange::Rows::kKeep;
  if (parity != KV_DP_INTERLACED) {
    if (current == KV_DP_INTERLACED && decoderSize == KV_DS_FULL) {
      if (parity == KV_DP_ODD && reducedRate) parity = KV_DP_EVEN;
      rows = ParityChange::Rows::kHalve;
    } else if (parity == KV_DP_ODD && reducedRate) {
      parity = current;
    }
  } else if (reducedRate) {
    parity = current;
  } else if (decoderSize == KV_DS_FULL && decoderLevel == 0) {
    rows = ParityChange::Rows::kDouble;
  }
  // The level overrides only the parity: asking for odd from interlaced at full size and level 1
  // gives 3 with kHalve.
  return {decoderLevel != 0 ? KV_DP_NONINTERLACED : parity, rows};
}
