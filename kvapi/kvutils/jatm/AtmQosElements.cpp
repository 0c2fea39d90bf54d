// AtmQosElements.cpp - cells and the packed information elements.
#include "kvapi/kvutils/jatm/AtmQosElements.h"

#include <algorithm>
#include <cstring>

#include "platform/winsock/ws2atm.h"

namespace {

// Copies the four bytes in host byte order. memcpy is needed because the elements are packed: the
// QoS class element starts at 105, so its words are not aligned.
void putWord(uint8_t* block, uint32_t offset, uint32_t value) { std::memcpy(block + offset, &value, sizeof value); }

// Only -1 becomes the marker; 0 is a given value and is written as 0.
uint32_t orAbsent(int32_t value) { return value == -1 ? SAP_FIELD_ABSENT : static_cast<uint32_t>(value); }

bool isReserved(int32_t category) { return category == 2 || category == 3 || category == 4; }

// Categories 3 and 4 share class 3; any category other than 2, 3 and 4 gives class 0.
uint8_t qosClassOf(int32_t category) {
  if (category == 2) return 1;
  if (category == 3 || category == 4) return 3;
  return 0;
}

}  // namespace

int32_t bytesToCells(int32_t bytes) {
  if (bytes < 0) return -1;
  // The sum is formed in 64 bits because adding 52 to a value near INT32_MAX would overflow 32.
  // For example 0 gives 52 / 48 = 1, 43 gives 95 / 48 = 1, 44 gives 96 / 48 = 2 and 1000 gives
  // 1052 / 48 = 21.
  const int64_t cells = (int64_t{bytes} + 52) / 48;
  return static_cast<int32_t>(std::clamp<int64_t>(cells, 1, kMaxCellRate));
}

void fillAtmQosElements(uint8_t* block, const AtmDirectionSettings& tx, const AtmDirectionSettings& rx) {
  putWord(block, 0, IE_AALParameters);
  // An element's length counts its own eight-byte header, so the next element starts at 0 + 24.
  // Bytes 22 and 23 are not written here and keep the caller's zeros.
  putWord(block, 4, 24);
  putWord(block, 8, AALTYPE_5);
  putWord(block, 12, orAbsent(tx.mtu));
  putWord(block, 16, orAbsent(rx.mtu));
  block[20] = AAL_MODE_MESSAGE;
  block[21] = AAL_SSCS_NULL;

  putWord(block, 24, IE_TrafficDescriptor);
  putWord(block, 28, 68);
  const struct {
    uint32_t offset;
    uint32_t value;
  } traffic[] = {
      {32, SAP_FIELD_ABSENT}, {36, orAbsent(tx.pcr)}, {40, SAP_FIELD_ABSENT}, {44, orAbsent(tx.scr)},
      {48, SAP_FIELD_ABSENT}, {52, orAbsent(tx.mbs)}, {56, SAP_FIELD_ABSENT}, {60, SAP_FIELD_ABSENT},
      {64, orAbsent(rx.pcr)}, {68, SAP_FIELD_ABSENT}, {72, orAbsent(rx.scr)}, {76, SAP_FIELD_ABSENT},
      {80, orAbsent(rx.mbs)}, {84, SAP_FIELD_ABSENT},
  };
  for (const auto& field : traffic) putWord(block, field.offset, field.value);
  // One word serves both directions: a single direction of category 2, 3 or 4 is enough to make it
  // 0.
  putWord(block, 88, isReserved(tx.category) || isReserved(rx.category) ? 0 : 1);

  putWord(block, 92, IE_BroadbandBearerCapability);
  putWord(block, 96, 13);
  block[100] = BCOB_X;
  uint8_t trafficType = TT_NOIND;
  uint8_t timing = TR_NOIND;
  // The bearer element also describes both directions at once, so the order of the tests decides
  // mixed cases: 2 wins over 3, and 3 over 4. With tx 4 and rx 2 the circuit is CBR with
  // end-to-end timing.
  if (tx.category == 2 || rx.category == 2) {
    trafficType = TT_CBR;
    timing = TR_END_TO_END;
  } else if (tx.category == 3 || rx.category == 3) {
    trafficType = TT_VBR;
    timing = TR_END_TO_END;
  } else if (tx.category == 4 || rx.category == 4) {
    trafficType = TT_VBR;
  }
  block[101] = trafficType;
  block[102] = timing;
  block[103] = CLIP_NOT;
  block[104] = UP_P2P;

  putWord(block, 105, IE_QOSClass);
  putWord(block, 109, 10);
  block[113] = qosClassOf(tx.category);
  block[114] = qosClassOf(rx.category);
}
