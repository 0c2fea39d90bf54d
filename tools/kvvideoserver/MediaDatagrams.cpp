// MediaDatagrams.cpp - frame headers and fragmentation.
#include "tools/kvvideoserver/MediaDatagrams.h"

#include <algorithm>
#include <cstring>

namespace kvvideoserver {

namespace {

// Builds the byte layout of outgoing media: a frame header is filled word by word, then header and
// data are treated as one run of bytes and cut into numbered datagrams. Offsets are in bytes, four
// per word, and the caller sizes the buffer before a word is stored.
void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) { std::memcpy(bytes.data() + at, &word, 4); }

}  // namespace

std::vector<uint8_t> videoHeader(const FrameStamp& stamp) {
  // The vector starts zeroed, so words not stored below stay 0. Word n lies at byte 4n: the flags,
  // word 6, go to byte 24.
  std::vector<uint8_t> header(40);
  putWord(header, 4, stamp.number);
  putWord(header, 24, stamp.flags);
  putWord(header, 28, static_cast<uint32_t>(stamp.timestamp));
  putWord(header, 32, static_cast<uint32_t>(stamp.timestamp >> 32));
  putWord(header, 36, stamp.chunkNumber);
  return header;
}

std::vector<uint8_t> audioHeader(const FrameStamp& stamp) {
  std::vector<uint8_t> header(16);
  putWord(header, 0, stamp.flags);
  putWord(header, 4, static_cast<uint32_t>(stamp.timestamp));
  putWord(header, 8, static_cast<uint32_t>(stamp.timestamp >> 32));
  putWord(header, 12, stamp.chunkNumber);
  return header;
}

Datagram packet(uint32_t sequence, uint32_t fragmentIndex, uint32_t fragmentCount) {
  Datagram datagram(kPacketHeaderBytes);
  putWord(datagram, 0, sequence);
  putWord(datagram, 4, fragmentIndex);
  putWord(datagram, 8, fragmentCount);
  return datagram;
}

std::vector<Datagram> fragment(uint32_t sequence, const std::vector<uint8_t>& header, const std::vector<uint8_t>& data,
                               uint32_t mtu) {
  const size_t total = header.size() + data.size();
  const size_t piece = mtu - kPacketHeaderBytes;
  // Rounds up: at mtu 1472 a piece is 1460 bytes, so 3000 bytes make 3 datagrams of 1460, 1460 and
  // 80. An empty frame makes none.
  const auto count = static_cast<uint32_t>((total + piece - 1) / piece);
  std::vector<Datagram> datagrams;
  datagrams.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    Datagram datagram = packet(sequence, k, count);
    size_t at = k * piece;
    const size_t to = std::min(total, at + piece);
    datagram.resize(kPacketHeaderBytes + (to - at));
    uint8_t* out = datagram.data() + kPacketHeaderBytes;
    // A piece may hold header, data or both. With a 40-byte header, the first 1460-byte piece
    // takes 40 header bytes and then 1420 of data.
    if (at < header.size()) {
      const size_t length = std::min(to, header.size()) - at;
      std::memcpy(out, header.data() + at, length);
      out += length;
      at += length;
    }
    // Bytes still wanted here mean the header is used up, so the subtraction cannot wrap.
    if (at < to) std::memcpy(out, data.data() + (at - header.size()), to - at);
    datagrams.push_back(std::move(datagram));
  }
  return datagrams;
}

}  // namespace kvvideoserver
