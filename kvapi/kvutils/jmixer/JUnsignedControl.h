// JUnsignedControl.h - a mixer control whose values are unsigned 32-bit numbers.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include <vector>

#include "kvapi/kvutils/jmixer/JMixerControlObject.h"

class JUnsignedControl : public JMixerControlObject {
 public:
  // The channel values of item `item` (one for a uniform control). An item other than 0 that
  // is not below the item count throws "invalid item index"; mixer failures throw JMixerError.
  std::vector<DWORD> getValues(int item = 0);
  // Replaces the channel values of item `item` (as many as both hold) and writes them.
  void setValues(const std::vector<DWORD>& channelValues, int item = 0);
};
