// Every learning store survives a save interrupted at any system call: a fresh load sees
// what it held before the change or after it, never a torn file, a set-aside file or an
// empty store. Each store is tried on its first save (no file yet) and on a replacement.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/learning/AutoDictionary.h"
#include "core/learning/ConversionHistory.h"
#include "core/learning/LanguageMemory.h"
#include "core/learning/LearningTestSupport.h"
#include "core/learning/PhraseHistory.h"
#include "core/learning/SnippetStore.h"
#include "core/learning/TranslationHistory.h"
#include "core/learning/UserModel.h"
#include "core/support/CrashTestSupport.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace fs = std::filesystem;

struct StoreCase {
  const char* file;
  // One change each (one save): from no file to the old state, and from it to the new one.
  std::function<void(const fs::path&, const Clock&)> first;
  std::function<void(const fs::path&, const Clock&)> second;
  // What a fresh store over the file holds.
  std::function<std::string(const fs::path&, const Clock&)> seen;
};

std::string PhraseText(const fs::path& path, const Clock& clock) {
  PhraseHistory h(path, clock);
  std::string out = std::to_string(h.Count()) + ":";
  for (const auto& text : h.StartingWith(u"")) out += ToUtf8(text) + ";";
  return out;
}

const std::vector<StoreCase>& Stores() {
  static const std::vector<StoreCase> stores = {
      {"conversions.json",
       [](const fs::path& p, const Clock& c) { ConversionHistory(p, c).Remember(u"かんじ", u"漢字"); },
       [](const fs::path& p, const Clock& c) { ConversionHistory(p, c).Remember(u"かんじ", u"幹事"); },
       [](const fs::path& p, const Clock& c) { return ConversionHistory(p, c).ToJson(); }},
      {"languages.json",
       [](const fs::path& p, const Clock& c) { LanguageMemory(p, c).Remember(u"make", true, true); },
       [](const fs::path& p, const Clock& c) { LanguageMemory(p, c).Remember(u"make", false, true); },
       [](const fs::path& p, const Clock& c) { return LanguageMemory(p, c).ToJson(); }},
      {"translations.json", [](const fs::path& p, const Clock&) { TranslationHistory(p).Remember(u"いぬ", u"dog"); },
       [](const fs::path& p, const Clock&) { TranslationHistory(p).Remember(u"いぬ", u"hound"); },
       [](const fs::path& p, const Clock&) { return TranslationHistory(p).ToJson(); }},
      {"autodict.json",
       [](const fs::path& p, const Clock& c) { AutoDictionary(p, c).Forget(AutoWordKind::Word, u"まつもと", u"松本"); },
       [](const fs::path& p, const Clock& c) { AutoDictionary(p, c).Forget(AutoWordKind::English, u"", u"kubernetes"); },
       [](const fs::path& p, const Clock& c) { return AutoDictionary(p, c).ToJson(); }},
      {"model.json",
       [](const fs::path& p, const Clock& c) {
         UserModel m(p, c);
         m.Learn(u"konnichiha", UserModel::SessionOutcome::JapaneseAccepted, false);
         m.Save();
       },
       [](const fs::path& p, const Clock& c) {
         UserModel m(p, c);
         m.Learn(u"develop", UserModel::SessionOutcome::StayedAccepted, true);
         m.Save();
       },
       [](const fs::path& p, const Clock& c) { return UserModel(p, c).ToJson(); }},
      {"phrases.txt", [](const fs::path& p, const Clock& c) { PhraseHistory(p, c).Remember(u"よろしく", u"宜しく"); },
       [](const fs::path& p, const Clock& c) { PhraseHistory(p, c).Remember(u"かいぎしつ", u"会議室"); },
       PhraseText},
      {"snippets.json", [](const fs::path& p, const Clock&) { SnippetStore(p).Set(u"sig", u"山田太郎"); },
       [](const fs::path& p, const Clock&) { SnippetStore(p).Set(u"sig", u"山田 太郎\nNorvanta"); },
       [](const fs::path& p, const Clock&) { return SnippetStore(p).Export(); }},
  };
  return stores;
}

class LearningStoresCrash : public vastrel::testing::TempDirTest {};

TEST_F(LearningStoresCrash, EverySaveIsOldOrNewAtEveryStep) {
  ManualClock clock;
  for (const auto& store : Stores()) {
    const fs::path path = dir_ / store.file;
    const auto seen = [&] {
      std::error_code ec;
      const bool broken = fs::exists(WithSuffix(path, ".broken"), ec);
      return store.seen(path, clock) + (broken ? " (set aside)" : "");
    };
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::string(store.file) + (existed ? ", replacing the file" : ", first save"));
      const auto prepare = [&] {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        if (existed) store.first(path, clock);
      };
      const auto& change = existed ? store.second : store.first;
      // The changes count uses, so the save repeated after an interruption is the user's change
      // made again only where it did not reach the file.
      prepare();
      change(path, clock);
      const std::string changed = seen();
      const auto save = [&] {
        if (seen() != changed) change(path, clock);
      };
      int steps = 0;
      const auto faults = vastrel::testing::RunCrashMatrix({prepare, save, seen}, &steps);
      EXPECT_GE(steps, 5);
      for (const auto& f : faults) ADD_FAILURE() << f;
    }
  }
}

}  // namespace
}  // namespace vastrel
