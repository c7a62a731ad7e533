// Every learning store survives a save interrupted at any system call: a fresh load sees
// what it held before the change or after it, never a torn file, a set-aside file or an
// empty store. Each store is tried on its first save (no file yet) and on a replacement.
// And every store keeps its hands off a file it could not read, keeps a copy of a file it
// is about to cut, and quotes nothing of a damaged file in the log.
#include <gtest/gtest.h>

#include <cstring>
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

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path().filename());
  return names;
}

// A store that exists but cannot be read (the test runs as root, so the refusal comes
// through the read seam) is never saved over: the change lives in memory, one warning says
// why. A folder in the file's place, the same case on the real file system, stays a folder.
TEST_F(LearningStoresCrash, AnUnreadableStoreIsNeverSavedOver) {
  ManualClock clock;
  for (const auto& store : Stores()) {
    SCOPED_TRACE(store.file);
    const fs::path path = dir_ / store.file;
    store.first(path, clock);
    const std::string before = Read(path);
    const size_t warnings = NewWarnings().size();
    SetReadFaultHookForTesting([](std::string_view, bool) { return EACCES; });
    store.second(path, clock);
    store.second(path, clock);
    SetReadFaultHookForTesting(nullptr);
    EXPECT_EQ(Read(path), before);
    EXPECT_FALSE(fs::exists(WithSuffix(path, ".broken")));
    const auto said = NewWarnings();
    ASSERT_EQ(said.size(), warnings + 4);  // each time: the failed read and the skipped save
    EXPECT_NE(said[warnings].find(std::strerror(EACCES)), std::string::npos) << said[warnings];

    fs::remove(path);
    fs::create_directories(path / "inside");
    store.second(path, clock);
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    EXPECT_TRUE(Temporaries(dir_).empty());
    fs::remove_all(path);
  }
}

// A store the user keeps elsewhere through a symbolic link stays linked: every save
// replaces the link's target, which keeps its permissions.
TEST_F(LearningStoresCrash, ALinkedStoreStaysLinked) {
  ManualClock clock;
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(dir_ / "data");
  for (const auto& store : Stores()) {
    SCOPED_TRACE(store.file);
    const fs::path link = dir_ / "data" / store.file;
    const fs::path target = dir_ / "elsewhere" / store.file;
    fs::create_symlink(target, link);
    store.first(link, clock);
    fs::permissions(target, fs::perms(0640));
    store.second(link, clock);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms(0640));
    EXPECT_EQ(store.seen(link, clock), store.seen(target, clock));
    EXPECT_NE(store.seen(target, clock), store.seen(dir_ / "missing", clock)) << "the target holds the change";
  }
  EXPECT_TRUE(Temporaries(dir_ / "data").empty());
}

