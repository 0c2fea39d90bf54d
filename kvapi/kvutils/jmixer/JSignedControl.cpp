// JSignedControl.cpp - signed values are the request's words read as two's complement.
#include "kvapi/kvutils/jmixer/JSignedControl.h"

std::vector<LONG> JSignedControl::getValues(int item) {
  const std::vector<uint32_t> words = readItem(item);
  return std::vector<LONG>(words.begin(), words.end());
}

void JSignedControl::setValues(const std::vector<LONG>& channelValues, int item) {
  writeItem(item, std::vector<uint32_t>(channelValues.begin(), channelValues.end()), false);
}
