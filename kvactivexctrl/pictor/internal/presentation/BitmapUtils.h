// BitmapUtils.h - the display control's picture utilities: sample colour conversions, the GDI
// back-buffer header and painting calls, path texts, the DirectDraw error, and snapshot files.
#pragma once

#include "kvactivexctrl/pictor/internal/base/PathText.h"
#include "kvactivexctrl/pictor/internal/base/YCbCrSamples.h"
#include "kvactivexctrl/pictor/internal/presentation/BitmapInfo32.h"
#include "kvactivexctrl/pictor/internal/presentation/JDDException.h"
#include "kvactivexctrl/pictor/internal/presentation/SnapshotFormat.h"
#include "kvactivexctrl/pictor/internal/presentation/SnapshotReader.h"
#include "kvactivexctrl/pictor/internal/presentation/SnapshotWriter.h"
#include "kvactivexctrl/pictor/internal/presentation/StretchToWindow.h"
