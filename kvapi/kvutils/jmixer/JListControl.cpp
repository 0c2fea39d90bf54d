// JListControl.cpp - list items are read and written one item at a time.
#include "kvapi/kvutils/jmixer/JListControl.h"

#include "kvapi/kvutils/jmixer/JMixerError.h"

namespace {

// Treats each list item as a set of on/off values, and checks an index against the item count
// before reading or writing that item.
void checkIndex(int index, int count) {
  if (index < 0 || index >= count) throw new JMixerError("invalid item index", "select", __FILE__, __LINE__);
}

}  // namespace

bool JListControl::isSelected(int index) {
  checkIndex(index, itemCount());
  return getValues(index).at(0);
}

void JListControl::select(int index) {
  checkIndex(index, itemCount());
  const bool multiple = (systemControlType() & MIXERCONTROL_CT_SUBCLASS_MASK) == MIXERCONTROL_CT_SC_LIST_MULTIPLE;
  // A control reporting no channels still takes one value; otherwise each channel gets a 1.
  const std::vector<uint32_t> selected(channels() == 0 ? 1 : channels(), 1u);
  writeItem(index, selected, !multiple);
}

void JListControl::selectByType(DWORD lineType) { select(findItemByType(lineType)); }

// With several items selected the lowest index wins; just the first channel is looked at.
int JListControl::selectedIndex() {
  for (int i = 0; i < itemCount(); ++i)
    if (getValues(i).at(0)) return i;
  return -1;
}
