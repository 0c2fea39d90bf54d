// PatternCoder.h - codes the fields of the test picture from cached transform coefficients.
//
// The picture is a background with independent pieces over it (TestPattern.h): the box at one of
// its places and a character in each text cell. The forward transform is linear, so the
// coefficients of a field are the background's plus, for each piece, the change that piece
// alone makes to them; a change is zero away from its piece. The coder analyses the background
// once; the change of a piece is analysed the first time the piece is needed and kept as the
// list of coefficients it changes. The coefficients held are those of the field coded last: a
// field costs taking out the changes of the pieces it no longer shows (the box's old place, the
// digits that moved on), adding those of its new pieces, quantising the coefficients they
// touched and packing: a fraction of coding the whole field.
//
// The transform's fixed-point rounding makes a sum of changes differ from the field's own
// analysis by a unit here and there before quantisation; the coded field decodes to the same
// picture within the codec's own error.
//
// Thread safety: none; one thread codes at a time.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tools/kvvideoserver/TestPattern.h"

class FramePayloadGuard;
class MMXDecoder_zest;

namespace kvvideoserver {

class PatternCoder {
 public:
  // Fields of `pattern` (width x frameHeight / 2) at codec quality `quality`. Throws the
  // codec's JError* for a size it cannot code.
  PatternCoder(const TestPattern& pattern, int32_t frameHeight, int32_t quality);
  ~PatternCoder();
  PatternCoder(const PatternCoder&) = delete;
  PatternCoder& operator=(const PatternCoder&) = delete;

  // The frame of field `number` with `timeText` (first field for odd numbers), with its final
  // separator word; empty when no packing fitted a chunk.
  std::vector<uint8_t> encode(uint32_t number, const std::string& timeText);

 private:
  // A coefficient a piece changes: subband in the top byte, the sample's index within its
  // subband (row by row, without padding) below.
  struct Change {
    uint32_t where;
    int16_t delta;
  };
  using Changes = std::vector<Change>;

  // The unquantised coefficients of `picture`, subband by subband, without padding.
  std::vector<std::vector<int16_t>> analyse(const std::vector<uint8_t>& picture);
  Changes changesOf(const std::vector<uint8_t>& picture);
  const Changes& boxChanges(int32_t left);
  const Changes& characterChanges(int line, int cell, char character);
  // Adds `changes` (sign 1) or takes them out (sign -1), noting the coefficients touched.
  void apply(const Changes& changes, int sign);
  // Takes out the changes of the piece shown and adds those of the piece that replaces it
  // (null: none).
  void replace(const Changes* old, const Changes* next);
  // The quantiser factor of `subband`, and its sample `index` in the packer's planes.
  uint32_t factorOf(uint32_t subband) const;
  int16_t* packed(uint32_t subband, uint32_t index);

  const TestPattern& pattern;
  std::unique_ptr<MMXDecoder_zest> analyser;
  std::unique_ptr<MMXDecoder_zest> packer;
  std::unique_ptr<FramePayloadGuard> guard;
  std::vector<std::vector<int16_t>> background;  // unquantised
  std::vector<std::vector<int16_t>> sums;        // the last field's, unquantised
  int32_t shownBox = -1;                         // its box's place, -1 before the first
  std::array<std::string, 2> shownText;          // its text
  std::vector<uint32_t> touched;
  std::map<int32_t, Changes> boxes;
  std::map<std::tuple<int, int, char>, Changes> characters;
  std::vector<uint8_t> scratch;
  std::vector<uint32_t> payload;
};

}  // namespace kvvideoserver
