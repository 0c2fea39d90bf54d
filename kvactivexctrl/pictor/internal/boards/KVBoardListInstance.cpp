// KVBoardListInstance.cpp - the process's board output list.
#include "kvactivexctrl/pictor/internal/boards/KVBoardListInstance.h"

#include "kvactivexctrl/pictor/internal/boards/KVBoardList.h"

namespace {

// Holds the single list that create fills, delete empties and the accessor hands out unlocked, so
// callers must not keep the pointer past deletion.
KVBoardList* theList = nullptr;

}  // namespace

void createProcessBoardList(int32_t rejectedChannels) {
  deleteProcessBoardList();
  theList = new KVBoardList(rejectedChannels);
}

void deleteProcessBoardList() {
  delete theList;
  theList = nullptr;
}

KVBoardList* processBoardList() { return theList; }
