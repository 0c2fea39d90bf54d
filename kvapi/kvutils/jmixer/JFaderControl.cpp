// JFaderControl.cpp - binding a fader by line kinds.
#include "kvapi/kvutils/jmixer/JFaderControl.h"

void JFaderControl::bindLine(JMixerDevice& device, DWORD destinationType, DWORD sourceType) {
  if (sourceType == 0)
    bindByType(device, destinationType, controlType);
  else
    bindByType(device, destinationType, sourceType, controlType);
}
