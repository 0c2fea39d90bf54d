// shellapi.h - files dropped on a window: the drop target flag of a window and the drop handle
// that WM_DROPFILES carries in wParam.
//
// A drop handle holds the DROPFILES record in the layout of the platform (a 32-bit offset of the
// names, the drop point, the non-client flag, the wide flag) followed by the UTF-16 file names,
// each zero-terminated, and one more zero. The drop source makes it with DragCreateDrop (a stand-in
// for the shell's drag-and-drop, which builds the record in global memory); the window that
// receives WM_DROPFILES owns it and releases it with DragFinish.
//
// Thread safety: any thread; a drop handle belongs to one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "platform/user/usertypes.h"

using HDROP = UINT_PTR;

struct DROPFILES {
  DWORD pFiles;  // offset of the first name from the record's start
  POINT pt;      // the drop point, client coordinates of the receiving window
  BOOL fNC;      // the point is in the non-client area
  BOOL fWide;    // the names are UTF-16
};

// Sets or clears WS_EX_ACCEPTFILES of the window.
void DragAcceptFiles(HWND hwnd, BOOL accept);

// index 0xFFFFFFFF: the number of files. Otherwise the length of name `index` in characters
// without the terminator when `buffer` is null; else copies at most size - 1 characters and a
// terminator and returns the characters copied. 0 for an index out of range or a null drop.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size);
// Stores the drop point; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Releases the drop handle.
void DragFinish(HDROP drop);

// A drop handle holding `files` dropped at `point` (client area unless `nonClient`).
HDROP DragCreateDrop(const std::vector<std::u16string>& files, POINT point, BOOL nonClient);
