// KorvaneBase.cpp - the base device's memory requests.
#include "kvapi/kvstream/boards/KorvaneBase.h"

#include "kvapi/kvutils/base/JError.h"
#include "platform/boards/KorvaneBaseIoctl.h"

using namespace korvane_base_ioctl;

// Gets stream memory from the base driver in two steps, allocation and then mapping, and gives it
// back in the reverse order. getMem stores the driver's block words in the js_block so that
// freeMem can rebuild both release requests from it alone.
KorvaneBase::KorvaneBase() { device.open(kDeviceName); }

js_block KorvaneBase::getMem(uint32_t words) {
  const GetMemRequest request{words};
  BlockWords got{};
  device.call(KV_DRV_IOCTL_GETMEM, "DeviceIOControl(KV_DRV_IOCTL_GETMEM)", &request, sizeof request, &got, sizeof got);
  MappedBlock mapped{};
  device.call(KV_DRV_IOCTL_MAPMEM, "DeviceIOControl(KV_DRV_IOCTL_MAPMEM)", &got, sizeof got, &mapped, sizeof mapped);
  js_block block{};
  block.word[1] = mapped.address;
  // These word positions are a contract with freeMem, which reads w3 from word 2, w0 from word 4
  // and w1 from word 5.
  block.word[2] = got.w3;
  block.word[4] = got.w0;
  block.word[5] = got.w1;
  return block;
}

void KorvaneBase::freeMem(const js_block& block) {
  const auto w0 = static_cast<uint32_t>(block.word[4]);
  const auto w1 = static_cast<uint32_t>(block.word[5]);
  const auto w3 = static_cast<uint32_t>(block.word[2]);
  // The js_block does not carry the third driver word, so it is sent as 0 in both requests.
  const MappedBlock unmap{{w0, w1, 0, w3}, static_cast<uint32_t>(block.word[1])};
  device.request(KV_DRV_IOCTL_UNMAPMEM, &unmap, sizeof unmap, nullptr, 0);
  // Unmapping precedes freeing, and since its result is ignored the free request is sent even when
  // unmapping fails.
  const BlockWords release{w0, w1, 0, w3};
  device.request(KV_DRV_IOCTL_FREEMEM, &release, sizeof release, nullptr, 0);
}
