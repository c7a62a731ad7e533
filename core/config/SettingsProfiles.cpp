// Named profiles of the settings record: capture, switch, add, rename, remove,
// export and import. Every operation returns a changed normalised copy.
#include <algorithm>

#include "core/config/ConfigText.h"
#include "core/config/Settings.h"
#include "core/config/SettingsJson.h"
#include "core/support/JsonWriter.h"
#include "core/support/LenientJson.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Json = nlohmann::ordered_json;

// The operations below work on this copy, which leaves the caller's record untouched. They
// dereference ActiveProfile without a test and so rely on Normalize to have set it.
Settings NormalisedCopy(const Settings& s) {
  Settings copy = s.Clone();
  copy.Normalize();
  return copy;
}

// Names are compared exactly, so "Work" and "work" are two profiles. A profile without a name does
// not match.
bool HasProfile(const Settings& s, std::u16string_view name) {
  return std::any_of(s.Profiles.begin(), s.Profiles.end(),
                     [&](const SettingsProfile& p) { return p.Name && *p.Name == name; });
}

// The pointer leads into the Profiles vector and must not be used after an entry is added or
// erased.
SettingsProfile* FindProfile(Settings& s, std::u16string_view name) {
  for (auto& p : s.Profiles) {
    if (p.Name && *p.Name == name) return &p;
  }
  return nullptr;
}

}  // namespace

// "ProfileNames" stays in the result although it is derived; that does no harm, as FromTree
// ignores it.
Json Settings::ProfileValues() const {
  Json values = SettingsJson::ToTree(*this);
  for (auto key : SharedKeys) values.erase(std::string(key));
  return values;
}

// Changes this record in place and does nothing if no profile bears the active name.
void Settings::CaptureIntoActiveProfile() {
  if (SettingsProfile* active = FindProfile(*this, ActiveProfile.value_or(u""))) active->Values = ProfileValues();
}

// Throws SettingsFormatError if a stored value has the wrong type; this record is const and stays
// as it was.
Settings Settings::SwitchProfile(std::u16string_view name) const {
  Settings copy = NormalisedCopy(*this);
  if (name == *copy.ActiveProfile) return copy;
  const SettingsProfile* target = FindProfile(copy, name);
  if (!target) return copy;
  const std::optional<Json> values = target->Values;
  // The current settings are saved under the old name before the tree is built, so switching back
  // restores them.
  copy.CaptureIntoActiveProfile();
  // Starting from the current settings means that shared keys, and keys the target profile does
  // not store, carry over unchanged.
  Json tree = SettingsJson::ToTree(copy);
  if (values) {
    for (auto it = values->begin(); it != values->end(); ++it) {
      if (!IsSharedKey(it.key())) tree[it.key()] = it.value();
    }
  }
  Settings switched = SettingsJson::FromTree(tree);
  // Set after FromTree, which fills in the name held in the tree.
  switched.ActiveProfile = std::u16string(name);
  switched.Normalize();
  return switched;
}

std::optional<Settings> Settings::AddProfile(std::u16string_view name) const {
  const std::u16string trimmed = Trim(name);
  Settings copy = NormalisedCopy(*this);
  if (trimmed.empty() || HasProfile(copy, trimmed)) return std::nullopt;
  // Must come before ActiveProfile changes, or the current settings would be saved under the new
  // name and the old profile would keep outdated values.
  copy.CaptureIntoActiveProfile();
  copy.Profiles.push_back(SettingsProfile{trimmed, copy.ProfileValues()});
  copy.ActiveProfile = trimmed;
  return copy;
}

// The new name is trimmed, the old one must match exactly. Renaming a profile to its own name is
// refused, because that name is already taken.
std::optional<Settings> Settings::RenameProfile(std::u16string_view oldName, std::u16string_view newName) const {
  const std::u16string trimmed = Trim(newName);
  Settings copy = NormalisedCopy(*this);
  if (trimmed.empty() || HasProfile(copy, trimmed)) return std::nullopt;
  SettingsProfile* profile = FindProfile(copy, oldName);
  if (!profile) return std::nullopt;
  profile->Name = trimmed;
  if (*copy.ActiveProfile == oldName) copy.ActiveProfile = trimmed;
  return copy;
}

