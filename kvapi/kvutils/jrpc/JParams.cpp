// JParams.cpp - the ordered value set of an RPC call and its typed getters.
#include "kvapi/kvutils/jrpc/JParams.h"

#include <utility>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/ParamListWriter.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"

namespace {

// Holds named values in a sorted map and moves them between C++ types and the parameter text. The
// setters build a JVariant and hand it to add, as parse does with each element of the chain it has
// read, so one place settles ownership and replacement. The getters go through find, which treats
// a name without a value as missing. This test makes serialisedLength and serialise agree on which
// entries reach the text.
bool written(const std::unique_ptr<JVariant>& value) { return value && value->getType() != JVariant::kNone; }

}  // namespace

JParams::JParams() = default;

JParams::JParams(JParams&& source) noexcept { *this = std::move(source); }

JParams& JParams::operator=(JParams&& source) noexcept {
  // Without this test a self-move would clear the very values it is about to take.
  if (this == &source) return *this;
  clear();
  for (auto& [name, value] : source.entries) entries.emplace(name, std::move(value));
  return *this;
}

JParams::~JParams() = default;

void JParams::clear() { entries.clear(); }

void JParams::add(JVariant* variant) {
  // Owned from the first step, so the variant is freed if building the key or the map entry
  // throws.
  std::unique_ptr<JVariant> owned(variant);
  // The variant may come out of a chain; a kept link would point at a neighbour that the map can
  // delete independently.
  owned->next = nullptr;
  const char* name = owned->getName();
  entries.insert_or_assign(std::string(name ? name : ""), std::move(owned));
}

void JParams::addAll(const JParams& other) {
  for (const auto& [name, value] : other.entries)
    if (value) entries.insert_or_assign(name, std::make_unique<JVariant>(*value));
}

void JParams::setDouble(std::string_view name, double value) { add(new JVariant(JVariant::fromDouble(name, value))); }

void JParams::setInt64(std::string_view name, int64_t value) { add(new JVariant(JVariant::fromInt64(name, value))); }

void JParams::setBool(std::string_view name, bool value) { add(new JVariant(JVariant::fromBool(name, value))); }

void JParams::setString(std::string_view name, std::string_view text) {
  add(new JVariant(JVariant::fromString(name, std::string(text))));
}

void JParams::setBinary(std::string_view name, const uint8_t* bytes, uint32_t length) {
  add(new JVariant(JVariant::fromBinary(name, bytes, length)));
}

const JVariant* JParams::find(std::string_view name, bool required) const {
  const auto it = entries.find(name);
  if (it != entries.end() && it->second) return it->second.get();
  if (required) throw new JRPCMissingParameterError(name, __FILE__, __LINE__);
  return nullptr;
}

bool JParams::getDouble(std::string_view name, double& out, bool required) const {
  const JVariant* v = find(name, required);
  if (v) out = v->toDouble();
  return v != nullptr;
}

bool JParams::getInt32(std::string_view name, int32_t& out, bool required) const {
  const JVariant* v = find(name, required);
  if (v) out = v->toInt32();
  return v != nullptr;
}

bool JParams::getInt64(std::string_view name, int64_t& out, bool required) const {
  const JVariant* v = find(name, required);
  if (v) out = v->toInt64();
  return v != nullptr;
}

bool JParams::getString(std::string_view name, char*& out, bool required) const {
  const JVariant* v = find(name, required);
  if (v) out = v->toText();
  return v != nullptr;
}

bool JParams::getStdString(std::string_view name, std::string& out, bool required) const {
  const JVariant* v = find(name, required);
  if (!v) return false;
  // Converted into a local first, because toStdString writes into its argument and a failed
  // conversion must leave `out` as it was.
  std::string converted;
  v->toStdString(converted);
  out = std::move(converted);
  return true;
}

bool JParams::getBool(std::string_view name, bool& out, bool required) const {
  const JVariant* v = find(name, required);
  if (v) out = v->toBool();
  return v != nullptr;
}

bool JParams::getBinary(std::string_view name, uint8_t*& out, uint32_t* length, bool required) const {
  const JVariant* v = find(name, required);
  if (!v) return false;
  uint32_t count = 0;
  out = v->toBinary(&count);
  if (length) *length = count;
  return true;
}

std::vector<std::string> JParams::getNames() const {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) names.push_back(entry.first);
  return names;
}

std::map<std::string, uint32_t> JParams::getTypes() const {
  std::map<std::string, uint32_t> types;
  for (const auto& [name, value] : entries) types.emplace(name, value ? value->getType() : JVariant::kNone);
  return types;
}

size_t JParams::parse(const char* text) {
  const char* start = skipRPCBlanks(text);
  const size_t blanks = static_cast<size_t>(start - text);
  // An empty list still reports its blanks: two blanks before ")" return 2, and the ")" is left to
  // the caller.
  if (*start == '\0' || *start == ')') return blanks;
  auto first = std::make_unique<JVariant>();
  size_t consumed = 0;
  try {
    consumed = JVariant::parseList(*first, start);
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
  // Values are added only after the whole list has parsed, so a syntax error changes nothing. The
  // next link is read before add, which cuts it. For a chain a, b, a the second a replaces the
  // first.
  for (JVariant* v = first.release(); v;) {
    JVariant* next = v->getNext();
    add(v);
    v = next;
  }
  return blanks + consumed;
}

// Counts two extra characters per value although serialise puts them only between values: lengths
// 5, 6 and 4 give 21, while at most 19 are written.
size_t JParams::serialisedLength() const {
  size_t length = 0;
  for (const auto& entry : entries)
    if (written(entry.second)) length += paramLength(*entry.second) + 2;
  return length;
}

size_t JParams::serialise(char* buffer, char separator) const {
  char* out = buffer;
  bool first = true;
  for (const auto& entry : entries) {
    if (!written(entry.second)) continue;
    // Written before each value but the first one output, so a skipped entry leaves no stray
    // separator.
    if (!first) *out++ = separator, *out++ = ' ';
    first = false;
    out += writeParam(*entry.second, out);
  }
  return static_cast<size_t>(out - buffer);
}

void JParams::toString(std::string& out, char separator) const {
  // Sized to the upper bound for writing, then cut to the count serialise returns.
  out.resize(serialisedLength());
  out.resize(serialise(out.data(), separator));
}
