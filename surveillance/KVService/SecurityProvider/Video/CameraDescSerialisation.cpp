// CameraDescSerialisation.cpp - the keys of a camera description by kind.
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

// Maps a camera description to named fields for JSerializableObject. describeKind rebuilds the
// field list from mType, so save needs one pass, while load needs two: the first reads only the
// type, the second the fields which that type selects. Both clear the list before they return, so
// no field pointers into the object stay registered between calls.
bool CameraDesc::describeKind(bool withType) {
  clearFields();
  auto integer = [this](const char* name, int32_t* field) {
    addField(FieldDescriptor(name, FieldDescriptor::kInteger, field, true, 4));
  };
  auto text = [this](const char* name, char* field) {
    addField(FieldDescriptor(name, FieldDescriptor::kString, field, true, 0));
  };
  if (withType) integer("type", &mType);
  switch (mType) {
    case SharedCam::kLocal:
      integer("board", &mBoard);
      integer("informat", &mVideoFormat);
      return true;
    case SharedCam::kNetwork:
      text("host", mHost);
      integer("proto", &mProto);
      integer("port", &mPort);
      integer("timeout", &mTimeout);
      return true;
    case SharedCam::kFile: text("filename", mFileName); return true;
    // The soft kind ends here as well, so save and load return false for it. The clear also drops
    // the type field added above.
    default: clearFields(); return false;
  }
}

bool CameraDesc::save(VariableList& out, int32_t index) {
  const bool saved = describeKind(true) && JSerializableObject::save(out, index);
  clearFields();
  return saved;
}

bool CameraDesc::load(const JParams& in, int32_t index) {
  clearFields();
  addField(FieldDescriptor("type", FieldDescriptor::kInteger, &mType, true, 4));
  bool loaded = JSerializableObject::load(in, index);
  // mType must already hold the loaded value when describeKind switches on it. If the kind is
  // refused here, the type just read stays in the object.
  loaded = loaded && describeKind(false) && JSerializableObject::load(in, index);
  clearFields();
  return loaded;
}
