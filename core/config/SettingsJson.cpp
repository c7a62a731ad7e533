/*
 * Turns a Settings record into an ordered JSON tree and back, and merges one settings tree into
 * another. Both directions run off one static table, Fields(), which pairs a key with a writer and
 * a reader; its order is the order in which ToTree appends members. Text is parsed leniently and
 * its depth checked before the tree is handed on, and FromTree then fills a fresh record from it.
 * The merge works on raw trees and does not pass through the record, so it copies values without
 * checking their types. Refused input surfaces as SettingsFormatError.
 */
#include "core/config/SettingsJson.h"

#include <fmt/format.h>

#include <functional>
#include <limits>

#include "core/config/ConfigText.h"
#include "core/support/FileIo.h"
#include "core/support/JsonWriter.h"
#include "core/support/LenientJson.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Json = nlohmann::ordered_json;

// Being noreturn lets the readers below end in a call to it without a return value. A bad
// "IdleFlushMs" gives the message "IdleFlushMs": needs a 32-bit integer, with the key in quotes.
[[noreturn]] void Fail(std::string_view key, std::string_view need) {
  throw SettingsFormatError(fmt::format("\"{}\": {}", key, need));
}

// An unset text becomes null and not "", so ReadText can tell the two apart when the file is read
// back.
Json Text(const OptionalText& text) { return text ? Json(ToUtf8(*text)) : Json(nullptr); }

bool ReadBool(const Json& v, std::string_view key) {
  if (!v.is_boolean()) Fail(key, "needs true or false");
  return v.get<bool>();
}

// nlohmann stores signed and unsigned integers as separate kinds, and is_number_integer is true
// for both. A positive number may arrive as either, since ToTree stores int32_t values as signed.
// Floating-point numbers match neither branch and are refused, even 1.0.
int32_t ReadInt(const Json& v, std::string_view key) {
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const int64_t n = v.get<int64_t>();
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(n);
  } else if (v.is_number_unsigned()) {
    // Compared as unsigned, because a conversion to int64_t could wrap: 18446744073709551615 would
    // turn into -1 and pass the range check. Here it exceeds 2147483647 and falls through to Fail.
    const uint64_t n = v.get<uint64_t>();
    if (n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(n);
  }
  Fail(key, "needs a 32-bit integer");
}

OptionalText ReadText(const Json& v, std::string_view key) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) Fail(key, "needs a string or null");
  return ToUtf16(v.get_ref<const std::string&>());
}

// Accepts a member's name or its number. The number is checked only for the 32-bit range, not
// against the members, so range rules for enums have to be applied after reading.
template <typename E>
E ReadEnum(const Json& v, std::string_view key) {
  if (v.is_string()) {
    if (auto e = ParseEnum<E>(v.get_ref<const std::string&>())) return *e;
    Fail(key, fmt::format("names no member: {}", v.get_ref<const std::string&>()));
  }
  if (v.is_number_integer()) return static_cast<E>(ReadInt(v, key));
  Fail(key, "needs a member name or a number");
}

// A value that names no member is written as its number.
template <typename E>
Json EnumJson(E value) {
  // kNames is taken to be indexed by the enum value, starting at 0. With four names, value 3 is
  // written as its name, while 4 and -1 are written as plain numbers, which ReadEnum accepts
  // again.
  const auto n = static_cast<int32_t>(value);
  if (n >= 0 && static_cast<size_t>(n) < std::size(EnumNames<E>::kNames)) return Json(EnumName(value));
  return Json(n);
}

// Visits members in the order they are stored; the key serves only the error message.
template <typename F>
void ForEachMember(const Json& object, std::string_view key, F&& f) {
  if (!object.is_object()) Fail(key, "needs an object");
  for (auto it = object.begin(); it != object.end(); ++it) f(it.key(), it.value());
}

