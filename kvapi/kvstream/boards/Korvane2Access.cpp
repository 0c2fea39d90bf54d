// Korvane2Access.cpp - a second-generation channel's mapped memory and raw board access.
#include <algorithm>
#include <cstring>

#include "kvapi/kvstream/boards/Korvane2.h"
#include "kvapi/kvstream/boards/KorvaneBoardRecords.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

using namespace korvane2_ioctl;

namespace {

// Turns Korvane2 calls into control requests to the driver. Arguments are packed into a fixed-size
// record and sent through device.call with a text that names the request in the JError thrown on
// failure, and the reply is then unpacked for the caller. Mapped memory travels as a js_block with
// the address in word 1 and the driver's handle in word 2; releasing or remapping a block needs
// the handle, not the address. The two numbered functions at the end use device.request instead
// and drop its result.
constexpr uint32_t kI2cWords = kI2cDataSize / 4;
constexpr uint32_t kI2cAddressBytes = 32;

// Board names occupy 8 bytes. A name of 8 or more characters fills the field without a terminator,
// and a shorter one relies on the caller having zeroed the field.
void copyName8(char* field, const char* name) { copyFixedText(field, 8, name); }

}  // namespace

js_block Korvane2::getMappedMem(uint32_t sizeInBytes) {
  const MappedMemRequest request{sizeInBytes, 0};
  MappedMemReply reply{};
  device.call(IOCTL_GET_MAPPED_MEM, "DeviceIoControl(IOCTL_GET_MAPPED_MEM)", &request, sizeof request, &reply,
              sizeof reply);
  // Words that the reply does not supply stay zero. Word 2 must survive unchanged in the caller's
  // copy, because unmapFreeMem and remapUserMem identify the memory by it.
  js_block block{};
  block.word[0] = reply.w0;
  block.word[1] = reply.address;
  block.word[2] = reply.handle;
  return block;
}

void Korvane2::unmapFreeMem(const js_block& block) {
  const auto handle = static_cast<uint32_t>(block.word[2]);
  device.call(IOCTL_UNMAP_FREE_MEM, "DeviceIoControl(IOCTL_UNMAP_FREE_MEM)", &handle, sizeof handle, nullptr, 0);
}

