// JSwitchControl.cpp - a switch's state is the first value of its first item.
#include "kvapi/kvutils/jmixer/JSwitchControl.h"

// Binds a switch by line type or by line identifier through inherited calls, then reads and writes
// its state as element 0 of the inherited value list.
void JSwitchControl::bindLine(JMixerDevice& device, DWORD destinationType, DWORD sourceType) {
  if (sourceType == 0)
    bindByType(device, destinationType, controlType);
  else
    bindByType(device, destinationType, sourceType, controlType);
}

void JSwitchControl::bindLineByID(JMixerDevice& device, DWORD destinationId, DWORD sourceId) {
  bindByID(device, destinationId, sourceId, controlType);
}

bool JSwitchControl::getState() { return getValues().at(0); }

bool JSwitchControl::setState(bool state) {
  // Reading the whole list first lets the other channels' values be written back as they were.
  std::vector<bool> channelValues = getValues();
  channelValues[0] = state;
  setValues(channelValues);
  return getState();
}
