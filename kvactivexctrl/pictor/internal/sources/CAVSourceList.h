// CAVSourceList.h - the control's list of source entries, newest first.
//
// The list owns its entries: clear and the destructor delete them (which disconnects and
// deletes their parts). An entry's id is its own address as a 32-bit number (the process's
// handle key, see SourceIds.h), given by push.
//
// Thread safety: used on the control's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32.h"

class CAVSource;

class CAVSourceList {
 public:
  CAVSourceList() = default;
  ~CAVSourceList();
  CAVSourceList(const CAVSourceList&) = delete;
  CAVSourceList& operator=(const CAVSourceList&) = delete;

  // Links `entry` at the head and gives it its id; returns it.
  CAVSource* push(CAVSource* entry);
  // Unlinks the entry with `id`; returns it (the caller deletes it), null when absent.
  CAVSource* remove(LONG id);
  // The entry with `id`, null when absent.
  CAVSource* find(LONG id) const;
  // The first entry one of whose parts has the URL `url` (compared without regard to case).
  CAVSource* findByUrl(const char* url) const;
  // findByUrl, and unlinks the entry found.
  CAVSource* takeByUrl(const char* url);
  // The entry before the one with `id` in list order (the last one for the head): false when
  // `id` is not listed.
  bool neighbourBefore(LONG id, CAVSource** entry) const;
  // The entry after the one with `id` (the head for the last one): false when not listed.
  bool neighbourAfter(LONG id, CAVSource** entry) const;
  // Replaces `ids` by every id in list order; returns the count.
  int collectIds(std::vector<LONG>& ids) const;
  // Deletes every entry; the list is empty with its counts reset.
  void clear();

  CAVSource* head() const { return first; }
  int count() const { return current; }
  int pushedCount() const { return pushed; }

 private:
  // Unlinks `entry` (which is listed) after `previous` (null for the head).
  void unlink(CAVSource* previous, CAVSource* entry);

  CAVSource* first = nullptr;
  int pushed = 0;
  int current = 0;
};