void Korvane2::freeMem(const js_block& block) {
  // Streams give their chunks back from destructors, where an error cannot travel on.
  try {
    // unmapFreeMem throws when the request fails. The error is logged and swallowed here, so a
    // caller of freeMem cannot tell that the block was not released.
    unmapFreeMem(block);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

js_block Korvane2::remapUserMem(const js_block& block) {
  const RemapRequest request{static_cast<uint32_t>(block.word[2]), 0};
  RemapReply reply{};
  device.call(IOCTL_REMAP_USER_MEM, "DeviceIoControl(IOCTL_REMAP_USER_MEM)", &request, sizeof request, &reply,
              sizeof reply);
  // Starting from a copy keeps the handle in word 2, so the result can be passed to unmapUserMem.
  // Only the address differs from the block passed in.
  js_block remapped = block;
  remapped.word[1] = reply.address;
  return remapped;
}

void Korvane2::unmapUserMem(const js_block& block) {
  const auto handle = static_cast<uint32_t>(block.word[2]);
  device.call(IOCTL_UNMAP_USER_MEM, "DeviceIoControl(IOCTL_UNMAP_USER_MEM)", &handle, sizeof handle, nullptr, 0);
}

uint32_t Korvane2::readBar(uint8_t window, uint32_t offset) {
  const ReadBarRequest request{window, offset};
  uint32_t value = 0;
  device.call(IOCTL_READ_BAR, "DeviceIoControl(IOCTL_READ_BAR)", &request, sizeof request, &value, sizeof value);
  return value;
}

void Korvane2::writeBar(uint8_t window, uint32_t offset, uint32_t value) {
  const WriteBarRequest request{window, offset, value};
  device.call(IOCTL_WRITE_BAR, "DeviceIoControl(IOCTL_WRITE_BAR)", &request, sizeof request, nullptr, 0);
}

void Korvane2::readI2c(uint32_t leadingWord, uint32_t firstWord, uint32_t secondWord, uint32_t addressCount,
                       const uint8_t* address, uint32_t readCount, uint32_t* out, uint32_t furtherWord) {
  // Zeroing the record first means that a null address, or one shorter than 32 bytes, leaves zeros
  // in the rest of the field.
  ReadI2cRequest request{};
  request.firstWord = firstWord;
  request.secondWord = secondWord;
  // The field holds 32 bytes, so the copy stops there: an addressCount of 3 copies 3 bytes, one of
  // 40 copies 32.
  if (address != nullptr) std::memcpy(request.address, address, std::min(addressCount, kI2cAddressBytes));
  request.addressCount = addressCount;
  request.readCount = readCount;
  request.furtherWord = furtherWord;
  request.leadingWord = leadingWord;
  // The driver is offered a full kI2cDataSize buffer whatever readCount is, which keeps its reply
  // out of the caller's memory until the length has been limited.
  uint8_t reply[kI2cDataSize] = {};
  device.call(IOCTL_READ_I2C, "DeviceIoControl(IOCTL_READ_I2C)", &request, sizeof request, reply, sizeof reply);
  // readCount counts 32-bit words, hence the factor 4. `out` needs room for the smaller of
  // readCount and kI2cWords words; with a null `out` the transfer still takes place and the data
  // is dropped.
  if (out != nullptr) std::memcpy(out, reply, size_t{std::min(readCount, kI2cWords)} * 4);
}

void Korvane2::writeI2c(uint32_t leadingWord, uint32_t firstWord, uint32_t secondWord, uint32_t addressCount,
                        const uint8_t* address, uint32_t dataCount, const uint32_t* data, uint32_t furtherWord) {
  WriteI2cRequest request{};
  request.firstWord = firstWord;
  request.secondWord = secondWord;
  if (address != nullptr) std::memcpy(request.address, address, std::min(addressCount, kI2cAddressBytes));
  request.addressCount = addressCount;
  // dataCount is in 32-bit words while addressCount is in bytes. At most kI2cWords words are
  // copied, and those not supplied stay zero.
  if (data != nullptr) std::memcpy(request.data, data, size_t{std::min(dataCount, kI2cWords)} * 4);
  request.dataCount = dataCount;
  request.furtherWord = furtherWord;
  request.leadingWord = leadingWord;
  device.call(IOCTL_WRITE_I2C, "DeviceIoControl(IOCTL_WRITE_I2C)", &request, sizeof request, nullptr, 0);
}

void Korvane2::readVcxoCalibration(const char* name, uint32_t number, uint8_t* first, uint8_t* second, uint8_t* third) {
  VcxoReadRequest request{};
  copyName8(request.name, name);
  request.number = number;
  // The reply lands in a local array, so a call that throws leaves the three outputs untouched.
  // None of the output pointers may be null.
  uint8_t reply[3] = {};
  device.call(IOCTL_READ_VCXO_CALIBRATION, "DeviceIoControl(IOCTL_READ_VCXO_CALIBRATION)", &request, sizeof request,
              reply, sizeof reply);
  *first = reply[0];
  *second = reply[1];
  *third = reply[2];
}

void Korvane2::writeVcxoCalibration(const char* name, uint32_t number, uint8_t first, uint8_t second, uint8_t third) {
  VcxoWriteRequest request{};
  copyName8(request.name, name);
  request.number = number;
  request.values[0] = first;
  request.values[1] = second;
  request.values[2] = third;
  device.call(IOCTL_WRITE_VCXO_CALIBRATION, "DeviceIoControl(IOCTL_WRITE_VCXO_CALIBRATION)", &request, sizeof request,
              nullptr, 0);
}

void Korvane2::setVcxoCalibration(uint8_t value) {
  device.call(IOCTL_SET_VCXO_CALIBRATION, "DeviceIoControl(IOCTL_SET_VCXO_CALIBRATION)", &value, sizeof value, nullptr,
              0);
}

void Korvane2::getVcxoCalibration(uint8_t* value) {
  // The driver writes straight into the caller's byte, with no local copy in between.
  device.call(IOCTL_GET_VCXO_CALIBRATION, "DeviceIoControl(IOCTL_GET_VCXO_CALIBRATION)", nullptr, 0, value,
              sizeof *value);
}

// The request is just the zero-padded 8-byte name. `record` must have room for
// kBoardInformationSize bytes, since the driver fills it directly.
void Korvane2::readBoardInformation(const char* name, uint8_t* record) {
  char request[8] = {};
  copyName8(request, name);
  device.call(IOCTL_READ_BOARD_INFORMATION, "DeviceIoControl(IOCTL_READ_BOARD_INFORMATION)", request, sizeof request,
              record, kBoardInformationSize);
}

void Korvane2::writeBoardInformation(const char* name, const uint8_t* record) {
  BoardInformationWriteRequest request{};
  copyName8(request.name, name);
  // A whole record is read from the caller whatever its content, so `record` must point to at
  // least kBoardInformationSize bytes.
  std::memcpy(request.record, record, kBoardInformationSize);
  device.call(IOCTL_WRITE_BOARD_INFORMATION, "DeviceIoControl(IOCTL_WRITE_BOARD_INFORMATION)", &request, sizeof request,
              nullptr, 0);
}

void Korvane2::setFreqDeviation(uint32_t value) {
  device.call(IOCTL_SET_FREQ_DEVIATION, "DeviceIoControl(IOCTL_SET_FREQ_DEVIATION)", &value, sizeof value, nullptr, 0);
}

void Korvane2::setVideoFilter(uint8_t first, uint8_t second) {
  // The record's third field is sent as 0, and getVideoFilter likewise hands back only the first
  // two.
  const VideoFilterRecord request{first, second, 0};
  device.call(IOCTL_SET_VIDEO_FILTER, "DeviceIoControl(IOCTL_SET_VIDEO_FILTER)", &request, sizeof request, nullptr, 0);
}

void Korvane2::getVideoFilter(uint8_t* first, uint8_t* second) {
  VideoFilterRecord reply{};
  device.call(IOCTL_GET_VIDEO_FILTER, "DeviceIoControl(IOCTL_GET_VIDEO_FILTER)", nullptr, 0, &reply, sizeof reply);
  *first = reply.first;
  *second = reply.second;
}

// device.request reports failure through its return value rather than by throwing, so ignoring the
// result makes this a best-effort request.
void Korvane2::requestFunction55() { device.request(IOCTL_FUNCTION_55, nullptr, 0, nullptr, 0); }

void Korvane2::requestFunction56() { device.request(IOCTL_FUNCTION_56, nullptr, 0, nullptr, 0); }
