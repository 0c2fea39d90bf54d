// KorvaneBase.h - the four-channel family's base device: stream buffer memory the boards write into.
//
// The four-channel boards exchange frames through stream buffers whose chunk memory their driver
// allocates and maps into the process. KorvaneBase opens the driver's base device
// "\\.\KVBASE00000000" and gets, maps, unmaps and frees such blocks. The first four-channel
// channel of the process creates it and publishes it as the base-device memory provider, which
// the stream buffers' allocator asks for (size + 3) / 4 words per block.
//
// A block descriptor that getMem fills: word 0 = 0, word 1 = the mapped address, word 2 = w3,
// word 4 = w0, word 5 = w1 of the driver's get reply (word 3 is not written).
//
// Thread safety: no lock; blocks are got and freed from whichever thread makes or destroys a
// stream buffer, and the driver serialises the requests.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/boards/KorvaneDeviceFile.h"
#include "kvapi/kvstream/core/StreamMemoryProviders.h"

class KorvaneBase : public StreamMemoryProvider {
 public:
  // Opens the base device; throws JSysError (the system's code, "CreateFile").
  KorvaneBase();
  // Retires before the device closes.
  ~KorvaneBase() override { retire(); }

  // Closes the device handle.
  void close() { device.close(); }

  // A block of `words` 32-bit words, mapped into the process. Throws JSysError
  // "DeviceIOControl(KV_DRV_IOCTL_GETMEM)" or "DeviceIOControl(KV_DRV_IOCTL_MAPMEM)".
  js_block getMem(uint32_t words) override;
  // Unmaps (result not examined) and frees the block. Failures are not reported: every caller
  // ignores them.
  void freeMem(const js_block& block) override;

 private:
  KorvaneDeviceFile device;
};
