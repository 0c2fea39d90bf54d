// ZoneFileSearch.h - finds the installed zone file "zoneinfo.pak" and sets named zones from it
// (TimeZone.h).
//
// The first zone set tries, in order, the folder of the value "InstallPath" of
// SOFTWARE\Korvane\SDK (HKEY_LOCAL_MACHINE), the current directory and its parent, then, for a
// search given the folder of the library it runs in, that folder (a build tree keeps the zone
// file beside the library) and the installation's data folder relative to it
// (KV_DATA_FROM_LIBRARIES, set by the build, e.g. "../../share/korvane"). A folder
// whose zone file cannot be opened is skipped with its error logged ("Exception CATCH"; a
// registry key or value that cannot be read also logs "Could no retrieve the SDK installation
// path: %s" at the warning level). The first zone file that opens and loads fixes the path for
// every later zone. The name is current from the first attempt on (TimeZone.h), so that with no
// zone file anywhere the zone reads as the name set while the rules in force stay.
//
// Thread safety: one thread at a time (the owning control's); the zones themselves are set
// under the zone lock of TimeZone.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

class JTraceableObject;

class ZoneFileSearch {
 public:
  // `libraryFolder`: the folder of the library that searches (either separator, a trailing one
  // or not); empty for none.
  explicit ZoneFileSearch(std::string libraryFolder = {});

  // Sets zone `name` from the zone file found. Raises the JError of the known zone file when it
  // no longer loads.
  void setZone(const std::string& name, const JTraceableObject* traceId);

  // The zone file in use; empty until one has loaded.
  const std::string& zoneFilePath() const { return path; }

 private:
  // The candidate folders, each with a trailing separator.
  std::vector<std::string> candidateFolders() const;
  static std::optional<std::string> installFolder();

  std::string libraryFolder;
  std::string path;
};
