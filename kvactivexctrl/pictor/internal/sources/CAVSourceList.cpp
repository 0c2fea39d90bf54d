// CAVSourceList.cpp - the control's list of source entries.
#include "kvactivexctrl/pictor/internal/sources/CAVSourceList.h"

#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/sources/SourceAddressText.h"
#include "platform/kernel/pointerkeys.h"

namespace {

// Keeps the entries in a singly linked list with the newest at the head, and finds them by id or
// by the address of either part. Removal walks with a trailing pointer so that unlink can close
// the gap, and it passes ownership to the caller.
bool hasUrl(const CAVSource* entry, const char* url) {
  return (entry->audioPart && equalsNoCase(entry->audioPart->getUrl(), url)) ||
         (entry->videoPart && equalsNoCase(entry->videoPart->getUrl(), url));
}

}  // namespace

CAVSourceList::~CAVSourceList() { clear(); }

CAVSource* CAVSourceList::push(CAVSource* entry) {
  // The id is a key for the entry's address: -1 (none) is never handed out.
  DWORD key = kvkernel::keyFromPointer(entry);
  while (key == 0xFFFFFFFFu) key = kvkernel::keyFromPointer(entry);
  entry->id = static_cast<LONG>(key);
  entry->next = first;
  first = entry;
  // This count only grows until clear, while current also falls with each unlink.
  ++pushed;
  ++current;
  return entry;
}

void CAVSourceList::unlink(CAVSource* previous, CAVSource* entry) {
  if (previous)
    previous->next = entry->next;
  else
    first = entry->next;
  entry->next = nullptr;
  --current;
}

CAVSource* CAVSourceList::remove(LONG id) {
  CAVSource* previous = nullptr;
  for (CAVSource* e = first; e; previous = e, e = e->next)
    if (e->id == id) {
      unlink(previous, e);
      return e;
    }
  return nullptr;
}

CAVSource* CAVSourceList::find(LONG id) const {
  for (CAVSource* e = first; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

CAVSource* CAVSourceList::findByUrl(const char* url) const {
  // The walk starts at the newest entry, so among entries with the same address the latest pushed
  // is found.
  for (CAVSource* e = first; e; e = e->next)
    if (hasUrl(e, url)) return e;
  return nullptr;
}

CAVSource* CAVSourceList::takeByUrl(const char* url) {
  CAVSource* previous = nullptr;
  for (CAVSource* e = first; e; previous = e, e = e->next)
    if (hasUrl(e, url)) {
      unlink(previous, e);
      return e;
    }
  return nullptr;
}

bool CAVSourceList::neighbourBefore(LONG id, CAVSource** entry) const {
  CAVSource* previous = nullptr;
  CAVSource* last = nullptr;
  bool found = false;
  for (CAVSource* e = first; e; e = e->next) {
    // For the head there is no previous entry, so the walk goes on to find the last. With ids 30,
    // 20, 10 in list order, 20 gives 30 and 30 gives 10; a lone entry gives itself.
    if (!found && e->id == id) {
      found = true;
      if (previous) {
        *entry = previous;
        return true;
      }
    }
    previous = e;
    last = e;
  }
  if (found) *entry = last;
  return found;
}

bool CAVSourceList::neighbourAfter(LONG id, CAVSource** entry) const {
  for (CAVSource* e = first; e; e = e->next)
    if (e->id == id) {
      *entry = e->next ? e->next : first;
      return true;
    }
  return false;
}

int CAVSourceList::collectIds(std::vector<LONG>& ids) const {
  ids.clear();
  for (CAVSource* e = first; e; e = e->next) ids.push_back(e->id);
  return static_cast<int>(ids.size());
}

void CAVSourceList::clear() {
  while (first) {
    CAVSource* e = first;
    // The head moves on before the delete, because the link is read from the entry being
    // destroyed.
    first = e->next;
    delete e;
  }
  pushed = 0;
  current = 0;
}
