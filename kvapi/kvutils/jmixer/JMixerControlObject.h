// JMixerControlObject.h - one control of one mixer line, bound by kind or identifier, and its values.
//
// Binding resets the object, looks the line up, then the control of the given kind on it
// (MixerDefines.h). A failed binding never throws: it is logged (CATCH) and leaves the object
// invalid, so callers test isValid() before use. The value request holds items x channels words,
// where channels is 1 for a uniform control and the line's channel count (at least 1) otherwise, and items
// is at least 1; the words of one item sit together.
//
// Thread safety: none; one thread uses an object. The device must outlive the object.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/winmm/mixer.h"

class JMixerDevice;

class JMixerControlObject {
 public:
  JMixerControlObject();
  virtual ~JMixerControlObject();
  JMixerControlObject(const JMixerControlObject&) = delete;
  JMixerControlObject& operator=(const JMixerControlObject&) = delete;

  // The control of `controlType` on the destination of `destinationType`, or on that
  // destination's source of `sourceType`.
  void bindByType(JMixerDevice& device, DWORD destinationType, DWORD controlType);
  void bindByType(JMixerDevice& device, DWORD destinationType, DWORD sourceType, DWORD controlType);
  // The same by line identifiers.
  void bindByID(JMixerDevice& device, DWORD destinationId, DWORD controlType);
  void bindByID(JMixerDevice& device, DWORD destinationId, DWORD sourceId, DWORD controlType);

  // Reads every value of the request / writes them back. Without a device throws
  // "mixer not initialised"; an invalid binding fails in the mixer call (JMixerError).
  void getControlDetails();
  void setControlDetails();

  // The name of item `index`; outside 0 .. items-1 throws "invalid item index".
  const std::string& itemName(int index) const;
  // The line type of item `index`; outside 0 .. items-1 throws "invalid item index".
  DWORD itemType(int index) const;
  // The first item of `lineType`; none throws "item not found".
  int findItemByType(DWORD lineType) const;

  DWORD channels() const { return line.cChannels; }
  LONG minimum() const { return control.Bounds.lMinimum; }
  LONG maximum() const { return control.Bounds.lMaximum; }
  DWORD steps() const { return control.Metrics.cSteps; }
  int itemCount() const { return static_cast<int>(items.size()); }
  bool isValid() const { return valid; }

 protected:
  // Reads the request and returns the words of item `item`; an item other than 0 that is not
  // below the item count throws "invalid item index".
  std::vector<uint32_t> readItem(int item);
  // Reads the request, clears every word when `clearOthers`, replaces the words of item `item`
  // with `values` (as many as both hold) and writes the request back.
  void writeItem(int item, const std::vector<uint32_t>& values, bool clearOthers);
  DWORD controlFlags() const { return control.fdwControl; }
  DWORD systemControlType() const { return control.dwControlType; }

 private:
  template <class Find>
  void bind(JMixerDevice& device, DWORD controlType, Find findLine);
  void reset();
  void checkItem(int item, const char* operation) const;
  void checkValueItem(int item, const char* operation) const;
  void readItems();

  MIXERLINEA line;
  MIXERCONTROLA control;
  JMixerDevice* device;
  bool valid;
  MIXERCONTROLDETAILS request;
  std::vector<uint32_t> values;
  std::vector<std::pair<std::string, DWORD>> items;
};
