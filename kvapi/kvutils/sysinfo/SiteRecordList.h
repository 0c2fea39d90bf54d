// SiteRecordList.h - a list of site description records that travels as a "jrpc_vector".
//
// Written as "size" and each record under "vec<i>". Read as "size" and every "vec<i>" (all
// required): the list is emptied, each element is read into one working record that is not
// reset in between (a key missing from one element keeps the value of the element before), and
// a copy is appended after each read. A missing "size" raises JDeserialisationError before the
// list is touched.
//
// Thread safety: as std::vector.
#pragma once

#include <vector>

#include "kvapi/kvutils/jrpc/ContainerEntry.h"

template <class T>
class SiteRecordList : public std::vector<T>, public JRPCObject {
 public:
  SiteRecordList() : JRPCObject("jrpc_vector") {}

  void serialise(JRPCSerialisation& s) const override { writeItems(s, *this, "vec"); }
  void deserialise(JRPCDeserialisation& d, bool) override {
    int32_t size = 0;
    if (!d.readInt32("size", size, false))
      throw new JDeserialisationError("cannot deserialise", "deserialise", "size", __FILE__, __LINE__);
    this->clear();
    T working;
    for (int32_t index = 0; index < size; ++index) {
      d.readObject(containerEntryName("vec", static_cast<uint32_t>(index)), working, true);
      this->push_back(working);
    }
  }
};
