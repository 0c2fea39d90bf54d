// FieldParity.h - what a change of the field parity (DecoderParity) does to the shown picture.
//
// Parities: 0 interlaced (both fields, interleaved), 1 odd, 2 even, 3 non-interlaced. At full
// decoding size, leaving 0 shows one field per picture (the shown rows halve) and coming back to
// 0 shows both again (they double). A reduced-rate source delivers only the even fields, so odd
// becomes even there, and a temporally coded decoder (level above 0) always shows one field.
//
// Thread safety: a pure function, callable from any thread.
#pragma once

struct ParityChange {
  enum class Rows { kKeep, kHalve, kDouble };
  int parity;  // the parity to keep
  Rows rows;   // how the shown rows change
};

// The outcome of asking for `requested` while `current` is in force.
ParityChange decideParity(int requested, int current, int decoderSize, int decoderLevel, bool reducedRate);