std::optional<Settings> Settings::RemoveProfile(std::u16string_view name) const {
  Settings copy = NormalisedCopy(*this);
  if (copy.Profiles.size() <= 1 || !HasProfile(copy, name)) return std::nullopt;
  // Switch before erasing: the other profile's settings have to become current while both still
  // exist. The last remaining profile cannot be removed.
  if (*copy.ActiveProfile == name) {
    auto other = std::find_if(copy.Profiles.begin(), copy.Profiles.end(),
                              [&](const SettingsProfile& p) { return *p.Name != name; });
    copy = copy.SwitchProfile(*other->Name);
  }
  std::erase_if(copy.Profiles, [&](const SettingsProfile& p) { return p.Name && *p.Name == name; });
  return copy;
}

// Exports the current settings, including changes not yet captured into the active profile's
// stored values.
std::string Settings::ExportProfile() const {
  Json doc = Json::object();
  doc["format"] = std::string(ProfileFileFormat);
  doc["version"] = CurrentVersion;
  doc["name"] = ActiveProfile ? Json(ToUtf8(*ActiveProfile)) : Json(nullptr);
  doc["values"] = ProfileValues();
  return WriteJson(doc);
}

std::optional<Settings> Settings::ImportProfile(std::string_view json) const {
  constexpr size_t kMaxName = 50;
  try {
    auto doc = ParseOrderedJsonLenient(json);
    if (!doc || !doc->is_object()) return std::nullopt;
    auto format = doc->find("format");
    if (format == doc->end() || !format->is_string() || format->get_ref<const std::string&>() != ProfileFileFormat)
      return std::nullopt;
    auto values = doc->find("values");
    if (values == doc->end() || !values->is_object()) return std::nullopt;
    std::u16string name;
    if (auto n = doc->find("name"); n != doc->end() && !n->is_null()) {
      if (!n->is_string()) return std::nullopt;
      name = Trim(ToUtf16(n->get_ref<const std::string&>()));
    }

    // The values are laid over normalised defaults, not the current settings, so keys missing from
    // the document import as defaults. Unknown and shared keys are dropped.
    Json tree = SettingsJson::ToTree(Settings().Normalize());
    for (auto it = values->begin(); it != values->end(); ++it) {
      if (tree.contains(it.key()) && !IsSharedKey(it.key())) tree[it.key()] = it.value();
    }
    // Passing through the record checks the types, and a wrong one throws into the handler below.
    // Normalize then brings values into range before they are stored.
    Settings imported = SettingsJson::FromTree(tree);
    imported.Normalize();
    Json importedValues = imported.ProfileValues();

    if (name.empty()) name = u"読み込んだプロファイル";
    if (name.size() > kMaxName) {
      size_t cut = kMaxName;
      // The limit counts UTF-16 units. A name of 60 units is cut to 50, or to 49 if unit 50 is the
      // first half of a pair.
      if (IsHighSurrogate(name[cut - 1])) --cut;  // never split a pair
      name.resize(cut);
    }
    Settings copy = NormalisedCopy(*this);
    std::u16string unique = name;
    // Numbering starts at 2 and takes the first free name. The suffix comes after the cut, so the
    // result may exceed the limit.
    for (int n = 2; HasProfile(copy, unique); ++n) unique = name + u" (" + ToUtf16(std::to_string(n)) + u")";
    copy.CaptureIntoActiveProfile();
    copy.Profiles.push_back(SettingsProfile{unique, std::move(importedValues)});
    return copy.SwitchProfile(unique);
  } catch (const std::exception&) {
    // A malformed document is refused; nothing of it is kept.
    return std::nullopt;
  }
}

}  // namespace vastrel
