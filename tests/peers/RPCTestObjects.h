// RPCTestObjects.h - the serialised object that the test peers and their clients exchange.
//
// A camera record with a nested preset list, so that a transfer covers plain members of each
// value type and the prefix of a nested object.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jrpc/jrpcobjects.h"

struct TestCamera : public JRPCObject {
  TestCamera() : JRPCObject("Test::Camera") {}

  void serialise(JRPCSerialisation& s) const override {
    s.writeStdString("name", name);
    s.writeInt32("id", id);
    s.writeBool("enabled", enabled);
    s.writeDouble("gain", gain);
    s.writeObject("presets", presets);
  }
  void deserialise(JRPCDeserialisation& d, bool) override {
    d.readStdString("name", name, true);
    d.readInt32("id", id, true);
    d.readBool("enabled", enabled, true);
    d.readDouble("gain", gain, true);
    d.readObject("presets", presets, true);
  }

  std::string name;
  int32_t id = 0;
  bool enabled = false;
  double gain = 0.0;
  jrpc_vector<int32_t> presets;
};
