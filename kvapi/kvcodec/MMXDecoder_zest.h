// MMXDecoder_zest.h - the fixed-point wavelet codec object: coefficient planes, both transform
// directions, the temporal Haar steps and the post filter.
//
// It adds to FixedPointDecoder one bordered 16-bit plane for every band and for every intermediate
// result of the transform, allocated once by the constructor for the scale given then (a decoder
// built for scale s holds exactly the planes of scales s and coarser, so its scale must never be set
// below the construction scale), its own flags word ("MMXDecoder_zest.flags", "%d"; 0x1 chroma, 0x80
// unquantised analysis, 0x100 SSE, 0x200 ZEST_NOWAVE, 0x800 MMX, 0x4000 SSE2), reconstruct (planes
// to frame buffer), analyze (frame buffer to planes), a skip list that follows the chroma bit, and
// the post filter.
//
// A plane of w x h samples has pitch PlanePitch(w) and h + 8 rows; its start (the margin origin the
// kernels take) lies 4 rows and 4 samples before sample (0, 0). Band planes are bound to their
// subband descriptors, so the frame parser decodes every block straight into its plane.
//
// Construction throws JTextError* "No MMX" on a processor without MMX (nothing is left allocated).
//
// Thread safety: none; see Decoder.h. The temporal steps touch every operand's planes: no operand
// may be in use on another thread during a step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kvapi/kvcodec/FixedPointDecoder.h"
#include "kvapi/kvcodec/PostFilter.h"

class MMXDecoder_zest : public FixedPointDecoder {
 public:
  // One coefficient plane; a null start means the construction scale has no such plane.
  struct CoefficientPlane {
    int16_t* start = nullptr;  // margin origin: 4 rows above and 4 samples left of sample (0, 0)
    uint32_t pitch = 0;        // in samples
    int32_t width = 0;
    int32_t height = 0;
    int16_t* origin() const { return start ? start + 4 * pitch + 4 : nullptr; }
  };

  // The work planes of one component for levels 2 to 5 (index = level; 0 and 1 unused). The column
  // planes hold the low- and high-width halves of a level's horizontal split at the finer level's
  // height; lowBand[k] (k = 2 to 4) is the LL result of level k (level 5's is the LL band).
  struct WorkPlanes {
    CoefficientPlane columnLow[6];
    CoefficientPlane columnHigh[6];
    CoefficientPlane lowBand[6];
  };

  // Throws "Unsupported scale: %d\n" (SingleFrameDecoder) or "No MMX".
  MMXDecoder_zest(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType, uint8_t* outputBuffer,
                  int32_t linePitch, FrameProvider* provider, uint32_t flags, uint32_t* traceMask,
                  const char* traceName);
  ~MMXDecoder_zest() override;
  MMXDecoder_zest(const MMXDecoder_zest&) = delete;
  MMXDecoder_zest& operator=(const MMXDecoder_zest&) = delete;

  // "MMXDecoder_zest.flags?" writes the flags word ("%d"); "MMXDecoder_zest.flags=<n>" replaces it
  // whole (no number: unchanged); other parameters -3; other classes go to FixedPointDecoder.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // Inverse transform of the band planes into the frame buffer at the current scale.
  void reconstruct() override;
  // Forward transform of the frame buffer into the band planes at the current scale (quantised
  // unless flag 0x80).
  void analyze() override;
  // Blocks not decoded at the current scale: the colour table with flag 0x1, else the luma table.
  const int32_t* getSkipList() override;
  // As SingleFrameDecoder's, but a scale below the construction scale, whose planes do not exist,
  // throws "Unsupported scale: %d\n" and leaves the scale as it was.
  void setScale(int32_t scale) override;

  // Post filter. createPostFilter runs once at the end of construction; applyPostFilter filters the
  // bands of `scale` for the frame being decoded (called by reconstruct for scales 3 down to 0).
  void createPostFilter(int32_t outputScale);
  void applyPostFilter(int32_t scale);
  void detectMotion(int32_t scale, int32_t band, int32_t parity);
  void smoothBand(int32_t scale, int32_t band, int32_t parity);
  static void computeMotionMask(const int16_t* current, int32_t currentPitch, const int16_t* history,
                                int32_t historyPitch, uint8_t* mask, int32_t maskPitch, int32_t width, int32_t height,
                                int32_t sensitivity);
  void releasePostFilter();

  // Temporal Haar steps over the 42 band planes of decoders built for the same size and scale;
  // geometry comes from the first operand. The scaled and forward steps skip the bands of the
  // colour skip table row `scale`; the plain inverses use a's own skip list. In
  // temporalHaarInverse4 at most one of c and d may be null.
  static void temporalHaarForward2(MMXDecoder_zest* a, MMXDecoder_zest* b, int32_t scale);
  static void temporalHaarForward4(MMXDecoder_zest* a, MMXDecoder_zest* b, MMXDecoder_zest* c, MMXDecoder_zest* d,
                                   int32_t scale);
  static void temporalHaarInverseScaled2(MMXDecoder_zest* a, MMXDecoder_zest* b, int32_t scale);
  static void temporalHaarInverseScaled4(MMXDecoder_zest* a, MMXDecoder_zest* b, MMXDecoder_zest* c, MMXDecoder_zest* d,
                                         int32_t scale);
  static void temporalHaarInverse2(MMXDecoder_zest* a, MMXDecoder_zest* b);
  static void temporalHaarInverse4(MMXDecoder_zest* a, MMXDecoder_zest* b, MMXDecoder_zest* c, MMXDecoder_zest* d);
  static void temporalScaleBands(MMXDecoder_zest* a);

  uint32_t decoderFlags() const { return m_decoderFlags; }
  int32_t constructionScale() const { return m_constructionScale; }
  // The plane of block `block` (0..41), bound to subbands[block].
  const CoefficientPlane& bandPlane(int block) const { return m_bandPlanes[block]; }
  // Work planes of component 0 (luma), 1 (Cb) or 2 (Cr).
  const WorkPlanes& workPlanes(int component) const { return m_work[component]; }
  // Number of planes the constructor allocated (75 at scale 0, 3 at scale 5).
  int32_t planeCount() const { return static_cast<int32_t>(m_planeBlocks.size()); }
  const PostFilter& postFilter() const { return m_postFilter; }

 protected:
  uint32_t m_decoderFlags;
  int32_t m_constructionScale;
  CoefficientPlane m_bandPlanes[kFrameBlockCount];
  WorkPlanes m_work[3];

 private:
  // Allocates one plane of w x h; `pageOffset` < 0 aligns it to 64 bytes, else staggers it at that
  // offset inside a 4096-byte page.
  CoefficientPlane allocatePlane(int32_t w, int32_t h, int32_t pageOffset);
  void allocateComponent(int component);
  void bindBand(int block, int32_t w, int32_t h, int32_t pageOffset);

  std::vector<std::unique_ptr<uint8_t[]>> m_planeBlocks;
  PostFilter m_postFilter;
};

// Logs, at the DEBUG level, the size of the luma LL band (block 31) and a line for each even row.
void mov(MMXDecoder_zest* decoder);
