// KVBoardListInstance.h - the one board output list of the process, made by the library's load
// step and deleted by its unload step.
//
// Thread safety: create and delete run in the library's load and unload steps, when no control
// exists; processBoardList may be called from any thread in between.
#pragma once

#include <cstdint>

class KVBoardList;

// Builds the list (a previous one is deleted first).
void createProcessBoardList(int32_t rejectedChannels);
void deleteProcessBoardList();
// The list, null before createProcessBoardList and after deleteProcessBoardList.
KVBoardList* processBoardList();
