// SynthesisPyramid.h - a double-precision forward CDF 9/7 transform for the synthesis tests: the
// pyramid of a component in the kernels' layout (high bands at half the unit-gain normalisation),
// and the exact low band of every level to compare a synthesis against.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/SynthesisPlanes.h"

namespace kvkernels {

// A component in units of 1/16 of an 8-bit step, centred on zero: 16 * (sample - 128).
struct Image {
  Image(int w, int h) : w(w), h(h), v(static_cast<size_t>(w) * h) {}
  double& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
  double at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
  int w, h;
  std::vector<double> v;
};

namespace pyramid {

inline int Mirror(int i, int n) {
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
  return i;
}

// One line split into its low half (ceil(n/2)) and high half (floor(n/2)).
inline void Split(const std::vector<double>& x, std::vector<double>& low, std::vector<double>& high) {
  static const double h[] = {0.602949018236, 0.266864118443, -0.078223266529, -0.016864118443, 0.026748757411};
  static const double g[] = {0.557543526229, -0.295635881557, -0.028771763114, 0.045635881557};
  const int n = static_cast<int>(x.size());
  low.assign((n + 1) / 2, 0.0);
  high.assign(n / 2, 0.0);
  auto at = [&](int i) { return x[Mirror(i, n)]; };
  for (int k = 0; k < (n + 1) / 2; ++k) {
    double s = h[0] * at(2 * k);
    for (int i = 1; i <= 4; ++i) s += h[i] * (at(2 * k - i) + at(2 * k + i));
    low[k] = s;
  }
  for (int k = 0; k < n / 2; ++k) {
    double s = g[0] * at(2 * k + 1);
    for (int i = 1; i <= 3; ++i) s += g[i] * (at(2 * k + 1 - i) + at(2 * k + 1 + i));
    high[k] = s;
  }
}

// Rows of `in` split into a low and a high image.
inline void SplitRows(const Image& in, Image& low, Image& high) {
  low = Image((in.w + 1) / 2, in.h);
  high = Image(in.w / 2, in.h);
  std::vector<double> line(in.w), l, hh;
  for (int y = 0; y < in.h; ++y) {
    for (int x = 0; x < in.w; ++x) line[x] = in.at(x, y);
    Split(line, l, hh);
    for (int x = 0; x < low.w; ++x) low.at(x, y) = l[x];
    for (int x = 0; x < high.w; ++x) high.at(x, y) = hh[x];
  }
}

inline void SplitColumns(const Image& in, Image& low, Image& high) {
  low = Image(in.w, (in.h + 1) / 2);
  high = Image(in.w, in.h / 2);
  std::vector<double> line(in.h), l, hh;
  for (int x = 0; x < in.w; ++x) {
    for (int y = 0; y < in.h; ++y) line[y] = in.at(x, y);
    Split(line, l, hh);
    for (int y = 0; y < low.h; ++y) low.at(x, y) = l[y];
    for (int y = 0; y < high.h; ++y) high.at(x, y) = hh[y];
  }
}

inline int16_t Coefficient(double v) { return static_cast<int16_t>(std::lround(v)); }

inline void Store(const Image& image, SynPlane& plane) {
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) plane.at(x, y) = Coefficient(image.at(x, y));
}

}  // namespace pyramid

// The pyramid of one component: the top level split along rows, then `levels` two-dimensional
// levels. lowOf[n] is the exact input of level n, which its synthesis rebuilds (lowOf[0] is the
// component, lowOf[1] the top level's low band).
struct Pyramid {
  Pyramid(const Image& component, int levels) : top(component.w / 2, component.h) {
    Image low(0, 0), high(0, 0);
    lowOf.push_back(component);
    pyramid::SplitRows(component, low, high);
    pyramid::Store(high, top);
    lowOf.push_back(low);
    for (int n = 1; n <= levels; ++n) {
      const Image& input = lowOf.back();
      Image l(0, 0), h(0, 0), ll(0, 0), lh(0, 0), hl(0, 0), hh(0, 0);
      pyramid::SplitRows(input, l, h);
      pyramid::SplitColumns(l, ll, lh);
      pyramid::SplitColumns(h, hl, hh);
      auto level = std::make_unique<SynLevel>(input.w, input.h);
      pyramid::Store(ll, level->ll);
      pyramid::Store(lh, level->lh);
      pyramid::Store(hl, level->hl);
      pyramid::Store(hh, level->hh);
      bands.push_back(std::move(level));
      lowOf.push_back(ll);
    }
  }
  // The bands of two-dimensional level n (1 = finest).
  SynLevel& level(int n) { return *bands[n - 1]; }

  SynPlane top;  // the top level's high band
  std::vector<std::unique_ptr<SynLevel>> bands;
  std::vector<Image> lowOf;
};

}  // namespace kvkernels
