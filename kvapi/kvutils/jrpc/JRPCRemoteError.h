// JRPCRemoteError.h - the application errors a server lists in an answer, and their reader.
//
// A handler reports errors by adding, for n = 0, 1, 2, ... without gaps, the values
// _err_<n>_id (integer), _err_<n>_name and _err_<n>_msg (texts) to its answer. JRPCRemoteError
// reads that list from a JParams and appends to it.
//
// Thread safety: none; the JParams and the JRPCRemoteError are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"

class JParams;

// One listed error. Constructed without a throw site (no file, line 0); logs nothing.
class JRPCRemoteErrorDescription : public JError {
 public:
  JRPCRemoteErrorDescription(int32_t id, std::string name, std::string message);
  // toString, cut to size - 1 characters.
  void describe(char* buffer, int size) const override;
  virtual int32_t getId() const;
  virtual std::string getName() const;
  virtual std::string getMessage() const;
  // "id(<id>), name(<name>), message(<message>)" and a line feed.
  virtual std::string toString() const;

 private:
  int32_t id;
  std::string name;
  std::string message;
};

class JRPCRemoteError {
 public:
  // Reads the list of `params`, from n = 0 up to the first n whose id is missing or not an
  // integer, or whose name or message is missing (each end is logged). The descriptions read
  // before that stay. A null `params` is logged at level 11 and gives an empty list.
  // REQUIRES: `params` outlives this object.
  explicit JRPCRemoteError(JParams* params);
  virtual ~JRPCRemoteError();
  JRPCRemoteError(const JRPCRemoteError&) = delete;
  JRPCRemoteError& operator=(const JRPCRemoteError&) = delete;

  // Appends a description and writes it into the JParams under the first n whose _err_<n>_id
  // cannot be read as an integer (into the list only when there is no JParams).
  void addError(int32_t id, const char* name, const char* message);
  // Null when `index` is not below count().
  const JRPCRemoteErrorDescription* getDescription(size_t index) const;
  size_t count() const { return descriptions.size(); }

 private:
  void buildErrorList();
  // Reads _err_<n>_id as a required integer; false (the error logged) when that fails.
  bool readId(int n, int32_t& id) const;

  JParams* params;
  std::vector<std::unique_ptr<JRPCRemoteErrorDescription>> descriptions;
};
