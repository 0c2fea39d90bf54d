// BitmapUtils.h - the display control's picture utilities: sample colour conversions, the GDI
// back-buffer header and painting calls, path texts, the DirectDraw error, and snapshot files.
#pragma once

#include "kvactivexctrl/pictor/BitmapInfo32.h"
#include "kvactivexctrl/pictor/JDDException.h"
#include "kvactivexctrl/pictor/PathText.h"
#include "kvactivexctrl/pictor/SnapshotFormat.h"
#include "kvactivexctrl/pictor/SnapshotReader.h"
#include "kvactivexctrl/pictor/SnapshotWriter.h"
#include "kvactivexctrl/pictor/StretchToWindow.h"
#include "kvactivexctrl/pictor/YCbCrSamples.h"