// Null elements carry nothing and are dropped as the list is read.
template <typename F>
void ForEachElement(const Json& v, std::string_view key, F&& f) {
  // Null means an empty list. The table's readers clear their vector before calling this, so a
  // null in the file empties the list instead of keeping earlier entries.
  if (v.is_null()) return;
  if (!v.is_array()) Fail(key, "needs an array or null");
  for (const auto& item : v) {
    if (item.is_null()) continue;
    if (!item.is_object()) Fail(key, "needs objects as elements");
    f(item);
  }
}

// Names are matched with exact case. A missing member keeps the default of AppRule, and an unknown
// one is skipped, so it is not there when RulesJson writes the rule again.
AppRule ReadRule(const Json& o) {
  AppRule rule;
  ForEachMember(o, "AppRules", [&](const std::string& k, const Json& v) {
    if (k == "Process") rule.Process = ReadText(v, "AppRules.Process");
    else if (k == "Enabled") rule.Enabled = ReadBool(v, "AppRules.Enabled");
    else if (k == "Profile") rule.Profile = ReadEnum<AppProfile>(v, "AppRules.Profile");
    else if (k == "Kind") rule.Kind = ReadText(v, "AppRules.Kind");
  });
  return rule;
}

AppKind ReadKind(const Json& o) {
  AppKind kind;
  ForEachMember(o, "AppKinds", [&](const std::string& k, const Json& v) {
    if (k == "Name") kind.Name = ReadText(v, "AppKinds.Name");
    else if (k == "Base") kind.Base = ReadEnum<AppProfile>(v, "AppKinds.Base");
    else if (k == "DetectionLevel") {
      // Null is a valid value for this member and for LiveConversion, meaning that the kind leaves
      // it unset. For Base, Enabled-like booleans and other plain members null is an error.
      if (v.is_null()) kind.DetectionLevel.reset();
      else kind.DetectionLevel = ReadEnum<DetectionLevel>(v, "AppKinds.DetectionLevel");
    } else if (k == "LiveConversion") {
      if (v.is_null()) kind.LiveConversion.reset();
      else kind.LiveConversion = ReadBool(v, "AppKinds.LiveConversion");
    } else if (k == "StartInEnglish") kind.StartInEnglish = ReadBool(v, "AppKinds.StartInEnglish");
  });
  return kind;
}

// Values is kept as a raw tree and only its outer shape is checked. A wrong value inside it goes
// unnoticed here and throws later, when SwitchProfile runs the stored values through FromTree.
SettingsProfile ReadProfile(const Json& o) {
  SettingsProfile profile;
  ForEachMember(o, "Profiles", [&](const std::string& k, const Json& v) {
    if (k == "Name") profile.Name = ReadText(v, "Profiles.Name");
    else if (k == "Values") {
      if (v.is_null()) profile.Values.reset();
      else if (v.is_object()) profile.Values = v;
      else Fail("Profiles.Values", "needs an object or null");
    }
  });
  return profile;
}

// The key is a view that the reader lambdas also capture, so it has to outlive the table. The
// string literals used in Fields() do.
struct Field {
  std::string_view key;
  std::function<Json(const Settings&)> write;
  std::function<void(Settings&, const Json&)> read;  // empty: ignored when read
};

// Pointer to a data member, which lets one factory below serve any field of type T.
template <typename T>
using Member = T Settings::*;

// The factories capture the member pointer and key by value, as their parameters are gone once the
// Field is returned.
Field BoolField(std::string_view key, Member<bool> m) {
  return {key, [m](const Settings& s) { return Json(s.*m); },
          [m, key](Settings& s, const Json& v) { s.*m = ReadBool(v, key); }};
}
Field IntField(std::string_view key, Member<int32_t> m) {
  return {key, [m](const Settings& s) { return Json(s.*m); },
          [m, key](Settings& s, const Json& v) { s.*m = ReadInt(v, key); }};
}
Field TextField(std::string_view key, Member<OptionalText> m) {
  return {key, [m](const Settings& s) { return Text(s.*m); },
          [m, key](Settings& s, const Json& v) { s.*m = ReadText(v, key); }};
}
template <typename E>
Field EnumField(std::string_view key, Member<E> m) {
  return {key, [m](const Settings& s) { return EnumJson(s.*m); },
          [m, key](Settings& s, const Json& v) { s.*m = ReadEnum<E>(v, key); }};
}

