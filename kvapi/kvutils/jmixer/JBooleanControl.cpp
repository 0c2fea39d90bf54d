// JBooleanControl.cpp - boolean values are non-zero words; true is written as 1.
#include "kvapi/kvutils/jmixer/JBooleanControl.h"

std::vector<bool> JBooleanControl::getValues(int item) {
  std::vector<bool> states;
  for (const uint32_t word : readItem(item)) states.push_back(word != 0);
  return states;
}

void JBooleanControl::setValues(const std::vector<bool>& channelValues, int item) {
  writeItem(item, std::vector<uint32_t>(channelValues.begin(), channelValues.end()), false);
}
