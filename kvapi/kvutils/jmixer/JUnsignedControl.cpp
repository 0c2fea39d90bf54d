// JUnsignedControl.cpp - unsigned values are the request's words as they are.
#include "kvapi/kvutils/jmixer/JUnsignedControl.h"

std::vector<DWORD> JUnsignedControl::getValues(int item) { return readItem(item); }

void JUnsignedControl::setValues(const std::vector<DWORD>& channelValues, int item) {
  writeItem(item, channelValues, false);
}
