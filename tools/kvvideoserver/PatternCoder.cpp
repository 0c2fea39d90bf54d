// PatternCoder.cpp - background coefficients, cached piece changes, quantising and packing.
#include "tools/kvvideoserver/PatternCoder.h"

#include <algorithm>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FixedPointDecoder.h"
#include "kvapi/kvcodec/FramePayloadGuard.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/kernels/AnalysisFilters.h"

namespace kvvideoserver {

namespace {

// Two codec instances share the work: one turns pictures into unquantised coefficients, the other
// holds the quantised planes and packs them. A piece's change is found by painting it alone over
// the background, analysing that and subtracting the background's coefficients. For a field,
// encode adds and subtracts such lists in the running sums, requantises the touched places into
// the packer's planes and lets the guard pack them. The sums, the planes and the record of the box
// and text shown must describe the same field between calls, because encode works from the
// difference to them.
constexpr uint32_t kColour = 3;
// For the analyser this is both "unquantised analysis" and "no packing".
constexpr uint32_t kAnalyseOnly = 0x80;

uint32_t subbandOf(uint32_t where) { return where >> 24; }
uint32_t indexOf(uint32_t where) { return where & 0xFFFFFFu; }

}  // namespace

PatternCoder::PatternCoder(const TestPattern& pattern, int32_t frameHeight, int32_t quality)
    : pattern(pattern),
      analyser(std::make_unique<MMXDecoder_zest>(pattern.width(), frameHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr,
                                                 kColour | kAnalyseOnly, nullptr, "PatternCoder.analyser")),
      packer(std::make_unique<MMXDecoder_zest>(pattern.width(), frameHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr,
                                               kColour | kDecoderPlanesOnly, nullptr, "PatternCoder.packer")),
      guard(std::make_unique<FramePayloadGuard>(*packer)),
      payload(FramePayloadGuard::kChunkPayloadWords) {
  // The quantiser factors used below are read from the packer, so its quality is set before
  // anything is quantised.
  packer->setQuality(quality);
  background = analyse(pattern.background());
  sums = background;
  // Every coefficient is quantised once here, because encode later rewrites only those that a
  // change touches.
  for (uint32_t n = 0; n < kFrameBlockCount; ++n)
    for (uint32_t i = 0; i < background[n].size(); ++i)
      *packed(n, i) = kvkernels::Quantise(background[n][i], factorOf(n));
}

PatternCoder::~PatternCoder() = default;

uint32_t PatternCoder::factorOf(uint32_t subband) const {
  // The mask keeps the low 16 bits without sign: a multiplier held as -32768 is used as 32768.
  return static_cast<uint32_t>(packer->quantiserPairs[subband].multiplier) & 0xFFFFu;  // as the analysis takes it
}

// Converts an index without padding to a padded plane position. With width 80 and pitch 96, index
// 165 is row 2, column 5, so offset 2 * 96 + 5 = 197.
int16_t* PatternCoder::packed(uint32_t subband, uint32_t index) {
  const SubbandDescriptor& d = packer->subbands[subband];
  const auto width = static_cast<uint32_t>(d.width);
  return d.coefficients + static_cast<ptrdiff_t>(index / width) * d.pitch + index % width;
}

std::vector<std::vector<int16_t>> PatternCoder::analyse(const std::vector<uint8_t>& picture) {
  uint32_t unused[4] = {};
  // The result is read from the analyser's subbands, not from this output buffer. The next
  // analysis reuses those planes, hence the copy below.
  analyser->encodeInto(unused, FRAMEBUF_YUY2, const_cast<uint8_t*>(picture.data()), pattern.width());
  std::vector<std::vector<int16_t>> bands(kFrameBlockCount);
  for (int n = 0; n < kFrameBlockCount; ++n) {
    const SubbandDescriptor& d = analyser->subbands[n];
    bands[n].resize(static_cast<size_t>(d.width) * d.height);
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x)
        bands[n][static_cast<size_t>(y) * d.width + x] = d.coefficients[static_cast<ptrdiff_t>(y) * d.pitch + x];
  }
  return bands;
}

