// WidgetVideoSource.h - what the display widget's rendering thread reads of the video part it
// shows: category, rates, the network receiver's skip value and the picture size.
//
// The widget reads a source part through this view so that its pacing does not depend on the
// part's concrete class. VideoPartView adapts a source model's video part.
//
// Thread safety: the rendering thread calls it while the host's thread keeps the part alive; the
// reads are of values the part's own threads update.
#pragma once

#include <cstdint>

class CAVSource;
class CVSource;
class JStream;

class WidgetVideoSource {
 public:
  virtual ~WidgetVideoSource() = default;
  // A tagKVSOURCECATEGORY value (PictorEnums.h); 0 none.
  virtual int32_t category() = 0;
  // Rates in hundredths per second: the nominal rate and the effective rate.
  virtual int32_t nominalRate() = 0;
  virtual int32_t effectiveRate() = 0;
  // A file's play-rate factor (1.0 for other parts).
  virtual double playRate() = 0;
  // How many frames the network receiver drops between two delivered ones (0 for other parts).
  virtual int32_t skip() = 0;
  virtual int32_t pictureWidth() = 0;
  virtual int32_t pictureHeight() = 0;
};

// A view of a source model's video part. REQUIRES: `part` outlives the view.
class VideoPartView : public WidgetVideoSource {
 public:
  explicit VideoPartView(CVSource* part) : m_part(part) {}
  int32_t category() override;
  int32_t nominalRate() override;
  int32_t effectiveRate() override;
  double playRate() override;
  int32_t skip() override;
  int32_t pictureWidth() override;
  int32_t pictureHeight() override;

 private:
  CVSource* m_part;
};

// The entry's video part and its OSD part (null when none).
CVSource* videoPartOf(CAVSource* entry);
CVSource* overlayPartOf(CAVSource* entry);
// Whether the part is connected, and its stream (null when none).
bool sourceConnected(CVSource* part);
JStream* videoStreamOf(CVSource* part);
