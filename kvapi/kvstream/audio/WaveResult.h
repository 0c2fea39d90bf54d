// WaveResult.h - turns a failed waveform call into the JSysError the sound-card classes raise.
//
// The code carries the waveform source in its two top bits (JError.h).
//
// Thread safety: reentrant.
#pragma once

#include "kvapi/kvutils/base/JError.h"
#include "platform/winmm/mmsystem.h"

// Throws JSysError* `function` with `result` | 0xC0000000 unless `result` is 0.
inline void checkWaveOut(MMRESULT result, const char* function) {
  if (result != MMSYSERR_NOERROR) throw new JSysError(result | kWaveOutErrorMark, function, __FILE__, __LINE__);
}
// Throws JSysError* `function` with `result` | 0x80000000 unless `result` is 0.
inline void checkWaveIn(MMRESULT result, const char* function) {
  if (result != MMSYSERR_NOERROR) throw new JSysError(result | kWaveInErrorMark, function, __FILE__, __LINE__);
}
