// JBooleanControl.h - a mixer control whose values are booleans.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include <vector>

#include "kvapi/kvutils/jmixer/JMixerControlObject.h"

class JBooleanControl : public JMixerControlObject {
 public:
  // The channel values of item `item` (one for a uniform control). An item other than 0 that
  // is not below the item count throws "invalid item index"; mixer failures throw JMixerError.
  std::vector<bool> getValues(int item = 0);
  // Replaces the channel values of item `item` (as many as both hold) and writes them.
  void setValues(const std::vector<bool>& channelValues, int item = 0);
};
