// LocalHostName.cpp - the host name through the socket layer.
#include "kvapi/kvutils/base/LocalHostName.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

constexpr int kNameSize = 256;

}  // namespace

std::string& getLocalHostName(std::string& out) {
  char name[kNameSize];
  if (gethostname(name, sizeof name) == SOCKET_ERROR) throw KV_SOCKET_ERROR("GetComputerNameExW");
  // The assignment comes after the check, so a failed call leaves the caller's string as it was.
  out = name;
  return out;
}

char* getLocalHostNameCopy() {
  std::string name;
  getLocalHostName(name);
  // The block comes from malloc because the caller releases it with free; the extra byte holds the
  // terminating zero.
  auto* copy = static_cast<char*>(std::malloc(name.size() + 1));
  if (copy) std::memcpy(copy, name.c_str(), name.size() + 1);
  return copy;
}
