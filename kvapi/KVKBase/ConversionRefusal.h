// ConversionRefusal.h - refusing the source format of a Bitmap conversion.
#pragma once

// Logs `message` at `level` with the bitmap source file and `line` (withPlace) or through
// logDebugf (no file or line), then throws JTextError* "Bitmap: Unsupported color format" from
// line + 1.
[[noreturn]] void refuseConversion(int level, const char* message, bool withPlace, int line);