Json RulesJson(const Settings& s) {
  Json a = Json::array();
  for (const auto& r : s.AppRules) {
    Json o = Json::object();
    o["Process"] = Text(r.Process);
    o["Enabled"] = r.Enabled;
    o["Profile"] = EnumJson(r.Profile);
    o["Kind"] = Text(r.Kind);
    a.push_back(std::move(o));
  }
  return a;
}

// Unset optionals are written as null and not left out, so each object has the same five members
// in the same order and ReadKind restores the unset state.
Json KindsJson(const Settings& s) {
  Json a = Json::array();
  for (const auto& k : s.AppKinds) {
    Json o = Json::object();
    o["Name"] = Text(k.Name);
    o["Base"] = EnumJson(k.Base);
    o["DetectionLevel"] = k.DetectionLevel ? EnumJson(*k.DetectionLevel) : Json(nullptr);
    o["LiveConversion"] = k.LiveConversion ? Json(*k.LiveConversion) : Json(nullptr);
    o["StartInEnglish"] = k.StartInEnglish;
    a.push_back(std::move(o));
  }
  return a;
}

// Stored values are copied out as they are, including keys the record does not know.
Json ProfilesJson(const Settings& s) {
  Json a = Json::array();
  for (const auto& p : s.Profiles) {
    Json o = Json::object();
    o["Name"] = Text(p.Name);
    o["Values"] = p.Values ? *p.Values : Json(nullptr);
    a.push_back(std::move(o));
  }
  return a;
}

