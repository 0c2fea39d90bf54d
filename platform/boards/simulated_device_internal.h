// simulated_device_internal.h - the base of a simulated board device and its "\\.\NAME" openers.
//
// A family's simulation derives from SimulatedDevice, registers one handler per I/O control code
// in its constructor, and is put into the process under its device name with installDevice.
// CreateFile of "\\.\NAME" then gives a new handle to that one device object per call, and
// DeviceIoControl on such a handle reaches dispatch(). Product code never includes this header.
//
// Buffer handling follows the code's method: METHOD_BUFFERED requests see a copy of the caller's
// input and an output buffer that starts as the input bytes followed by zeros, so that a request
// whose caller passes one buffer as input and output keeps the fields the device leaves alone; the
// `returned` bytes are copied back. The other methods see the caller's buffers themselves.
//
// Thread safety: installDevice, removeDevice and dispatch run on any thread. The handler table is
// filled in the derived constructor and only read afterwards; a handler serialises its own state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "platform/kernel/base/types.h"

namespace kvboards {

struct DeviceRequest {
  DWORD code = 0;
  const uint8_t* input = nullptr;  // inputSize bytes (null when 0)
  DWORD inputSize = 0;
  uint8_t* output = nullptr;  // outputSize bytes (null when 0)
  DWORD outputSize = 0;
  DWORD returned = 0;  // set by the handler: the output bytes answered, at most outputSize
};

// Answers ERROR_SUCCESS or the last error the request fails with.
using DeviceHandler = std::function<DWORD(DeviceRequest& request)>;

class SimulatedDevice {
 public:
  SimulatedDevice() = default;
  virtual ~SimulatedDevice() = default;
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  // Runs the handler of request.code. Answers ERROR_INVALID_FUNCTION for a code without one and
  // ERROR_INSUFFICIENT_BUFFER when a buffer is shorter than the code's minimum.
  DWORD dispatch(DeviceRequest& request) const;

  // Called after each handle to the device is closed, with the number of handles still open.
  virtual void handleClosed(int openHandles) { (void)openHandles; }

  // The number of handles open on the device.
  int openHandles() const;

 protected:
  // Makes `handler` answer `code`; requests with fewer than `minInput` input bytes or `minOutput`
  // output bytes fail with ERROR_INSUFFICIENT_BUFFER without reaching it.
  // REQUIRES: called from the derived constructor only.
  void addControl(DWORD code, DWORD minInput, DWORD minOutput, DeviceHandler handler);

 private:
  friend class DeviceFile;
  struct Control {
    DWORD minInput;
    DWORD minOutput;
    DeviceHandler handler;
  };
  std::map<DWORD, Control> controls;
  std::atomic<int> handles{0};
};

// Makes "\\.\`name`" (any case) open `device`, in place of anything registered under that name.
void installDevice(std::u16string_view name, std::shared_ptr<SimulatedDevice> device);
// Removes the name; handles already open keep their device.
void removeDevice(std::u16string_view name);

}  // namespace kvboards
