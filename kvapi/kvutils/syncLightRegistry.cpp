// syncLightRegistry.cpp - loading the light registry from "software.reg" and saving it back.
#include "kvapi/kvutils/syncLightRegistry.h"

#include <memory>
#include <string>

#include "kvapi/kvutils/CaughtErrorLog.h"
#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JFileSocket.h"
#include "kvapi/kvutils/JLightRegistryKey.h"
#include "kvapi/kvutils/JMutex.h"
#include "kvapi/kvutils/RegistryTextReader.h"
#include "kvapi/kvutils/RegistryTextWriter.h"
#include "kvapi/kvutils/SafeReplace.h"
#include "platform/files/specialdirs.h"

namespace {

// Mirrors the SOFTWARE key of the light registry in a text file in the Windows directory. The
// first call replaces the key with the file's contents; once a load has succeeded, further calls
// write the key back, unless reload asks for another load. The flag below picks the direction.
bool loaded = false;  // guarded by loadLock()

JMutex& loadLock() {
  static JMutex lock;
  return lock;
}

std::string registryFilePath() {
  char directory[261] = "";
  const UINT length = GetWindowsDirectoryA(directory, sizeof directory);
  // The call yields 0 on failure and the needed size when the buffer is too small; both fall back
  // to the fixed directory.
  const std::string base = length == 0 || length >= sizeof directory ? "C:\\WINNT" : std::string(directory, length);
  return base + "\\software.reg";
}

}  // namespace

void syncLightRegistry(bool reload) {
  JMutex& lock = loadLock();
  const std::string path = registryFilePath();
  JAutoLock held(lock);
  if (reload) loaded = false;
  if (!loaded) {
    try {
      JLightRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
      importRegistryText<JLightRegistryKey>(openAndPurgeTemps(path.c_str()), nullptr);
      // Set only after the import: a throw leaves it false, so the next call loads again rather
      // than writing a partial key over the file.
      loaded = true;
    } catch (JError* error) {
      logCaughtError(*error, __FILE__, __LINE__);
      throw;
    }
    return;
  }
  std::unique_ptr<JFileSocket> copy(openTempForWrite(path.c_str()));
  exportRegistryText<JLightRegistryKey>(copy.get(), "HKEY_LOCAL_MACHINE\\SOFTWARE");
  commitFile(copy.release(), path.c_str());
}
