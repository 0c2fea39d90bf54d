// JMixerControlObject.cpp - binding a control object and moving its values through the device.
#include "kvapi/kvutils/jmixer/JMixerControlObject.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jmixer/JMixerDevice.h"
#include "kvapi/kvutils/jmixer/JMixerError.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"

// Ties one control of one mixer line to a buffer of values and moves that buffer to and from the
// device. The public bind methods differ only in how they find the line; each hands its lookup to
// bind, which finds the control, sizes the buffer and reads any item names. Reading or writing an
// item then transfers the complete buffer and uses one slice of it. Binding has to come first, as
// the device pointer is null until then. The request holds a raw pointer into the buffer, so it
// must be set again whenever the buffer is resized.
JMixerControlObject::JMixerControlObject() : device(nullptr) { reset(); }

JMixerControlObject::~JMixerControlObject() = default;

// Leaves a request for one channel that matches a buffer of one word, so the two agree even when a
// later lookup fails. The device pointer is not touched.
void JMixerControlObject::reset() {
  line = MIXERLINEA{};
  line.cbStruct = sizeof(line);
  control = MIXERCONTROLA{};
  control.cbStruct = sizeof(control);
  valid = false;
  values.assign(1, 0);
  items.clear();
  request = MIXERCONTROLDETAILS{};
  request.cbStruct = sizeof(request);
  request.cChannels = 1;
  request.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  request.paDetails = values.data();
}

template <class Find>
void JMixerControlObject::bind(JMixerDevice& on, DWORD controlType, Find findLine) {
  reset();
  device = &on;
  try {
    // The lookup runs inside the try block, so a missing line is logged and leaves the object
    // invalid just as a missing control does.
    line = findLine();
    control = on.findControlByType(line.dwLineID, controlType);
    const bool uniform = control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM;
    const bool multiple = control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE;
    request.dwControlID = control.dwControlID;
    // A uniform control has one value for all channels. A line reporting 0 channels is counted as
    // 1, which keeps the buffer from being empty.
    request.cChannels = uniform || line.cChannels == 0 ? 1 : line.cChannels;
    request.cMultipleItems = multiple ? control.cMultipleItems : 0;
    // A stereo list of 4 items needs 2 x 4 = 8 words. A plain stereo control has cMultipleItems 0,
    // counted as 1 here, and needs 2.
    values.assign(static_cast<size_t>(request.cChannels) * std::max<DWORD>(1, request.cMultipleItems), 0);
    request.paDetails = values.data();
    // A line without any status flag, or a disabled control, makes the binding invalid even though
    // both lookups succeeded.
    valid = line.fdwLine != 0 && !(control.fdwControl & MIXERCONTROL_CONTROLF_DISABLED);
    if (valid && multiple && control.cMultipleItems > 0) readItems();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    // Needed because readItems can throw after valid has been set to true.
    valid = false;
  }
}

void JMixerControlObject::readItems() {
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(static_cast<size_t>(request.cChannels) * request.cMultipleItems);
  // Works on a copy with the same control and counts, so the value request keeps its own buffer
  // and element size.
  MIXERCONTROLDETAILS textRequest = request;
  textRequest.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
  textRequest.paDetails = texts.data();
  device->getControlDetails(textRequest, kDetailListText);
  for (DWORD i = 0; i < request.cMultipleItems; ++i) {
    // Texts lie item by item with one per channel, and the first channel's is taken: with 2
    // channels, item 1 is at index 2.
    const MIXERCONTROLDETAILS_LISTTEXTA& text = texts[i * request.cChannels];
    const std::string name(text.szName, strnlen(text.szName, sizeof(text.szName)));
    items.emplace_back(name, OSDefineToLineType(text.dwParam2));
  }
}

void JMixerControlObject::bindByType(JMixerDevice& on, DWORD destinationType, DWORD controlType) {
  bind(on, controlType, [&] { return on.findLineByType(destinationType); });
}

void JMixerControlObject::bindByType(JMixerDevice& on, DWORD destinationType, DWORD sourceType, DWORD controlType) {
  bind(on, controlType, [&] { return on.findSourceLineByType(on.findLineByType(destinationType), sourceType); });
}

void JMixerControlObject::bindByID(JMixerDevice& on, DWORD destinationId, DWORD controlType) {
  bind(on, controlType, [&] { return on.findLineByID(destinationId); });
}

void JMixerControlObject::bindByID(JMixerDevice& on, DWORD destinationId, DWORD sourceId, DWORD controlType) {
  bind(on, controlType, [&] { return on.findSourceLineByID(on.findLineByID(destinationId), sourceId); });
}

void JMixerControlObject::getControlDetails() {
  if (device == nullptr) throw new JMixerError("mixer not initialised", "getControlDetails", __FILE__, __LINE__);
  device->getControlDetails(request, kDetailValue);
}

void JMixerControlObject::setControlDetails() {
  if (device == nullptr) throw new JMixerError("mixer not initialised", "setControlDetails", __FILE__, __LINE__);
  device->setControlDetails(request);
}

void JMixerControlObject::checkItem(int item, const char* operation) const {
  if (item < 0 || item >= itemCount()) throw new JMixerError("invalid item index", operation, __FILE__, __LINE__);
}

// Unlike checkItem this goes by the request, not the named items. Item 0 passes even when
// cMultipleItems is 0, because a control without items still has one set of values.
void JMixerControlObject::checkValueItem(int item, const char* operation) const {
  if (item < 0 || (item != 0 && static_cast<DWORD>(item) >= request.cMultipleItems))
    throw new JMixerError("invalid item index", operation, __FILE__, __LINE__);
}

const std::string& JMixerControlObject::itemName(int index) const {
  checkItem(index, "itemName");
  return items[index].first;
}

DWORD JMixerControlObject::itemType(int index) const {
  checkItem(index, "itemType");
  return items[index].second;
}

int JMixerControlObject::findItemByType(DWORD lineType) const {
  for (int i = 0; i < itemCount(); ++i)
    if (items[i].second == lineType) return i;
  throw new JMixerError("item not found", "findItemByType", __FILE__, __LINE__);
}

std::vector<uint32_t> JMixerControlObject::readItem(int item) {
  checkValueItem(item, "getValues");
  getControlDetails();
  // With 2 channels, item 3 starts at word 6 and covers words 6 and 7.
  const size_t first = static_cast<size_t>(item) * request.cChannels;
  return std::vector<uint32_t>(values.begin() + first, values.begin() + first + request.cChannels);
}

void JMixerControlObject::writeItem(int item, const std::vector<uint32_t>& itemValues, bool clearOthers) {
  checkValueItem(item, "setValues");
  // The write sends the words of all items, so the current ones are read first to keep those not
  // being changed. Clearing must follow the read, which would otherwise bring the old values back.
  getControlDetails();
  if (clearOthers) std::fill(values.begin(), values.end(), 0u);
  const size_t first = static_cast<size_t>(item) * request.cChannels;
  // If fewer values than channels are given, the remaining channels keep what was read, or 0 after
  // clearing.
  std::copy_n(itemValues.begin(), std::min<size_t>(itemValues.size(), request.cChannels), values.begin() + first);
  setControlDetails();
}