// A setting is saved and loaded only if it has an entry here, and moving an entry changes the
// order of a newly written file. The table is built on the first call; C++ makes that
// initialisation thread-safe, and the table is const afterwards.
const std::vector<Field>& Fields() {
  using S = Settings;
  static const std::vector<Field> fields = {
      BoolField("Enabled", &S::Enabled),
      BoolField("JapaneseKeyboardOnly", &S::JapaneseKeyboardOnly),
      BoolField("AllowInjectedInput", &S::AllowInjectedInput),
      EnumField("Mode", &S::Mode),
      BoolField("HankakuTogglesKeyboard", &S::HankakuTogglesKeyboard),
      BoolField("ConvertKeysSwitchKeyboard", &S::ConvertKeysSwitchKeyboard),
      BoolField("AltKeysSwitchKeyboard", &S::AltKeysSwitchKeyboard),
      BoolField("AutoCorrectAfterCommit", &S::AutoCorrectAfterCommit),
      BoolField("DirectModeAutoDetect", &S::DirectModeAutoDetect),
      BoolField("SigilWordsDirect", &S::SigilWordsDirect),
      TextField("SnippetMark", &S::SnippetMark),
      BoolField("SpaceAroundEnglish", &S::SpaceAroundEnglish),
      EnumField("Punctuation", &S::Punctuation),
      BoolField("JapanesePunctuationAfterEnglish", &S::JapanesePunctuationAfterEnglish),
      BoolField("LiveConversion", &S::LiveConversion),
      EnumField("ConversionEngine", &S::ConversionEngine),
      BoolField("TranslationCandidates", &S::TranslationCandidates),
      BoolField("PredictiveCandidates", &S::PredictiveCandidates),
      BoolField("TabConversion", &S::TabConversion),
      BoolField("TabPhrases", &S::TabPhrases),
      BoolField("TabBuiltInPhrases", &S::TabBuiltInPhrases),
      BoolField("TabDateTimeAndCalculation", &S::TabDateTimeAndCalculation),
      BoolField("ContinueAfterConversion", &S::ContinueAfterConversion),
      BoolField("SeparateKeyRoles", &S::SeparateKeyRoles),
      BoolField("ShowCandidateMeanings", &S::ShowCandidateMeanings),
      BoolField("ShowTypedKeys", &S::ShowTypedKeys),
      BoolField("CorrectTypos", &S::CorrectTypos),
      BoolField("SlashAsMiddleDot", &S::SlashAsMiddleDot),
      BoolField("ShowModeIndicator", &S::ShowModeIndicator),
      BoolField("ShowModeIndicatorOnFocus", &S::ShowModeIndicatorOnFocus),
      TextField("ModeIndicatorJapaneseColor", &S::ModeIndicatorJapaneseColor),
      TextField("ModeIndicatorDirectColor", &S::ModeIndicatorDirectColor),
      TextField("ModeIndicatorTextColor", &S::ModeIndicatorTextColor),
      EnumField("CompositionPlacement", &S::CompositionPlacement),
      EnumField("CompositionSize", &S::CompositionSize),
      TextField("CompositionFont", &S::CompositionFont),
      EnumField("CompositionTheme", &S::CompositionTheme),
      EnumField("CompositionOpacity", &S::CompositionOpacity),
      BoolField("ShowNotifications", &S::ShowNotifications),
      BoolField("AutoUpdate", &S::AutoUpdate),
      EnumField("InputStyle", &S::InputStyle),
      EnumField("DetectionLevel", &S::DetectionLevel),
      BoolField("ScoredSegmentation", &S::ScoredSegmentation),
      IntField("JapaneseThreshold", &S::JapaneseThreshold),
      BoolField("TypoEnabled", &S::TypoEnabled),
      IntField("MaxPendingKeys", &S::MaxPendingKeys),
      IntField("IdleFlushMs", &S::IdleFlushMs),
      IntField("MaxHoldMs", &S::MaxHoldMs),
      IntField("SettingsVersion", &S::SettingsVersion),
      BoolField("WelcomeShown", &S::WelcomeShown),
      BoolField("TsfIntroduced", &S::TsfIntroduced),
      BoolField("TsfOffered", &S::TsfOffered),
      {"Profiles", ProfilesJson,
       [](S& s, const Json& v) {
         // Clearing first makes the file's list replace the one in the record; otherwise entries
         // already there would stay in front. If an element then throws, the half-filled record is
         // FromTree's local one and is discarded.
         s.Profiles.clear();
         ForEachElement(v, "Profiles", [&](const Json& o) { s.Profiles.push_back(ReadProfile(o)); });
       }},
      TextField("ActiveProfile", &S::ActiveProfile),
      {"ProfileNames",
       [](const S& s) {
         // Derived from the profile list on each write, hence no reader: the nullptr below leaves
         // the function empty and FromTree passes over the key.
         Json a = Json::array();
         for (const auto& n : s.ProfileNames()) a.push_back(ToUtf8(n));
         return a;
       },
       nullptr},
      IntField("SessionIdleMs", &S::SessionIdleMs),
      BoolField("ContinueEnglishAfterSpace", &S::ContinueEnglishAfterSpace),
      BoolField("LearningEnabled", &S::LearningEnabled),
      BoolField("AutoUserDictionary", &S::AutoUserDictionary),
      BoolField("AutoUserDictionaryNotify", &S::AutoUserDictionaryNotify),
      IntField("FeedbackWindowMs", &S::FeedbackWindowMs),
      BoolField("UseTsf", &S::UseTsf),
      IntField("ImeTimeoutMs", &S::ImeTimeoutMs),
      TextField("PasteApps", &S::PasteApps),
      TextField("NoPasteApps", &S::NoPasteApps),
      TextField("TextInputApps", &S::TextInputApps),
      BoolField("ExcludeFullscreen", &S::ExcludeFullscreen),
      BoolField("StopInGames", &S::StopInGames),
      {"AppRules", RulesJson,
       [](S& s, const Json& v) {
         s.AppRules.clear();
         ForEachElement(v, "AppRules", [&](const Json& o) { s.AppRules.push_back(ReadRule(o)); });
       }},
      {"AppKinds", KindsJson,
       [](S& s, const Json& v) {
         s.AppKinds.clear();
         ForEachElement(v, "AppKinds", [&](const Json& o) { s.AppKinds.push_back(ReadKind(o)); });
       }},
      {"AppProfiles",
       [](const S& s) {
         Json o = Json::object();
         // Pairs become members of one object. Should two pairs carry the same application name,
         // the later value replaces the earlier one, in the earlier one's place.
         for (const auto& [app, kind] : s.AppProfiles) o[ToUtf8(app)] = Text(kind);
         return o;
       },
       [](S& s, const Json& v) {
         s.AppProfiles.clear();
         if (v.is_null()) return;
         ForEachMember(v, "AppProfiles", [&](const std::string& app, const Json& kind) {
           // Appending keeps the file's order of applications. A null kind is allowed and gives an
           // unset text.
           s.AppProfiles.emplace_back(ToUtf16(app), ReadText(kind, "AppProfiles"));
         });
       }},
      BoolField("FileLog", &S::FileLog),
      BoolField("LogTypedText", &S::LogTypedText),
  };
  return fields;
}

