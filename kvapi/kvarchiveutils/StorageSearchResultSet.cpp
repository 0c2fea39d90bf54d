// StorageSearchResultSet.cpp - ownership and wire form of the result set.
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"

#include "kvapi/kvutils/jrpc/ContainerEntry.h"

// Owns its items through raw pointers: the destructor and every new read go through deleteItems,
// which also clears the vector so that no deleted pointer stays behind.
StorageSearchResultSet::StorageSearchResultSet() : JRPCObject("StorageSearchResultSet") {}

StorageSearchResultSet::~StorageSearchResultSet() { deleteItems(); }

void StorageSearchResultSet::deleteItems() {
  for (StorageSearchItem* item : *this) delete item;
  clear();
}

void StorageSearchResultSet::serialise(JRPCSerialisation& s) const {
  writeContainer(s, *this, [&](uint32_t index, const StorageSearchItem* item) {
    s.writeObject(containerEntryName("vec", index), *item);
  });
}

void StorageSearchResultSet::deserialise(JRPCDeserialisation& d, bool) {
  deleteItems();
  readContainer(d, *this, [&](uint32_t index) {
    auto* item = new StorageSearchItem();
    // The item joins the set before it is read, so if the read throws, the set still owns and
    // later deletes it.
    push_back(item);
    d.readObject(containerEntryName("vec", index), *item, true);
  });
}
