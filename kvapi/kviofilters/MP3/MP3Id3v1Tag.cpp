// MP3Id3v1Tag.cpp - fills the ID3v1 tag's fields.
#include "kvapi/kviofilters/MP3/MP3Id3v1Tag.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the tag in a zero-filled array, so a text shorter than its field is padded with zeros,
// while a longer one is cut at the field length and gets no terminator.
void putText(std::array<uint8_t, kId3v1Size>& tag, uint32_t offset, const std::string* text) {
  if (text != nullptr) std::memcpy(tag.data() + offset, text->data(), std::min<size_t>(text->size(), kId3v1TextLength));
}

}  // namespace

std::array<uint8_t, kId3v1Size> buildId3v1Tag(const std::string* title, const std::string* artist) {
  std::array<uint8_t, kId3v1Size> tag{};
  std::memcpy(tag.data(), "TAG", 3);
  putText(tag, kId3v1TitleOffset, title);
  putText(tag, kId3v1ArtistOffset, artist);
  tag[kId3v1GenreOffset] = kId3v1Genre;
  return tag;
}
