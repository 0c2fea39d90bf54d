// device_file_internal.h - the kernel object behind a handle of a simulated board device.
//
// Each CreateFile of a device name makes one DeviceFile; the handle table and every request in
// flight share it, so the device's handleClosed() runs once the handle is closed and the last
// request on it has returned.
//
// Thread safety: the device pointer is constant; the device serialises its own state.
#pragma once

#include <memory>

#include "platform/boards/simulated_device_internal.h"
#include "platform/kernel/handles_internal.h"

namespace kvboards {

class DeviceFile : public kvkernel::KernelObject {
 public:
  explicit DeviceFile(std::shared_ptr<SimulatedDevice> device);
  ~DeviceFile() override;

  const std::shared_ptr<SimulatedDevice> device;
};

}  // namespace kvboards
