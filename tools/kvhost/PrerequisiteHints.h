// PrerequisiteHints.h - the line the host prints when a member of a control answers the error
// that a missing prerequisite of that control causes.
//
// The display control (Pictor.KVActiveXComponent) connects only after LoadWinSock2, and
// AddSource leaves the active source as it was: its members that answer an error code (those
// with the error as their result, and GetLastError) answering KVERR_WINSOCKNOTLOADED or
// KVERR_NOSOURCESELECTED get a hint naming the call that was missing.
//
// Thread safety: any thread.
#pragma once

#include <string>

#include "platform/com/automation/variant.h"

// The hint for `result` of `member` of the control of `progId` named `control`; empty when none.
std::string prerequisiteHint(const std::string& progId, const std::string& control, const std::string& member,
                             const VARIANT& result);
