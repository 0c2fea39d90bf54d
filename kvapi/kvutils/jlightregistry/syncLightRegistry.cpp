// syncLightRegistry.cpp - loading the light registry from "software.reg" and saving it back.
#include "kvapi/kvutils/jlightregistry/syncLightRegistry.h"

#include <memory>
#include <string>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jfile/SafeReplace.h"
#include "kvapi/kvutils/jlightregistry/JLightRegistryKey.h"
#include "kvapi/kvutils/jlightregistry/RegistryTextReader.h"
#include "kvapi/kvutils/jlightregistry/RegistryTextWriter.h"
#include "platform/files/specialdirs.h"

namespace {

// Decides by one flag whether a call loads the tree from the file or saves it there. The flag is
// read and changed under the load lock, and a load must have succeeded before a call can save, so
// a partly imported tree does not overwrite the file.
bool loaded = false;  // guarded by loadLock()

JMutex& loadLock() {
  static JMutex lock;
  return lock;
}

std::string registryFilePath() {
  char directory[261] = "";
  const UINT length = GetWindowsDirectoryA(directory, sizeof directory);
  // A result of 0 means failure, and one not below the buffer size means the path did not fit.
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
      // The import adds and replaces but does not remove, so old keys absent from the file would
      // otherwise survive a reload.
      JLightRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
      importRegistryText<JLightRegistryKey>(openAndPurgeTemps(path.c_str()), nullptr);
      loaded = true;
    } catch (JError* error) {
      logCaughtError(*error, __FILE__, __LINE__);
      throw;
    }
    return;
  }
  // If the export raises an error, this pointer disposes of the copy and commitFile is not
  // reached.
  std::unique_ptr<JFileSocket> copy(openTempForWrite(path.c_str()));
  exportRegistryText<JLightRegistryKey>(copy.get(), "HKEY_LOCAL_MACHINE\\SOFTWARE");
  commitFile(copy.release(), path.c_str());
}
