/*
 * Looks through an ordered list of folders for a zone file that loads and then keeps to that path.
 * setZone drives the search: candidateFolders gathers the folders, with installFolder supplying
 * the registry one, and setTimeZoneFromFile is tried on each until one returns without throwing.
 */
#include "controls/ArchiveServerCtrl/internal/ZoneFileSearch.h"

#include <utility>

#include "controls/ArchiveServerCtrl/internal/TimeZone.h"
#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/PathSplit.h"
#include "kvapi/kvutils/core/TextFormat.h"

namespace {

constexpr const char* kZoneFileName = "zoneinfo.pak";

}  // namespace

ZoneFileSearch::ZoneFileSearch(std::string libraryFolder) : libraryFolder(std::move(libraryFolder)) {
  // The parameter hides the member and has been moved from, so "this->" is needed to reach the
  // stored folder.
  ensureTrailingSeparator(this->libraryFolder, true);
}

std::optional<std::string> ZoneFileSearch::installFolder() {
  try {
    JSystemRegistryKey key;
    key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\SDK", KEY_READ, false);
    std::string folder = key.getString("InstallPath");
    ensureTrailingSeparator(folder, false);
    return folder;
  } catch (JError* error) {
    char text[1024] = "";
    describeError(error, text, sizeof text);
    logCatch(error, __FILE__, __LINE__);
    std::string line;
    formatString(line, "Could no retrieve the SDK installation path: %s\n", text);
    log(9, line.c_str(), __FILE__, __LINE__, nullptr, nullptr);
    return std::nullopt;
  }
}

std::vector<std::string> ZoneFileSearch::candidateFolders() const {
  std::vector<std::string> folders;
  if (std::optional<std::string> install = installFolder()) folders.push_back(*install);
  std::string current;
  try {
    getCurrentDirectory(current);
    ensureTrailingSeparator(current, false);
    folders.push_back(current);
    // Needs the separator added above: "C:\App\" becomes "C:\App\..\".
    folders.push_back(current + "..\\");
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  if (!libraryFolder.empty()) {
    folders.push_back(libraryFolder);
    std::string data = libraryFolder + KV_DATA_FROM_LIBRARIES;
    ensureTrailingSeparator(data, false);
    folders.push_back(data);
  }
  return folders;
}

void ZoneFileSearch::setZone(const std::string& name, const JTraceableObject* traceId) {
  if (!path.empty()) {
    // With the path fixed, an error goes to the caller instead of starting a new search.
    setTimeZoneFromFile(name, path, traceId);
    return;
  }
  for (const std::string& folder : candidateFolders()) {
    const std::string candidate = folder + kZoneFileName;
    try {
      // A zone name missing from the file raises nothing, so the first file that loads ends the
      // search even when it lacks the name.
      setTimeZoneFromFile(name, candidate, traceId);
      path = candidate;
      return;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
}
