// ModelType.h - the product model of this computer, and model codes to and from their names.
//
// Codes: 0 "Unknown", 1 "Vigor Max", 2 "Cascade 12", 3 "Cascade 32", 4 "Cascade Prime",
// 5 "Meridian 3100", 7 "Arbor", 8 "Tessel 5", 9 "Quillon", 10 "Sentry Recording Unit",
// 11 "Sentry Analysis Unit"; 6 has no model.
//
// Thread safety: any thread; nothing is cached.
#pragma once

#include <cstdint>

// A new text (delete[]) naming `code`; "Unknown" for every code without a model.
char* modelTypeName(int32_t code);
// The code whose name equals `name` regardless of letter case; 0 for any other text or null.
int32_t modelTypeFromName(const char* name);
// The code named by the "Model" value under HKLM "SOFTWARE\Korvane\SystemImage", else under
// HKLM "SOFTWARE\Korvane\Zarivuzeravi Vorevodu"; 0 (after a level-9 warning) when neither
// names a known model. Registry failures are logged ("Exception CATCH"), never thrown.
int32_t getModelType();
