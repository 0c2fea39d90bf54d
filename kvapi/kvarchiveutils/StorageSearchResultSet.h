// StorageSearchResultSet.h - the result of one catalogue search: an ordered sequence of owned
// items.
//
// The set deletes its items when destroyed. It travels as "size" and item i as the nested
// object "vec<i>" (prefix "TimeSpan_vec<i>__"). Reading takes "size" as a signed 32-bit value,
// deletes the items held, then appends and reads one default item per index; a size below 1
// leaves the set empty. The storage access control hands the set's address to the time-line
// control, which reads it in place: the layout is shared by both.
//
// Thread safety: none; the owner serialises every use.
#pragma once

#include <vector>

#include "kvapi/kvarchiveutils/StorageSearchItem.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

class StorageSearchResultSet : public JRPCObject, public std::vector<StorageSearchItem*> {
 public:
  StorageSearchResultSet();
  ~StorageSearchResultSet() override;
  StorageSearchResultSet(const StorageSearchResultSet&) = delete;
  StorageSearchResultSet& operator=(const StorageSearchResultSet&) = delete;

  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  // Deletes every item and empties the set.
  void deleteItems();
};
