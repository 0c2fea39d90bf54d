// StellaneFormatCodes.h - the board's own codes for the video format codes.
//
// The four-channel and first-generation boards take a device code in place of a video format
// code (0x1206 is 17, 0x2105 is 73 ...). A code the boards do not know passes unchanged both ways.
// mapVideoFormatCode (kvutils/VideoFormatCode.h) turns a device code back into a format code.
//
// Thread safety: a pure function.
#pragma once

#include <cstdint>

// The device code of `formatCode`; `formatCode` itself when the boards have none for it.
int32_t stellaneDeviceCode(int32_t formatCode);
