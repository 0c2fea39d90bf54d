// JListControl.h - a list control (single or multiple select, mux, mixer) whose items are lines.
//
// Selecting an item of a single-select list or mux clears the others; a multiple-select list
// keeps them.
//
// Thread safety: none; one thread uses an object.
#pragma once

#include "kvapi/kvutils/jmixer/JBooleanControl.h"

class JListControl : public JBooleanControl {
 public:
  // Whether item `index` is selected; a bad index throws "invalid item index".
  bool isSelected(int index);
  // Selects item `index`; a bad index throws "invalid item index".
  void select(int index);
  // Selects the first item of `lineType`; none throws "item not found".
  void selectByType(DWORD lineType);
  // The first selected item; -1 when none is or the list has no items.
  int selectedIndex();
};
