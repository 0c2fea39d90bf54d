// JSerializableObject.h - the base of the monitor manager's parameter objects, which travel as
// the named variables of RPC requests.
//
// A derived class describes its members once, as an ordered list of FieldDescriptors pointing
// into the object; save and load walk that list. The key of a field is its descriptor's name,
// followed, when an index other than -1 is given, by the index as an unsigned decimal number
// ("%s%u"), so that several objects of one class share one parameter list. A nested object is
// saved and loaded in place with the same index.
//
// Construction: a derived constructor calls its own describeFields once, after its members are
// initialised. A copy therefore builds fresh descriptors (the base part is default-constructed);
// assignment copies member values and leaves the descriptor list as it is. Classes whose fields
// depend on their state leave describeFields empty and rebuild the list in save and load.
//
// Errors: neither operation throws on missing or malformed values (see save and load). A binary
// variable under a described key makes JParams::getString throw JRPCTypeMismatchError, which
// passes to the caller.
// Thread safety: none; one thread at a time uses a given object.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/Common/FieldDescriptor.h"
#include "surveillance/KVService/Common/VariableList.h"

class JSerializableObject {
 public:
  virtual ~JSerializableObject() = default;

  // Appends one variable per integer or string field, in list order (integers sign-extended to
  // 64 bits, strings copied), saves nested objects with the same index (their result ignored),
  // then chains every node of `out`. False, appending nothing, when the list is empty.
  virtual bool save(VariableList& out, int32_t index);
  // Fills the fields from `in`, in list order. An integer takes the leading decimal number of
  // the value's text (0 when it does not begin with one; the low 32 bits of a larger number); a
  // string is copied, cut to 255 characters. A missing key, or a nested object whose load fails,
  // ends the load with false when its descriptor is required and is skipped otherwise. Fields
  // loaded before a failure keep their new values. False for an empty list.
  virtual bool load(const JParams& in, int32_t index);
  // Registers the class's descriptors with addField.
  virtual void describeFields() = 0;

  // Appends a copy of `descriptor`.
  void addField(const FieldDescriptor& descriptor);
  void clearFields();
  // Removes the first descriptor named exactly `name` (case-sensitive); nothing when there is none.
  void removeField(const char* name);
  const std::vector<FieldDescriptor>& describedFields() const { return fields; }

 protected:
  JSerializableObject() = default;
  // Copies start with an empty list: the derived constructor describes its own members.
  JSerializableObject(const JSerializableObject&) : fields() {}
  // The list points into this object and stays as it is.
  JSerializableObject& operator=(const JSerializableObject&) { return *this; }

 private:
  std::vector<FieldDescriptor> fields;
};
