// GUIParams.h - the GUI parameter text of the time-line control: the colours, fonts, masks and
// zoom factor it sets.
//
// The text is a parameter list (name=value, comma separated; integers in decimal, texts in
// double quotes). Keys are case-sensitive and read in a fixed order; an absent key leaves its
// setting as it is. Integer keys keep the low 32 bits of the value read.
//
// Thread safety: the control's thread.
#pragma once

#include <string>

#include "kvactivexctrl/chronos/TimeLineViews.h"

// Applies every key of `text` to `views`. Raises the JError of the list: a syntax error, which
// applies nothing, or a value of the wrong type, after which the keys before it stay applied.
void applyGUIParams(const std::string& text, TimeLineViews& views);
