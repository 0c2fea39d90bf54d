// MikeDescSerialisation.cpp - an audio source description as a nested RPC object.
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "surveillance/KVService/SecurityProvider/Audio/MikeDesc.h"

namespace {

// The port travels under "pôrt" in Latin-1, which peers expect.
constexpr const char* kPortKey =
    "p\xF4"
    "rt";

}  // namespace

// Writes the type first because deserialise reads it to choose the fields that follow. Types
// without a case, such as kNone and kSoft, throw only after the type was written, so a caller that
// catches the error must discard the partial object.
void MikeDesc::serialise(JRPCSerialisation& out) const {
  out.writeInt32("type", type);
  switch (type) {
    case kLocal: out.writeInt32("board", board); return;
    case kNetwork:
      out.writeStdString("host", host);
      out.writeInt32("proto", proto);
      out.writeInt32(kPortKey, port);
      out.writeInt32("timeout", timeout);
      return;
    case kFile: out.writeStdString("filename", fileName); return;
    default: throw new JTextError("cannot serialise, invalid type", __FILE__, __LINE__);
  }
}

// Reads the type into the object before checking it, so an unsupported one stays there after the
// throw. For a local source only the board is read; connector and format keep their earlier
// values.
void MikeDesc::deserialise(JRPCDeserialisation& in, bool) {
  in.readInt32("type", type, true);
  switch (type) {
    case kLocal: in.readInt32("board", board, true); return;
    case kNetwork:
      in.readStdString("host", host, true);
      in.readInt32("proto", proto, true);
      in.readInt32(kPortKey, port, true);
      in.readInt32("timeout", timeout, true);
      return;
    case kFile: return;
    default: throw new JTextError("cannot deserialise, invalid type", __FILE__, __LINE__);
  }
}
