// BitmapUtils.h - the display control's picture utilities: sample colour conversions, the GDI
// back-buffer header and painting calls, path texts, the DirectDraw error, and snapshot files.
#pragma once

#include "kvactivexctrl/pictor/internal/BitmapInfo32.h"
#include "kvactivexctrl/pictor/internal/JDDException.h"
#include "kvactivexctrl/pictor/internal/PathText.h"
#include "kvactivexctrl/pictor/internal/SnapshotFormat.h"
#include "kvactivexctrl/pictor/internal/SnapshotReader.h"
#include "kvactivexctrl/pictor/internal/SnapshotWriter.h"
#include "kvactivexctrl/pictor/internal/StretchToWindow.h"
#include "kvactivexctrl/pictor/internal/YCbCrSamples.h"
