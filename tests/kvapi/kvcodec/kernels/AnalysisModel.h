// AnalysisModel.h - an independent model of the analysis arithmetic for tests: whole signals,
// explicit symmetric extension, every product floored on its own.
#pragma once

#include <cstdint>
#include <vector>

namespace kvkernels {
namespace model {

// Keeps the low 16 bits as a signed value, so 40000 becomes -25536.
inline int32_t Wrap(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
inline int32_t Term(int32_t v, int32_t c) {  // floor(2v * c / 65536), 2v in 16 bits
  const int32_t twice = Wrap(2 * Wrap(v));
  const int64_t p = int64_t{twice} * c;
  return static_cast<int32_t>(p >= 0 ? p / 65536 : -((-p + 65535) / 65536));
}
// Reflects without repeating the edge sample: with n = 5, index -1 reads 1 and index 5 reads 3.
// Short signals may need several reflections. x needs at least two samples, since with one the
// indices 1 and -1 map to each other for ever.
inline int32_t At(const std::vector<int32_t>& x, int64_t i) {  // whole-sample symmetric
  const int64_t n = static_cast<int64_t>(x.size());
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
  return x[static_cast<size_t>(i)];
}
// A flat 1000 gives 602 + 533 - 156 - 33 + 53 = 999, the floors costing one.
inline int32_t Low(const std::vector<int32_t>& x, int64_t k) {
  const auto p = [&](int j, int32_t c) { return Term(At(x, 2 * k - j) + At(x, 2 * k + j), c); };
  return Wrap(Term(At(x, 2 * k), 19757) + p(1, 8745) - p(2, 2563) - p(3, 553) + p(4, 877));
}
// The signs stay inside the products because floor isn't symmetric: a pair sum of 1 gives -1 with
// -943, but 0 if 943 is used and then subtracted.
inline int32_t High(const std::vector<int32_t>& x, int64_t k) {
  const auto p = [&](int j, int32_t c) { return Term(At(x, 2 * k + 1 - j) + At(x, 2 * k + 1 + j), c); };
  return Wrap(Term(At(x, 2 * k + 1), 18270) - p(1, 9687) + p(2, -943) - p(3, -1495));
}
// For v = -100 and f = 4096, m is 16384 and q goes from -25 to -24.
inline int32_t Quantise(int32_t v, uint32_t f) {  // k = 2, sign correction
  const int32_t m = Wrap(static_cast<int32_t>((f & 0xFFFF) * 4));
  const int64_t p = int64_t{v} * m;
  const int32_t q = static_cast<int32_t>(p >= 0 ? p / 65536 : -((-p + 65535) / 65536));
  return q < 0 ? q + 1 : q;
}
inline std::vector<int32_t> LowBand(const std::vector<int32_t>& x) {
  std::vector<int32_t> out((x.size() + 1) / 2);
  for (size_t k = 0; k < out.size(); ++k) out[k] = Low(x, static_cast<int64_t>(k));
  return out;
}
inline std::vector<int32_t> HighBand(const std::vector<int32_t>& x) {
  std::vector<int32_t> out(x.size() / 2);
  for (size_t k = 0; k < out.size(); ++k) out[k] = High(x, static_cast<int64_t>(k));
  return out;
}

}  // namespace model
}  // namespace kvkernels