// Iterative, so a hostile nesting depth cannot exhaust the stack.
void CheckDepth(const Json& root) {
  // Holds the nodes still to visit with their level; the root is level 1. The pointers stay valid
  // because the tree is not changed during the walk.
  std::vector<std::pair<const Json*, int>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    // Plain values are passed over before the depth test, so only arrays and objects count: 64
    // nested arrays around a number pass, 65 are refused.
    if (!node->is_structured()) continue;
    if (depth > SettingsJson::MaxDepth) throw SettingsFormatError("nesting deeper than 64 levels");
    for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
  }
}

// The converted strings are temporaries that live until the end of the return expression, so views
// into them are still valid during the comparison.
bool TrimmedEqualsIgnoreCase(std::string_view a, std::string_view b) {
  return EqualsIgnoreCase(TrimView(ToUtf16(a)), TrimView(ToUtf16(b)));
}

// Returns whatever JSON value the file holds, not just an object; MergeFiles decides what a
// non-object means. The path goes into the parse error to show which of the two files is at fault.
Json ParseMergeSide(const std::filesystem::path& path) {
  std::string error;
  auto bytes = ReadFileBytes(path, &error);
  if (!bytes) throw SettingsFormatError(error);
  auto tree = ParseOrderedJsonLenient(*bytes, &error);
  if (!tree) throw SettingsFormatError(path.string() + ": " + error);
  CheckDepth(*tree);
  return std::move(*tree);
}

}  // namespace

Json SettingsJson::ToTree(const Settings& settings) {
  Json tree = Json::object();
  for (const auto& f : Fields()) tree[std::string(f.key)] = f.write(settings);
  return tree;
}

// Starts from a default record and stops at the first wrong value, so a caller gets a complete
// record or an exception. Keys are matched with exact case, unlike in Find. Numbers are not
// brought into range here; the profile operations call Normalize afterwards.
Settings SettingsJson::FromTree(const Json& object) {
  if (!object.is_object()) throw SettingsFormatError("the settings are not a JSON object");
  Settings settings;
  for (const auto& f : Fields()) {
    if (!f.read) continue;
    auto it = object.find(std::string(f.key));
    if (it != object.end()) f.read(settings, *it);
  }
  return settings;
}

