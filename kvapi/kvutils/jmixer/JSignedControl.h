// JSignedControl.h - a mixer control whose values are signed 32-bit numbers.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include <vector>

#include "kvapi/kvutils/jmixer/JMixerControlObject.h"

class JSignedControl : public JMixerControlObject {
 public:
  // The channel values of item `item` (one for a uniform control). An item other than 0 that
  // is not below the item count throws "invalid item index"; mixer failures throw JMixerError.
  std::vector<LONG> getValues(int item = 0);
  // Replaces the channel values of item `item` (as many as both hold) and writes them.
  void setValues(const std::vector<LONG>& channelValues, int item = 0);
};
