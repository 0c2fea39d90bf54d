// critsec.h - re-entrant critical sections.
//
// Thread safety: Enter/TryEnter/Leave from any thread; the owner may enter again and must leave
// as often. TryEnterCriticalSection never waits.
#pragma once

#include "platform/kernel/base/types.h"

struct CriticalSectionState;
struct CRITICAL_SECTION {
  CriticalSectionState* state;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