Json SettingsJson::ParseText(std::string_view text) {
  // The size check comes first, so oversized text is refused before any parsing. The depth check
  // follows directly on the parse, since copying a nlohmann tree recurses once per level.
  CheckSettingsFileSize(text, "config.json");
  std::string error;
  auto tree = ParseOrderedJsonLenient(text, &error);
  if (!tree) throw SettingsFormatError(error);
  CheckDepth(*tree);
  // A file holding just null then reads as default settings, because FromTree finds no keys in the
  // empty object.
  if (tree->is_null()) return Json::object();
  if (!tree->is_object()) throw SettingsFormatError("the settings are not a JSON object");
  return std::move(*tree);
}

// The tree must be an object or null: on other kinds nlohmann's operator[] throws its own type
// error, not SettingsFormatError.
void SettingsJson::Overlay(Json& tree, const Settings& settings) {
  for (const auto& f : Fields()) tree[std::string(f.key)] = f.write(settings);
}

// The result points into the object and must not be kept across an insertion, because ordered_json
// stores its members in a vector that may reallocate. The name receives the spelling found, and
// stays unchanged without a match.
const Json* SettingsJson::Find(const Json& object, std::string_view key, std::string* name) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualsIgnoreCase(it.key(), key)) {
      if (name) *name = it.key();
      return &it.value();
    }
  }
  return nullptr;
}

// Example: the source has "Enabled", a null "IdleFlushMs" and two applications; the target has one
// of these applications and neither key. "Enabled" adds 1, the null is skipped, the new
// application adds 1, and the result is 2.
int SettingsJson::MergeKeys(const Json& source, Json& target, std::span<const std::string_view> keys) {
  int count = 0;
  for (std::string_view key : keys) {
    const Json* theirs = Find(source, key);
    // Null in the source counts as absent, but a null in the target counts as present and is kept.
    if (!theirs || theirs->is_null()) continue;
    std::string name;
    // Casting const away is allowed, as the object behind it is the caller's non-const target. The
    // lookup is repeated for each key because an insertion may have moved the members.
    Json* mine = const_cast<Json*>(Find(target, key, &name));
    if (!mine) {
      // The new member takes the spelling from the key list, not the source's. A whole
      // "AppProfiles" object copied this way counts as 1, however many applications it holds.
      target[std::string(key)] = *theirs;
      ++count;
      continue;
    }
    if (key == "AppProfiles" && theirs->is_object() && mine->is_object()) {
      for (auto it = theirs->begin(); it != theirs->end(); ++it) {
        bool known = false;
        // The scan also covers applications added in earlier rounds, so of two source names that
        // differ only in case or outer spaces just the first is added.
        for (auto own = mine->begin(); own != mine->end() && !known; ++own)
          known = TrimmedEqualsIgnoreCase(own.key(), it.key());
        if (known) continue;
        (*mine)[it.key()] = it.value();
        ++count;
      }
    }
  }
  return count;
}

int SettingsJson::MergeFiles(const std::filesystem::path& source, const std::filesystem::path& target,
                             std::span<const std::string_view> keys, bool apply) {
  std::error_code ec;
  // The error_code overload does not throw; a source whose state cannot be determined counts as
  // missing.
  if (!std::filesystem::exists(source, ec)) return 0;
  const Json theirs = ParseMergeSide(source);
  if (!theirs.is_object()) return 0;
  Json mine = Json::object();
  if (std::filesystem::exists(target, ec)) {
    mine = ParseMergeSide(target);
    // A target that is valid JSON but not an object is left as it is, since there is nowhere to
    // add keys.
    if (!mine.is_object()) return 0;
  } else if (const Json* version = Find(theirs, "SettingsVersion")) {
    // A newly created target takes over the source's version number. This is not counted, so if
    // none of the keys can be added the count stays 0 and no file is created.
    mine["SettingsVersion"] = *version;
  }
  const int count = MergeKeys(theirs, mine, keys);
  // The merge has already happened in memory, which is why a dry run reports the same count as a
  // real one.
  if (apply && count > 0) {
    std::string error;
    if (!WriteFileAtomic(target, WriteJson(mine), &error)) throw std::runtime_error(error);
  }
  return count;
}

}  // namespace vastrel
