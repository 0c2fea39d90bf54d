// mmerror.h - multimedia result codes and their English texts.
//
// Thread safety: reentrant.
#pragma once

#include "platform/kernel/base/types.h"

using MMRESULT = UINT;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;
inline constexpr MMRESULT WAVERR_SYNC = 35;
inline constexpr UINT MAXERRORLENGTH = 256;

// Write the English text of `code` into `text` (cut to size - 1, terminated; nothing for size 0).
// Codes 1-11 and 32-35 have texts, the same for input and output. Unknown codes give
// MMSYSERR_BADERRNUM and leave an empty text.
MMRESULT waveInGetErrorTextA(MMRESULT code, LPSTR text, UINT size);
MMRESULT waveOutGetErrorTextA(MMRESULT code, LPSTR text, UINT size);