// A valid store above its size limit loses its oldest entries at the next save. The log
// says so and the whole file is kept aside first, once: a later over-full file never
// replaces that copy.
TEST_F(LearningStoresCrash, AStoreOverItsLimitIsKeptAsideOnceBeforeItIsCut) {
  ManualClock clock;
  const auto stamp = [](size_t i) { return "\"2025-01-01T00:00:" + std::to_string(10 + i % 50) + "Z\""; };
  struct LimitCase {
    const char* file;
    size_t limit;
    std::function<std::string(size_t)> entry;  // the i-th entry of a file
    std::string open, close;                   // around the entries, which a comma separates
    std::function<void(const fs::path&)> change;
    std::function<int(const fs::path&)> count;
  };
  const std::vector<LimitCase> cases = {
      {"conversions.json", ConversionHistory::MaxEntries,
       [&](size_t i) { return "\"r" + std::to_string(i) + "\":{\"Text\":\"t\",\"Used\":" + stamp(i) + "}"; }, "{", "}",
       [&](const fs::path& p) { ConversionHistory(p, clock).Remember(u"へんかん", u"変換"); },
       [&](const fs::path& p) { return static_cast<int>(ConversionHistory(p, clock).Entries().size()); }},
      {"languages.json", LanguageMemory::MaxEntries,
       [&](size_t i) { return "\"w" + std::to_string(i) + "\":{\"English\":true,\"Used\":" + stamp(i) + "}"; }, "{", "}",
       [&](const fs::path& p) { LanguageMemory(p, clock).Remember(u"make", true, true); },
       [&](const fs::path& p) { return static_cast<int>(LanguageMemory(p, clock).Entries().size()); }},
      {"model.json", UserModel::MaxEntries,
       [&](size_t i) {
         std::string key = "aaaaaa";
         for (size_t k = 0, n = i; k < 6; ++k, n /= 26) key[5 - k] = static_cast<char>('a' + n % 26);
         return "\"" + key + "\":{\"japanese\":1,\"lastUsed\":" + stamp(i) + "}";
       },
       "{\"version\":1,\"prefixes\":{", "}}",
       [&](const fs::path& p) {
         UserModel m(p, clock);
         m.Learn(u"zzzzzz", UserModel::SessionOutcome::JapaneseAccepted, false);
         m.Save();
       },
       [&](const fs::path& p) { return UserModel(p, clock).Count(); }},
      {"autodict.json", AutoDictionary::MaxCounters,
       [&](size_t i) { return "\"e\\tw" + std::to_string(i) + "\":{\"Count\":1,\"Last\":" + stamp(i) + "}"; },
       "{\"Counters\":{", "}}",
       [&](const fs::path& p) {
         AutoDictionary d(p, clock);
         d.Register = [](const AutoWord&) { return AutoRegisterResult::Later; };
         d.RecordLanguage(u"kubernetes", true, true);
       },
       [&](const fs::path& p) {
         const std::string json = AutoDictionary(p, clock).ToJson();
         int n = 0;
         for (size_t at = json.find("\"Count\":"); at != std::string::npos; at = json.find("\"Count\":", at + 1)) ++n;
         return n;
       }},
      {"phrases.txt", PhraseHistory::MaxEntries,
       [](size_t i) { return "よみ" + std::to_string(i) + "\t語" + std::to_string(i) + "\t1\t" + std::to_string(i + 1) + "\n"; },
       "", "",
       [&](const fs::path& p) { PhraseHistory(p, clock).Remember(u"かいぎしつ", u"会議室"); },
       [&](const fs::path& p) { return PhraseHistory(p, clock).Count(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = dir_ / c.file;
    const fs::path copy = WithSuffix(path, ".trimmed");
    const bool lines = c.open.empty();
    auto file = [&](size_t n, size_t from) {
      std::string text = c.open;
      for (size_t i = 0; i < n; ++i) text += (i > 0 && !lines ? "," : "") + c.entry(from + i);
      return text + c.close;
    };
    const std::string full = file(c.limit + 1, 0);
    Write(path, full);
    const int fullCount = c.count(path);
    const size_t warnings = NewWarnings().size();
    c.change(path);
    const auto said = NewWarnings();
    ASSERT_EQ(said.size(), warnings + 1);
    EXPECT_NE(said.back().find(std::to_string(c.limit + 1)), std::string::npos) << said.back();
    EXPECT_EQ(Read(copy), full);
    EXPECT_LT(c.count(path), fullCount) << "the save cut the oldest entries";
    EXPECT_EQ(NewWarnings().size(), warnings + 1) << "a store within its limit says nothing";

    Write(path, file(c.limit + 1, 7));
    c.change(path);
    EXPECT_EQ(Read(copy), full) << "the first copy stays";
  }
}

// A damaged store is reported without its content: member names and the text around a
// syntax error are the user's own words. With typed-text logging on, the detail is there.
TEST_F(LearningStoresCrash, WarningsQuoteNothingOfADamagedStore) {
  ManualClock clock;
  // Wrong types under the user's words (at the top, and where the model and the automatic
  // dictionary keep them), and a string cut off in the middle.
  const std::string damaged[] = {"{\"himitsu\": 5}", "{\"Counters\": {\"himitsu\": 5}, \"prefixes\": {\"himitsu\": 5}}",
                                 "{\"himitsu\": {\"Text\": \"secretword"};
  for (const auto& store : Stores()) {
    if (std::string_view(store.file).ends_with(".txt")) continue;  // no JSON, no quoting parser
    int reported = 0;
    for (const auto& text : damaged) {
      SCOPED_TRACE(std::string(store.file) + ": " + text);
      const fs::path path = dir_ / store.file;
      for (bool record : {false, true}) {
        Log::SetRecordText(record);
        Write(path, text);
        const size_t warnings = NewWarnings().size();
        store.seen(path, clock);
        Log::SetRecordText(false);
        const auto said = NewWarnings();
        if (said.size() > warnings) ++reported;
        std::string all;
        for (size_t i = warnings; i < said.size(); ++i) all += said[i] + "\n";
        if (!record) {
          EXPECT_EQ(all.find("himitsu"), std::string::npos) << all;
          EXPECT_EQ(all.find("secret"), std::string::npos) << all;
        } else if (text.ends_with("secretword")) {
          EXPECT_NE(all.find("secret"), std::string::npos) << all;
        }
      }
    }
    EXPECT_GE(reported, 4) << store.file << ": a type error and the cut string, with and without text";
  }
}

}  // namespace
}  // namespace vastrel
