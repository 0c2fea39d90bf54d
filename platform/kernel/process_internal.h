// process_internal.h - the kernel objects over file descriptors (pipe ends and the standard
// handles), for the platform areas that read and write them; and the native process calls that
// process.cpp uses.
//
// A file call on a pipe handle finds its object with objectOf<DescriptorObject>(h,
// ObjectKind::Pipe) and works on descriptor(). Every descriptor the layer opens is
// close-on-exec: a child gets only its standard handles.
//
// Thread safety: a DescriptorObject is immutable; the native calls may run on any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/base/types.h"
#include "platform/kernel/handles_internal.h"

namespace kvkernel {

class DescriptorObject final : public KernelObject {
 public:
  // An `owned` descriptor is closed with the object.
  DescriptorObject(int descriptor, bool owned) : KernelObject(ObjectKind::Pipe), fd(descriptor), owned(owned) {}
  ~DescriptorObject() override;

  int descriptor() const { return fd; }

 private:
  const int fd;
  const bool owned;
};

struct SpawnRequest {
  std::string program;
  std::vector<std::string> arguments;    // the first is the program as the command line names it
  std::vector<std::string> environment;  // "NAME=value" texts
  int standardDescriptors[3];            // become the child's 0, 1 and 2
};

// A pipe whose two descriptors are close-on-exec. Returns 0 or an errno value.
int createNativePipe(int& readEnd, int& writeEnd);
void closeDescriptor(int fd);
// Starts the child; returns 0 with `pid` set, or an errno value.
int spawnProcess(const SpawnRequest& request, int& pid);
// Blocks until child `pid` ends and reaps it; returns its exit code as GetExitCodeProcess gives it.
DWORD awaitExit(int pid);

}  // namespace kvkernel
