// VideoPartView.cpp - the widget's view of a source model's video part and entry.
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVNetSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/widget/WidgetVideoSource.h"

// Passes the widget's questions about a source on to its video part, so that widget code can work
// without the source classes. sourceConnected and videoStreamOf accept a null part; the other
// functions use their pointer untested.
CVSource* videoPartOf(CAVSource* entry) { return entry->videoPart; }

CVSource* overlayPartOf(CAVSource* entry) { return entry->osdPart; }

bool sourceConnected(CVSource* part) { return part != nullptr && part->isConnected(); }

JStream* videoStreamOf(CVSource* part) { return part != nullptr ? part->getStream() : nullptr; }

int32_t VideoPartView::category() { return m_part->getCategory(); }
int32_t VideoPartView::nominalRate() { return m_part->getNominalRate(); }
int32_t VideoPartView::effectiveRate() { return m_part->getFPS(); }
double VideoPartView::playRate() { return m_part->getPlayRate(); }

int32_t VideoPartView::skip() {
  // Only a network source has a skip value; for other parts the cast gives null and the answer is
  // 0.
  auto* network = dynamic_cast<CVNetSource*>(m_part);
  return network != nullptr ? network->getSkip() : 0;
}

// getWidth and getHeight return pointers that are read at once, so they must not be null here.
int32_t VideoPartView::pictureWidth() { return *m_part->getWidth(); }
int32_t VideoPartView::pictureHeight() { return *m_part->getHeight(); }