PatternCoder::Changes PatternCoder::changesOf(const std::vector<uint8_t>& picture) {
  const std::vector<std::vector<int16_t>> bands = analyse(picture);
  Changes changes;
  // Unchanged coefficients are left out, which keeps the lists short. Subband 2, index 5 is stored
  // as 0x02000005, so an index has to stay below 2^24.
  for (uint32_t n = 0; n < kFrameBlockCount; ++n)
    for (uint32_t i = 0; i < bands[n].size(); ++i)
      if (bands[n][i] != background[n][i])
        changes.push_back({n << 24 | i, static_cast<int16_t>(bands[n][i] - background[n][i])});
  return changes;
}

const PatternCoder::Changes& PatternCoder::boxChanges(int32_t left) {
  auto found = boxes.find(left);
  if (found != boxes.end()) return found->second;
  // Starting from a fresh background keeps earlier pieces out of this one's change.
  scratch = pattern.background();
  pattern.paintBox(left, scratch);
  return boxes.emplace(left, changesOf(scratch)).first->second;
}

const PatternCoder::Changes& PatternCoder::characterChanges(int line, int cell, char character) {
  const auto key = std::make_tuple(line, cell, character);
  auto found = characters.find(key);
  if (found != characters.end()) return found->second;
  scratch = pattern.background();
  pattern.paintCharacter(line, cell, character, scratch);
  return characters.emplace(key, changesOf(scratch)).first->second;
}

void PatternCoder::apply(const Changes& changes, int sign) {
  for (const Change& change : changes) {
    int16_t& sum = sums[subbandOf(change.where)][indexOf(change.where)];
    // The cached delta added for a piece is the very one subtracted later, so the sum returns
    // exactly to its earlier value and no rounding error builds up from field to field.
    sum = static_cast<int16_t>(sum + sign * change.delta);
    touched.push_back(change.where);
  }
}

void PatternCoder::replace(const Changes* old, const Changes* next) {
  if (old != nullptr) apply(*old, -1);
  if (next != nullptr) apply(*next, 1);
}

std::vector<uint8_t> PatternCoder::encode(uint32_t number, const std::string& timeText) {
  const int32_t boxLeft = pattern.boxLeft(number);
  // Both references stay valid while the cache grows, since inserting into a std::map moves no
  // entries. A box place is never negative, so -1 can mean that there is nothing to take out.
  if (boxLeft != shownBox) replace(shownBox < 0 ? nullptr : &boxChanges(shownBox), &boxChanges(boxLeft));
  shownBox = boxLeft;
  const std::array<std::string, 2> text = TestPattern::lines(number, timeText);
  for (int line = 0; line < 2; ++line) {
    const std::string& was = shownText[line];
    const std::string& is = text[line];
    // Cells beyond the shorter text count as blanks. From "FIELD 9" to "FIELD 10", cell 6 changes
    // from 9 to 1 and cell 7 from blank to 0; the other cells cost nothing.
    for (size_t cell = 0; cell < std::max(was.size(), is.size()); ++cell) {
      const char old = cell < was.size() ? was[cell] : ' ', next = cell < is.size() ? is[cell] : ' ';
      if (old == next) continue;
      const int at = static_cast<int>(cell);
      replace(old == ' ' ? nullptr : &characterChanges(line, at, old),
              next == ' ' ? nullptr : &characterChanges(line, at, next));
    }
  }
  shownText = text;
  // Runs after all replacements, so it sees final sums. A place listed twice is just quantised
  // twice to the same value.
  for (uint32_t where : touched) {
    const uint32_t n = subbandOf(where), i = indexOf(where);
    *packed(n, i) = kvkernels::Quantise(sums[n][i], factorOf(n));
  }
  touched.clear();
  // The picture argument is the plain background for every field; what differs between fields is
  // in the packer's planes.
  const int32_t length =
      guard->encode(payload.data(), number % 2 == 0 ? kFrameSecondField : kFrameFirstField, FRAMEBUF_YUY2,
                    const_cast<uint8_t*>(pattern.background().data()), pattern.width());
  // The shown state and the planes are already up to date here, so the next field can follow
  // normally after a failure.
  if (length <= 0) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
  // The length counts 32-bit words without the separator: 1000 gives 1001 words, or 4004 bytes.
  return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(length + 1) * sizeof(uint32_t));
}

}  // namespace kvvideoserver
