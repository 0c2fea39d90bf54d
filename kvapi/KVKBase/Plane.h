// Plane.h - one two-dimensional array of samples with spare margins round it.
//
// A plane holds one component of a picture, several interleaved components (B, G, R bytes, or
// packed YCbCr 4:2:2), or one band of wavelet coefficients. Its pixel format (0 to 41) fixes the
// pixel size. Every row has 16 spare pixels left and right, and there are 8 spare rows above and
// below, so filters and kernels may run past the edges without tests.
//
// An owning plane (allocConstruct, regionConstruct, copyConstruct with copyData) has its pixel
// (0, 0) on a 64-byte boundary and, with the pitch rule, a pitch that is a multiple of 64. A
// borrowing plane (the constructor, copyConstruct without copyData, or after setData) never frees
// the pixels; whoever lends them keeps them alive while the plane exists.
//
// Invariant: for -8 <= y < height + 8, m_rowTable[y] == m_ptrRealData + y * m_pitch with the pitch
// the table was built with. Pixel (x, y) starts at m_rowTable[y] + x * m_pixelSize.
//
// Failure: no operation throws except those that say so; the only reports are the log records
// named below. Objects, blocks and tables come from leakMalloc; when it has no room the
// constructors throw std::bad_alloc.
//
// Thread safety: a plane is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class Plane {
 public:
  // Wraps memory that somebody else provides: a borrowing plane whatever ownsData says, since it
  // allocated nothing. Pitch 0 means the pitch rule. With null data the row table stays unfilled
  // until setData.
  Plane(uint32_t format, uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch, bool ownsData);
  ~Plane();
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;

  static void* operator new(size_t size);
  static void operator delete(void* block);

  // An owning plane with zeroed memory; pitch 0 means the pitch rule.
  static Plane* allocConstruct(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch);
  // copyData: an owning copy with the pitch rule's pitch and the source's rows (the smaller pitch
  // of bytes per row). Otherwise a view of the same pixels with the source's pitch.
  static Plane* copyConstruct(const Plane& source, bool copyData);
  // An owning plane of (x1 - x0 + 1) x (y1 - y0 + 1) pixels filled by copyRegion(source, x0, y0,
  // x1, y1, 0, 0); the last column and row, which copyRegion does not reach, are zero.
  static Plane* regionConstruct(const Plane& source, int x0, int y0, int x1, int y1);

  uint32_t getPitch() const { return m_pitch; }
  uint32_t getWidth() const { return m_width; }
  uint32_t getHeight() const { return m_height; }
  uint32_t getPixelSize() const { return m_pixelSize; }
  uint32_t getFormat() const { return m_format; }
  uint8_t* getData() const { return m_ptrRealData; }
  // Row y, -8 <= y < height + 8.
  uint8_t* getRow(int y) const { return m_rowTable[y]; }

  // (rowBytes + 32 x pixel size + 63) rounded down to 64: the pitch rule for a row of rowBytes.
  uint32_t pitchForRow(uint32_t rowBytes) const;
  // (height + 47) rounded down to 32.
  uint32_t allocatedRows() const;
  // Bytes from m_ptrAllocatedData to pixel (0, 0).
  ptrdiff_t dataOffset() const;
  // 4, 3, 2 or 1 bytes for the formats 0 to 41; 0 for any other number.
  static uint32_t pixelSizeOf(uint32_t format);

  // Frees an owned block (the plane becomes a borrower), then takes data and rebuilds the row
  // table when it is not null.
  void setData(uint8_t* data);
  // Exchanges the blocks of two owners; for any other pair logs a warning and exchanges nothing.
  // REQUIRES: equal geometry.
  void swapData(Plane& other);

  // Writes value into pitch x height bytes from pixel (0, 0).
  void fill(uint8_t value);
  // Every pixel of [x0, x1) x [y0, y1) receives the pixel-size bytes at value. Pixel sizes other
  // than 1 to 4 and empty rectangles change nothing.
  void fillRect(const uint8_t* value, int x0, int y0, int x1, int y1);

  // Copies the common area of equal pixel sizes; also 2-byte signed samples into bytes (clamped to
  // 0..255) and bytes into 2-byte samples (zero-extended), over this plane's size. Other pairs do
  // nothing. The kernel path (useSimdKernels set, both pitches multiples of 8) rounds rows up to
  // 16 bytes and may write margin bytes past the common width, never pixels of either plane.
  // REQUIRES for the conversions: a source at least as large.
  void copyFrom(const Plane& source);
  // Copies [x0, x1) x [y0, y1) of source so that (x0, y0) lands on (dx, dy). Equal pixel sizes,
  // bytes into 2-byte samples (zero-extended) and 2-byte samples into bytes (the low byte).
  // REQUIRES: no overlap.
  void copyRegion(const Plane& source, int x0, int y0, int x1, int y1, int dx, int dy);
  // The same for equal pixel sizes with overlap-safe row moves, also within one plane.
  void moveRegion(const Plane& source, int x0, int y0, int x1, int y1, int dx, int dy);

  // Fills the margins of an owning plane of 1- or 2-byte pixels by replicating edge pixels. Logs
  // at level 1 for a plane without margins and at level 9 for larger pixels, changing nothing.
  void extendBorders();
  // Fills the margins of an owning plane of bytes by extrapolation; the same owner test and log.
  void extendBordersSmooth();
  // out[i] = (6 r0[i] + 5 r1[i] + 3 r2[i] + 2 r3[i] + 8) >> 4 for n samples.
  static void smoothBorderRow(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, uint8_t* out,
                              int n);
  // Extrapolates the 16 samples left of p, the row's column 0.
  static void extendRowLeft(uint8_t* p);
  // Extrapolates the 16 samples right of the row that starts at row, using this plane's width.
  void extendRowRight(uint8_t* row) const;

  // Resampling of byte planes. The filters leave the destination unchanged for a source whose
  // pixel size is not 1 (and the integer downscales for a factor below 2 or an empty region).
  // Fills the whole destination from the whole source by bilinear interpolation.
  static void resampleBilinear(const Plane& source, Plane& destination);
  // Writes destination columns x0 to x1 - 1 and rows y0 to y1 - 1 (x1 = 0: the destination's
  // width, y1 = 0: its height) from k x k source blocks, k = source height / (y1 - y0): box,
  // binomial or plain averages (Filtered), or each block's centre sample (Decimate).
  static void downscaleFiltered(const Plane& source, Plane& destination, int x0, int y0, int x1, int y1);
  static void downscaleDecimate(const Plane& source, Plane& destination, int x0, int y0, int x1, int y1);
  // 2:1 with the separable 1-2-1 filter; interlaced holds each odd row between its even
  // neighbours first. Throws JTextError* "Format not supported" unless both pixel sizes are 1, then
  // "Invalid size" unless the destination is ((w + 1) / 2) x ((h + 1) / 2).
  static void halve(const Plane& source, Plane& destination, bool interlaced);
  // 1:2 by linear interpolation; the same errors, for a destination of exactly 2w x 2h.
  static void doubleSize(const Plane& source, Plane& destination);
  // 1:2 by replicating each source sample into a 2 x 2 block.
  static void doubleReplicate(const Plane& source, Plane& destination);
  // Copies pitch bytes of each even row y over row y + 1; with an odd height the last even row
  // also goes to the first margin row below.
  static void duplicateEvenRows(Plane& plane);

  // Sample operations. Where a kernel exists it runs while useSimdKernels is set, the portable loop
  // otherwise; the two may round differently (noted per operation). Operations said to walk
  // "pitch x height bytes" treat the rows as one run from pixel (0, 0), margins between rows
  // included, pairing bytes of planes at equal offsets (REQUIRES: equal pitches). Unhandled pixel
  // sizes change nothing. REQUIRES: planes at least as large as the areas walked.

  // Running average into this plane with a per-pixel age plane of bytes: input area [x0, x1) x
  // [y0, y1) meets (dx, dy) of this plane and age. Kernel ages 0..3; portable loop: a = min(255,
  // (a c + s) / (c + 1) + (s & 1)), then c += 2 while c < 32.
  void runningAverage(const Plane& input, Plane& age, int x0, int y0, int x1, int y1, int dx, int dy);
  // (this p + other q) / (p + q): truncated (portable) or rounded (kernel). REQUIRES: p + q != 0.
  void blend(const Plane& other, int32_t p, int32_t q);
  // Low bytes of two-byte pixels out into a byte plane (destination's size) and back into the
  // first byte of each pixel (source's size); kernels only.
  static void extractLowBytes(const Plane& source, Plane& destination);
  static void insertLowBytes(const Plane& source, Plane& destination);
  // Fixed point with four fraction bits, over the first argument's size: (a - b) x 16, (s - 128) x
  // 16, clamp((16 a + d + 8) >> 4) and clamp((d + 2056) >> 4). The kernels wrap their 16-bit sums.
  void setDifference16(const Plane& a, const Plane& b);
  void setFixed16(const Plane& s);
  void setSumFixed16(const Plane& a, const Plane& d);
  void setFromFixed16(const Plane& d);
  // 16-bit samples: (v factor) >> 14, plus 1 when negative; the middle of each quantisation bin,
  // ((2v +/- 1) step) >> 5 for v != 0; v + c modulo 2^16.
  void scale16(int32_t factor);
  void dequantize16(int32_t step);
  void addConstant16(int32_t c);
  // With a byte plane other (pitch x height bytes, modulo 256): (this - other) / 2 + 128,
  // (other - this) / 2 + 128, this + 2 other, halving towards zero. With a 16-bit other (width x
  // height, modulo 2^16): this - other, other - this, this + other.
  void subtract(const Plane& other);
  void reverseSubtract(const Plane& other);
  void add(const Plane& other);
  // Each of pitch x height bytes + c, modulo 256, when c != 0.
  void addConstant8(uint8_t c);
  // Kernel: clamp(other + 2 this - 256, 0, 255); portable loop (pitch x height bytes): 2 this +
  // other, modulo 256.
  void doubleAndAdd(const Plane& other);
  // This plane's samples = other's + c, for the pixel-size pairs (1, 1), (2, 2), (2, 1) with
  // other's low byte, and (1, 2) with other's byte zero-extended; modulo the sample size.
  void setPlusConstant(const Plane& other, int32_t c);
  // A sample equal to b where the mask equals c stays b; every other becomes a. Bytes over pitch x
  // height bytes; 16-bit samples over width x height.
  void maskSelect8(const Plane& mask, int32_t a, int32_t b, int32_t c);
  void maskSelect16(const Plane& mask, int32_t a, int32_t b, int32_t c);
  // 3 x 3 minimum and maximum of a byte plane into rows and columns 1 to size - 2 of destination;
  // nothing for a source of fewer than 3 rows or columns.
  static void erode3x3(const Plane& source, Plane& destination);
  static void dilate3x3(const Plane& source, Plane& destination);
  // A fixed grey mark in a 60 x 43 box at (x, y), moved left or up to fit; nothing on a plane of
  // another pixel size or one too small for the box.
  void stampPicture(uint32_t x, uint32_t y);
  // n copies of value from destination; nothing when n < 1.
  static void fillSamples16(int16_t* destination, int16_t value, int32_t n);

  // Comparisons with other over an area from (x0, y0) of both planes: this plane's size, cut to
  // x1 - x0 and y1 - y0 when those are not 0 and smaller, and to what both planes hold from (x0,
  // y0). The mean absolute difference, mse and psnr also cut the area to other's size and compare
  // its width rounded down to 8 (w8); an empty area gives 0.0.
  // Mean |a - b| of bytes (the rectangle SAD kernel while useSimdKernels is set) or signed 16-bit
  // samples; 0.0 for other pairs.
  double meanAbsoluteDifference(const Plane& other, int x0, int y0, int x1, int y1) const;
  // Mean squared difference: bytes; format 5 as (2 da^2 + db^2) / 3 over the two bytes; bytes
  // against signed 16-bit; 16-bit pairs; format-41 floats against 16-bit. Other pairs log a
  // warning and give -1.0.
  double mse(const Plane& other, int x0, int y0, int x1, int y1) const;
  // 10 log10(65025 / mse), or 1e10 when mse is not positive.
  double psnr(const Plane& other, int x0, int y0, int x1, int y1) const;
  // The byte difference this - other of the largest magnitude over the whole area (not cut to 8),
  // the first met among equals; 0 when the planes agree.
  int32_t maxDifference(const Plane& other, int x0, int y0, int x1, int y1) const;
  // Squared errors of byte (or format-5 first-byte) pictures summed per 4 x 4 block into blockSums
  // (format 18, or a temporary plane when null) and drawn into picture as 20 log10(block / mean) +
  // 128, one column and two rows per block. Returns the mean squared error, -1.0 with a warning
  // for other planes. REQUIRES: blockSums and picture large enough, margins included.
  double mseDistribution(const Plane& other, Plane& picture, Plane* blockSums) const;
  // Positions among the first width x height (cut to this plane) whose samples differ; bytes or
  // 16-bit by this plane's pixel size, 0 for others.
  uint32_t countDifferences(const Plane& other, uint32_t width, uint32_t height) const;
  // Mean of the byte samples; 0.0 for an empty plane.
  double mean() const;

  // Files. loadBMP: readBMP2Plane without messages of success, null on any failure. saveBMP:
  // savePlaneAsBMP (BmpWriter.h). savePGM: a binary PGM of one byte per sample (format 5: the
  // first byte; 20, 21, 37: the magnitude clamped to 255; other 2-byte formats: clamped to 0..255);
  // 1, or 0 when the file cannot be opened or the pixel size is not 1 or 2. saveText: "%d " per
  // sample and a line end per row (bytes or signed 16-bit samples); 1, or 0 when the file cannot
  // be opened. loadPGM: an owning plane of `format` from a binary PGM of one byte per sample
  // (PlanePgmReader.cpp lists what it rejects), or null.
  static Plane* loadBMP(const char* fileName);
  int saveBMP(const char* fileName) const;
  int savePGM(const char* fileName) const;
  int saveText(const char* fileName) const;
  static Plane* loadPGM(uint32_t format, const char* fileName);

  uint32_t m_pitch;
  uint32_t m_width;
  uint32_t m_height;
  uint32_t m_pixelSize;
  uint32_t m_format;
  bool m_ownsData;
  uint8_t* m_ptrAllocatedData;
  uint8_t* m_ptrRealData;
  uint8_t** m_rowTable;
  int32_t m_reserved;

 private:
  Plane(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch);  // an owner, unzeroed block
  void allocRowTable();
  void fillRowTable();
};
