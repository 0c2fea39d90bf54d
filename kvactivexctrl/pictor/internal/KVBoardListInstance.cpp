// KVBoardListInstance.cpp - the process's board output list.
#include "kvactivexctrl/pictor/internal/KVBoardListInstance.h"

#include "kvactivexctrl/pictor/internal/KVBoardList.h"

namespace {

// Owns the single board list: creating deletes any earlier list first, and the accessor returns
// null before creation and after deletion.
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
