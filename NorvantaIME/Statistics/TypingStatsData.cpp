/*
 * Converts the typing statistics to JSON text and back. Decoding is all or nothing: the small
 * readers throw on a value of the wrong type, and decode turns that, like a parser failure, into
 * an empty result with a message. Members that are absent or null are no failure and leave the
 * field's default. Encoding likewise refuses the whole document if a floating-point value is not
 * finite.
 */
#include "NorvantaIME/Statistics/TypingStatsData.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace norvanta {

namespace {

using nlohmann::json;

// Does not leave this file: decode catches it as a std::exception, and its text becomes the
// caller's error message.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Absent and null read as "not given"; any other type than the expected one fails the document.
const json* member(const json& object, const char* name) {
  // The returned pointer refers into the parsed document and is valid only while that document
  // lives.
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

int64_t readInteger(const json& value, std::string_view what) {
  // The library reports unsigned values as integers too, and parses 5 as unsigned but -5 as
  // signed. Negative numbers therefore take this branch, and the next one range-checks the rest
  // before narrowing to int64_t.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t(INT64_MAX)) return value.get<int64_t>();
  // "12.0" is still a whole number; "12.5" is not a count.
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bound sits just under 2^63 (about 9.223e18), so the cast cannot overflow. An integer
    // literal too big for 64 bits, such as 20000000000000000000, is parsed as a float and is
    // rejected here.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
  }
  throw DecodeError(std::string(what) + ": not an integer");
}

double readNumber(const json& value, std::string_view what) {
  if (!value.is_number()) throw DecodeError(std::string(what) + ": not a number");
  return value.get<double>();
}

const json& readObject(const json& value, std::string_view what) {
  if (!value.is_object()) throw DecodeError(std::string(what) + ": not an object");
  return value;
}

TypingDayStats decodeDay(const json& object, const std::string& key) {
  // Needed because find on a non-object just reports "not found": a day stored as 5 would
  // otherwise pass as a day with default counts.
  readObject(object, key);
  TypingDayStats day;
  const std::pair<const char*, int64_t*> counts[] = {
      {"characters", &day.characters}, {"japanese", &day.japanese},     {"english", &day.english},
      {"keystrokes", &day.keystrokes}, {"backspaces", &day.backspaces}, {"commits", &day.commits},
      {"conversions", &day.conversions}, {"switchesSaved", &day.switchesSaved}};
  for (const auto& [name, field] : counts) {
    if (const json* v = member(object, name)) *field = readInteger(*v, name);
  }
  if (const json* v = member(object, "activeSeconds")) day.activeSeconds = readNumber(*v, "activeSeconds");
  if (const json* v = member(object, "hours")) {
    if (!v->is_array()) throw DecodeError("hours: not an array");
    std::array<int64_t, 24> hours{};
    // Elements past the 24th are still read, only not stored. 25 valid numbers leave the hours at
    // their default, while a string in 25th place fails the whole document.
    for (size_t i = 0; i < v->size(); ++i) {
      const int64_t n = readInteger((*v)[i], "hours");
      if (i < hours.size()) hours[i] = n;
    }
    // A list of another length says nothing reliable about which hour is which.
    if (v->size() == hours.size()) day.hours = hours;
  }
  if (const json* v = member(object, "apps")) {
    for (const auto& [app, count] : readObject(*v, "apps").items()) day.apps[app] = readInteger(count, "apps");
  }
  return day;
}

// JSON has no NaN or infinity, and the library would write them as null, which decoding takes for
// "not given". Testing first makes the loss an error instead of a silent default.
bool finite(double d) { return std::isfinite(d); }

}  // namespace

std::optional<TypingScript> typingScriptFromRaw(uint8_t raw) {
  // Checked before the cast, which would accept any byte: 3 converts, 4 gives nothing.
  if (raw > 3) return std::nullopt;
  return static_cast<TypingScript>(raw);
}

std::optional<std::string> TypingStatsData::encoded(std::string* error) const {
  // nlohmann's objects are ordered maps: keys come out sorted byte-wise.
  json root = json::object();
  if (!finite(bestSpeed)) {
    if (error) *error = "bestSpeed is not a finite number";
    return std::nullopt;
  }
  root["bestSpeed"] = bestSpeed;
  if (bestSpeedDay) root["bestSpeedDay"] = *bestSpeedDay;
  json daysObject = json::object();
  for (const auto& [key, day] : days) {
    if (!finite(day.activeSeconds)) {
      if (error) *error = "activeSeconds of " + key + " is not a finite number";
      return std::nullopt;
    }
    json d = json::object();
    d["activeSeconds"] = day.activeSeconds;
    // Created before the loop so that a day without apps still gets an empty object.
    d["apps"] = json::object();
    for (const auto& [app, count] : day.apps) d["apps"][app] = count;
    d["backspaces"] = day.backspaces;
    d["characters"] = day.characters;
    d["commits"] = day.commits;
    d["conversions"] = day.conversions;
    d["english"] = day.english;
    d["hours"] = day.hours;
    d["japanese"] = day.japanese;
    d["keystrokes"] = day.keystrokes;
    d["switchesSaved"] = day.switchesSaved;
    daysObject[key] = std::move(d);
  }
  root["days"] = std::move(daysObject);
  // The number is fixed here; decode stores whatever version it finds but chooses nothing by it.
  root["version"] = 1;
  // Keys that are not valid UTF-8 (a strange bundle identifier) are written with U+FFFD.
  return root.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<TypingStatsData> TypingStatsData::decode(std::string_view text, std::string* error) {
  try {
    const json root = json::parse(text);
    // Without this check a top-level list would decode as an empty history, since none of its
    // members would be found.
    readObject(root, "document");
    TypingStatsData data;
    if (const json* v = member(root, "version")) data.version = readInteger(*v, "version");
    if (const json* v = member(root, "bestSpeed")) data.bestSpeed = readNumber(*v, "bestSpeed");
    if (const json* v = member(root, "bestSpeedDay")) {
      if (!v->is_string()) throw DecodeError("bestSpeedDay: not a string");
      data.bestSpeedDay = v->get<std::string>();
    }
    if (const json* v = member(root, "days")) {
      for (const auto& [key, day] : readObject(*v, "days").items()) data.days[key] = decodeDay(day, key);
    }
    return data;
  } catch (const std::exception& e) {
    // The partly filled data is discarded by the throw, so callers never see half a history. Empty
    // text ends up here as well, as a parse error.
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace norvanta
