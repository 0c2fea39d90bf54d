// Korvane2Tuning.cpp - a second-generation board's chips and their tuning parameters (TUNE_BOARD).
#include <cstring>

#include "kvapi/kvstream/boards/BoardParameter.h"
#include "kvapi/kvstream/boards/Korvane2.h"
#include "kvapi/kvstream/boards/KorvaneBoardRecords.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/win32.h"

using namespace korvane2_ioctl;

namespace {

// Finds a board's chips and exposes their tuning parameters through the single TUNE_BOARD request,
// whose command field selects the operation. readChips asks for the chip count, then each chip's
// name, and builds a parameter set per distinct name, which fillParameterSet fills from the
// descriptors the driver returns. Later reads, writes and listings address a parameter by chip
// index and name. A failed request in readChips closes the device and throws, while the per-chip
// methods report failure by returning false or an empty buffer.
TuneBoardRequest tuneRequest(int32_t chip, uint32_t command, uint32_t count) {
  TuneBoardRequest request{};
  request.chipIndex = static_cast<uint32_t>(chip);
  request.command = command;
  request.count = count;
  return request;
}

// The name travels in the request's single descriptor, hence a count of 1. tuneRequest has zeroed
// that descriptor, as copyFixedText requires.
TuneBoardRequest parameterRequest(int32_t chip, uint32_t command, const std::string& name) {
  TuneBoardRequest request = tuneRequest(chip, command, 1);
  copyFixedText(request.descriptor.name, sizeof request.descriptor.name, name.c_str());
  return request;
}

ParameterDescriptor descriptorAt(const std::vector<uint8_t>& reply, uint32_t index) {
  ParameterDescriptor descriptor;
  // The size of a reply holding `index` descriptors is also the offset of descriptor `index`.
  // Copying it out avoids reading a struct in place from a byte buffer; `index` must be below the
  // count the buffer was sized for.
  std::memcpy(&descriptor, reply.data() + tuneBoardReplySize(index), sizeof descriptor);
  return descriptor;
}

}  // namespace

void Korvane2::readChips() {
  TuneBoardRequest request = tuneRequest(0, GetNumberOfChips, 0);
  TuneBoardReply reply{};
  if (!device.request(IOCTL_TUNE_BOARD, &request, sizeof request, &reply, sizeof reply)) {
    // The error code is saved before the device closes, because closing makes further system calls
    // that can replace it.
    const DWORD error = GetLastError();
    device.close();
    throw new JSysError(error, "DeviceIoControl(IOCTL_TUNE_BOARD(GetNumberOfChips))", __FILE__, __LINE__);
  }
  // A nonzero status counts as no chips at all, which leaves the board without parameter sets but
  // is not an error.
  const uint32_t count = reply.header.status == 0 ? reply.header.count : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto chip = static_cast<int32_t>(i);
    request = tuneRequest(chip, GetName, 0);
    // Clearing the reply keeps the previous chip's name from showing through if the driver writes
    // less this time.
    reply = TuneBoardReply{};
    if (!device.request(IOCTL_TUNE_BOARD, &request, sizeof request, &reply, sizeof reply)) {
      const DWORD error = GetLastError();
      device.close();
      throw new JSysError(error, "DeviceIoControl(IOCTL_TUNE_BOARD(GetName))", __FILE__, __LINE__);
    }
    const std::string name =
        reply.header.status == 0 ? fixedText(reply.header.chipName, sizeof reply.header.chipName) : "???";
    chips.push_back(name);
    auto* set = new BoardParameterSet(this, "Korvane2", chip, name);
    fillParameterSet(set, chip);
    if (!parameterSets.emplace(name, set).second) delete set;  // a second chip of the same name
  }
}

// Leaves the set empty when the count or the descriptors cannot be read, so a chip without
// readable parameters does not stop readChips.
void Korvane2::fillParameterSet(BoardParameterSet* set, int32_t chip) {
  uint32_t count = 0;
  if (!parameterCount(chip, &count) || count == 0) return;
  const std::vector<uint8_t> reply = parameterDescriptors(chip, count, count);
  if (reply.empty()) return;
  for (uint32_t i = 0; i < count; ++i) {
    const ParameterDescriptor d = descriptorAt(reply, i);
    const std::string name = fixedText(d.name, sizeof d.name);
    const std::string text = fixedText(d.secondText, sizeof d.secondText);
    // Kind 1 becomes an on/off parameter and kinds 2 and 3 a bounded range. Descriptors of another
    // kind are skipped, so the set can hold fewer entries than `count`.
    if (d.kind == 1)
      set->add(new BinaryBoardParameter(set, name, text, d.defaultValue != 0));
    else if (d.kind == 2 || d.kind == 3)
      set->add(new RangeBoardParameter(set, name, text, d.firstBound, d.secondBound, d.defaultValue));
  }
}

bool Korvane2::parameterCount(int32_t chip, uint32_t* count) {
  const TuneBoardRequest request = tuneRequest(chip, GetNumberOfParameters, 0);
  TuneBoardReply reply{};
  if (!device.request(IOCTL_TUNE_BOARD, &request, sizeof request, &reply, sizeof reply)) return false;
  *count = reply.header.count;
  return true;
}

// `count` sizes the reply buffer and requestCount goes into the request; fillParameterSet passes
// the same number for both, listChipParameters asks with 0. An empty vector means the request
// failed, since a successful reply holds at least its header.
std::vector<uint8_t> Korvane2::parameterDescriptors(int32_t chip, uint32_t count, uint32_t requestCount) {
  const TuneBoardRequest request = tuneRequest(chip, GetParameters, requestCount);
  std::vector<uint8_t> reply(tuneBoardReplySize(count));
  if (!device.request(IOCTL_TUNE_BOARD, &request, sizeof request, reply.data(), static_cast<DWORD>(reply.size())))
    return {};
  return reply;
}

bool Korvane2::readChipParameter(int32_t chip, const std::string& name, int32_t* value) {
  const TuneBoardRequest request = parameterRequest(chip, GetParameterValue, name);
  TuneBoardReply reply{};
  // Two checks are needed: the request can go through and the driver still report a nonzero
  // status. In either case *value is left alone.
  if (!device.request(IOCTL_TUNE_BOARD, &request, sizeof request, &reply, sizeof reply) || reply.header.status != 0)
    return false;
  *value = reply.descriptor.value;
  return true;
}

bool Korvane2::writeChipParameter(int32_t chip, const std::string& name, int32_t value) {
  TuneBoardRequest request = parameterRequest(chip, SetParameterValue, name);
  request.descriptor.value = value;
  TuneBoardReply reply{};
  return device.request(IOCTL_TUNE_BOARD, &request, sizeof request, &reply, sizeof reply) && reply.header.status == 0;
}

bool Korvane2::listChipParameters(int32_t chip, std::vector<std::string>* names) {
  // Clearing first means that a failed listing leaves an empty list, not the names of an earlier
  // call.
  names->clear();
  uint32_t count = 0;
  if (!parameterCount(chip, &count)) return false;
  // A chip with no parameters is a success with an empty list, and no descriptors are requested.
  if (count == 0) return true;
  const std::vector<uint8_t> reply = parameterDescriptors(chip, count, 0);
  // The emptiness test has to come first, because the status is read from the start of the buffer.
  if (reply.empty() || reinterpret_cast<const TuneBoardReplyHeader*>(reply.data())->status != 0) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const ParameterDescriptor d = descriptorAt(reply, i);
    names->push_back(fixedText(d.name, sizeof d.name));
  }
  return true;
}
