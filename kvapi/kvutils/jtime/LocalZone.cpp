/*
 * Keeps one set of local-time rules for the process and routes each conversion to whichever kind
 * is in force. LocalZone::set builds a complete ZoneRules first and then publishes it through
 * install, which swaps a shared pointer under a mutex. The conversions take their own reference
 * through currentRules and compute without the lock. A null pointer sends them to
 * PosixTzRule::current, so nothing has to be set beforehand.
 */
#include "kvapi/kvutils/jtime/LocalZone.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kvapi/kvutils/jtime/PosixTzRule.h"
#include "kvapi/kvutils/jtime/TzifZone.h"

namespace {

// The rules that set chose: a TZif zone, else a POSIX rule (UTC named "GMT" included).
struct ZoneRules {
  std::optional<TzifZone> tzif;
  PosixTzRule rule;
  // When this is set, rule keeps its default offset of 0, so the flag changes just the reported
  // name, from "UTC" to "GMT".
  bool utcFallback = false;
};

struct ProcessZone {
  std::mutex mutex;
  std::shared_ptr<const ZoneRules> rules;  // null: the rule of TZ
};

ProcessZone& processZone() {
  static ProcessZone zone;
  return zone;
}

std::shared_ptr<const ZoneRules> currentRules() {
  ProcessZone& zone = processZone();
  std::lock_guard guard(zone.mutex);
  // The copy is made under the lock; its reference count keeps the rules alive for the caller even
  // if install replaces them at once.
  return zone.rules;
}

void install(std::shared_ptr<const ZoneRules> rules) {
  ProcessZone& zone = processZone();
  std::lock_guard guard(zone.mutex);
  zone.rules = std::move(rules);
}

LocalZone::Local fromRule(const PosixTzRule& rule, int64_t utcSeconds) {
  const PosixTzRule::Local local = rule.toLocal(utcSeconds);
  return {local.seconds, local.daylight, 0, rule.abbreviation(local.daylight)};
}

}  // namespace

void LocalZone::set(std::string_view name, const uint8_t* image, size_t length) {
  auto rules = std::make_shared<ZoneRules>();
  rules->tzif = TzifZone::parse(image, length);
  // The name is parsed as a rule just when the image did not read, so a readable image wins over
  // the name.
  if (!rules->tzif) {
    std::optional<PosixTzRule> rule = name.empty() ? std::nullopt : PosixTzRule::parse(name);
    if (rule)
      rules->rule = *rule;
    else
      rules->utcFallback = true;
  }
  install(std::move(rules));
}

void LocalZone::resetForTests() { install(nullptr); }

LocalZone::Local LocalZone::toLocal(int64_t utcSeconds) {
  const std::shared_ptr<const ZoneRules> rules = currentRules();
  if (!rules) return fromRule(PosixTzRule::current(), utcSeconds);
  if (rules->tzif) {
    TzifZone::Local local = rules->tzif->toLocal(utcSeconds);
    return {local.seconds, local.daylight, local.leapSecond, std::move(local.abbreviation)};
  }
  if (rules->utcFallback) return {utcSeconds, false, 0, "GMT"};
  return fromRule(rules->rule, utcSeconds);
}

int64_t LocalZone::toUtc(int64_t localSeconds) {
  const std::shared_ptr<const ZoneRules> rules = currentRules();
  if (!rules) return PosixTzRule::current().toUtc(localSeconds);
  if (rules->tzif) return rules->tzif->toUtc(localSeconds);
  // Covers the UTC fallback without a test of its own: the default rule has offset 0 and no
  // daylight time, so the seconds come back unchanged.
  return rules->rule.toUtc(localSeconds);
}
