// simulated_device.cpp - request dispatch of a simulated device, its handles and its openers.
#include "platform/boards/simulated_device_internal.h"

#include <string>

#include "platform/boards/device_file_internal.h"
#include "platform/files/device_namespace_internal.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace kvboards {

// Routes each I/O control request to the handler registered for its code and ties a device's life
// to its open handles. The opener that installDevice registers wraps the shared device in a new
// DeviceFile on every open, so removing the name leaves open handles working. dispatch checks the
// minimum sizes before the handler runs and afterwards caps the length it reported: 12 bytes
// claimed for an 8-byte output become 8.
DWORD SimulatedDevice::dispatch(DeviceRequest& request) const {
  const auto it = controls.find(request.code);
  if (it == controls.end()) return ERROR_INVALID_FUNCTION;
  const Control& control = it->second;
  if (request.inputSize < control.minInput || request.outputSize < control.minOutput) return ERROR_INSUFFICIENT_BUFFER;
  request.returned = 0;
  const DWORD error = control.handler(request);
  if (request.returned > request.outputSize) request.returned = request.outputSize;
  return error;
}

int SimulatedDevice::openHandles() const { return handles.load(); }

void SimulatedDevice::addControl(DWORD code, DWORD minInput, DWORD minOutput, DeviceHandler handler) {
  controls[code] = Control{minInput, minOutput, std::move(handler)};
}

DeviceFile::DeviceFile(std::shared_ptr<SimulatedDevice> d)
    : KernelObject(kvkernel::ObjectKind::Device), device(std::move(d)) {
  ++device->handles;
}

DeviceFile::~DeviceFile() {
  // The decremented value is read once, so two handles closing together report different counts, 1
  // and 0, and just one sees 0.
  const int left = --device->handles;
  device->handleClosed(left);
}

void installDevice(std::u16string_view name, std::shared_ptr<SimulatedDevice> device) {
  kvfiles::registerDevice(name,
                          [device = std::move(device)](std::u16string_view, DWORD, DWORD, DWORD, DWORD) -> HANDLE {
                            const HANDLE h = kvkernel::openHandle(std::make_shared<DeviceFile>(device));
                            // openHandle's 0 is turned into INVALID_HANDLE_VALUE, the failure
                            // value CreateFile callers test for.
                            return h != 0 ? h : INVALID_HANDLE_VALUE;
                          });
}

void removeDevice(std::u16string_view name) { kvfiles::unregisterDevice(name); }

}  // namespace kvboards
