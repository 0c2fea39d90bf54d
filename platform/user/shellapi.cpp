// shellapi.cpp - the drop target flag and drop handles over heap blocks.
#include "platform/user/shellapi.h"

#include <cstdlib>
#include <cstring>

#include "platform/user/window.h"

namespace {

// Packs dropped file names into one heap block and reads them back through a handle that is the
// block's address. A DROPFILES header comes first, and its pFiles offset leads to UTF-16 names,
// each ended by a zero, with one more zero closing the list. DragFinish frees the block, after
// which the handle must not be used.
const DROPFILES* recordOf(HDROP drop) { return reinterpret_cast<const DROPFILES*>(drop); }

// The names of a drop, in order, each as a pointer and a length.
template <class Visit>
UINT eachName(HDROP drop, Visit visit) {
  const DROPFILES* record = recordOf(drop);
  const auto* name = reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(record) + record->pFiles);
  UINT index = 0;
  while (*name != 0) {
    const size_t length = std::char_traits<char16_t>::length(name);
    // Stopping here skips the increment, so the return value is the number of names only when
    // `visit` never returns true.
    if (visit(index, name, length)) break;
    name += length + 1;
    ++index;
  }
  return index;
}

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, accept ? (style | WS_EX_ACCEPTFILES) : (style & ~LONG_PTR{WS_EX_ACCEPTFILES}));
}

UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size) {
  if (drop == 0) return 0;
  if (index == 0xFFFFFFFFu) return eachName(drop, [](UINT, const char16_t*, size_t) { return false; });
  UINT result = 0;
  eachName(drop, [&](UINT at, const char16_t* name, size_t length) {
    if (at != index) return false;
    if (buffer == nullptr) {
      result = static_cast<UINT>(length);
    } else if (size > 0) {
      // One unit is kept for the zero: a name of 10 units with size 4 copies 3 and returns 3.
      result = static_cast<UINT>(length < size - 1 ? length : size - 1);
      std::memcpy(buffer, name, result * sizeof(char16_t));
      buffer[result] = 0;
    }
    return true;
  });
  return result;
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  if (drop == 0 || point == nullptr) return FALSE;
  *point = recordOf(drop)->pt;
  return recordOf(drop)->fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { std::free(reinterpret_cast<void*>(drop)); }

HDROP DragCreateDrop(const std::vector<std::u16string>& files, POINT point, BOOL nonClient) {
  // Starts at 1 for the closing zero: "ab" and "c" need 1 + 3 + 2 = 6 units.
  size_t units = 1;
  for (const std::u16string& file : files) units += file.size() + 1;
  const size_t bytes = sizeof(DROPFILES) + units * sizeof(char16_t);
  // Zeroed memory supplies the terminators, as the loop below copies characters alone.
  auto* block = static_cast<char*>(std::calloc(1, bytes));
  if (block == nullptr) return 0;
  auto* record = reinterpret_cast<DROPFILES*>(block);
  record->pFiles = sizeof(DROPFILES);
  record->pt = point;
  record->fNC = nonClient;
  record->fWide = TRUE;
  auto* name = reinterpret_cast<char16_t*>(block + sizeof(DROPFILES));
  for (const std::u16string& file : files) {
    std::memcpy(name, file.data(), file.size() * sizeof(char16_t));
    name += file.size() + 1;
  }
  return reinterpret_cast<HDROP>(block);
}
