/*
 * Turns the packaged JSON into entries, orders dotted versions and decides whether to offer
 * introductions at launch. One malformed entry makes decode reject the whole document, which
 * entriesInFile turns into an empty list. The launch decision first settles which version counts
 * as seen, then lets newEntries pick what lies above it and up to the current version. A version
 * that does not parse has no order, so such an entry is left out instead of raising an error.
 */
#include "NorvantaIME/Setup/WhatsNew.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/Bundle.h"

namespace norvanta {
namespace whatsnew {
namespace {

using nlohmann::json;

// An empty string is accepted; only a missing key or another type fails.
bool requiredString(const json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Absent and null are both "none"; any other non-string spoils the document.
bool optionalString(const json& object, const char* key, std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<std::vector<WhatsNewEntry>> decode(std::string_view text) {
  // With exceptions turned off, a syntax error comes back as a discarded value.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const auto list = document.find("entries");
  if (list == document.end() || !list->is_array()) return std::nullopt;
  std::vector<WhatsNewEntry> entries;
  for (const auto& item : *list) {
    if (!item.is_object()) return std::nullopt;
    WhatsNewEntry e;
    if (!requiredString(item, "id", e.id) || !requiredString(item, "version", e.version) ||
        !requiredString(item, "title", e.title) || !requiredString(item, "summary", e.summary)) {
      return std::nullopt;
    }
    const auto steps = item.find("steps");
    // An empty array passes here; whatsNewEntriesAreValid is the check that asks for at least one
    // step.
    if (steps == item.end() || !steps->is_array()) return std::nullopt;
    for (const auto& step : *steps) {
      if (!step.is_string()) return std::nullopt;
      e.steps.push_back(step.get<std::string>());
    }
    if (!optionalString(item, "try", e.example) || !optionalString(item, "keys", e.keys) ||
        !optionalString(item, "symbol", e.symbol)) {
      return std::nullopt;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<WhatsNewEntry> entriesInFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  return decode(text).value_or(std::vector<WhatsNewEntry>{});
}

std::vector<WhatsNewEntry> packagedEntries() {
  return entriesInFile(platform::mainBundle().resourcesPath() + "/WhatsNew.json");
}

std::optional<std::vector<int64_t>> parseVersion(std::string_view version) {
  std::vector<int64_t> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = version.find('.', start);
    // After a trailing dot, start equals the length and the piece is empty: "1.2." is rejected at
    // its third piece. An empty string fails the same way at its first.
    std::string_view piece = version.substr(start, dot == std::string_view::npos ? version.npos : dot - start);
    if (piece.empty()) return std::nullopt;
    // An optional sign, then ASCII digits only; the range is that of a signed 64-bit integer.
    const bool signed_ = piece.front() == '+' || piece.front() == '-';
    if (signed_ && piece.size() == 1) return std::nullopt;
    if (!std::all_of(piece.begin() + (signed_ ? 1 : 0), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    // from_chars reads a minus sign but not a plus sign, so the plus is cut off first.
    const std::string_view number = piece.front() == '+' ? piece.substr(1) : piece;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Digits beyond the 64-bit range arrive here as an error, not as a wrapped value.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  const auto x = parseVersion(a);
  const auto y = parseVersion(b);
  if (!x || !y) return std::nullopt;
  const size_t n = std::max(x->size(), y->size());
  for (size_t i = 0; i < n; ++i) {
    // Pieces compare as numbers: "0.1.10" against "0.1.9" differs at 10 and 9 and gives 1, where
    // comparing text would give the opposite.
    const int64_t p = i < x->size() ? (*x)[i] : 0;
    const int64_t q = i < y->size() ? (*y)[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

std::vector<WhatsNewEntry> newEntries(const std::vector<WhatsNewEntry>& entries,
                                      const std::optional<std::string>& lastSeen, std::string_view current) {
  // Pointers into the caller's list, which stays unchanged during the call; entries are copied
  // once the order is settled.
  std::vector<const WhatsNewEntry*> kept;
  for (const auto& e : entries) {
    const auto toCurrent = compareVersions(e.version, current);
    // An unreadable current version gives no result for any entry, so nothing is selected.
    if (!toCurrent || *toCurrent > 0) continue;
    if (lastSeen) {
      const auto toSeen = compareVersions(e.version, *lastSeen);
      if (!toSeen || *toSeen <= 0) continue;
    }
    kept.push_back(&e);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const WhatsNewEntry* a, const WhatsNewEntry* b) {
    return compareVersions(a->version, b->version).value_or(0) > 0;
  });
  std::vector<WhatsNewEntry> out;
  for (const auto* e : kept) out.push_back(*e);
  return out;
}

std::string appVersion() { return platform::mainBundle().stringValue("CFBundleShortVersionString").value_or("0"); }

}  // namespace whatsnew

WhatsNewDecision decideWhatsNew(const std::optional<std::string>& lastSeen, bool onboardingSeen,
                                std::string_view current, const std::optional<std::vector<WhatsNewEntry>>& entries,
                                bool neverAsk, bool later, const std::vector<WhatsNewEntry>& defaultEntries) {
  // An empty list that was passed in still counts as given; the defaults step in only when there
  // is none.
  const auto& list = entries ? *entries : defaultEntries;
  std::string seen;
  if (lastSeen) {
    seen = *lastSeen;
  } else {
    // Without a finished onboarding there is no earlier version to compare with, so the current
    // one is marked seen and nothing is offered.
    if (!onboardingSeen) return {WhatsNewDecision::Kind::markSeen, {}};
    seen = "0.1.4";  // the version before what's-new existed
  }
  // Anything but 1 ends here: the same version, an older one, or either side failing to parse.
  if (whatsnew::compareVersions(current, seen) != 1) return {WhatsNewDecision::Kind::nothing, {}};
  auto fresh = whatsnew::newEntries(list, seen, current);
  // Tested before the postponement, so that having nothing to show, or opting out, still moves the
  // mark forward. Postponing returns nothing instead, which leaves the mark alone and the entries
  // new.
  if (fresh.empty() || neverAsk) return {WhatsNewDecision::Kind::markSeen, {}};
  if (later) return {WhatsNewDecision::Kind::nothing, {}};
  return {WhatsNewDecision::Kind::show, std::move(fresh)};
}

bool whatsNewEntriesAreValid(const std::vector<WhatsNewEntry>& entries) {
  return std::all_of(entries.begin(), entries.end(), [](const WhatsNewEntry& e) {
    return !e.title.empty() && !e.steps.empty() &&
           (e.version == "next" || whatsnew::compareVersions(e.version, "0").has_value());
  });
}

}  // namespace norvanta
