// Loading the core's dictionary tables from text of their packaged sizes, one lookup
// in each, and what a session creation pays for them. The packaged lists are used
// when they are built in; otherwise synthetic text of the same line counts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "core/composition/DictionarySource.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/ContextRules.h"
#include "core/dictionaries/EnglishPhraseSpacing.h"
#include "core/dictionaries/MeaningDictionary.h"
#include "core/dictionaries/MisspellingDictionary.h"
#include "core/dictionaries/TranslationDictionary.h"
#include "core/dictionaries/UserDictionary.h"
#include "core/dictionaries/UserDictionaryFile.h"

namespace vastrel {
namespace {

// Builds pseudo-random Japanese and Latin text in the line formats of the dictionary lists, then
// times parsing, lookups and session setup on it. The texts are gathered once per process, on
// first use, with an embedded list taking the place of its synthetic twin. Benchmarks read them
// directly or through a reader callback, and fetch them before their timed loop so that generating
// text is not measured. Labels on the load benchmarks tell whether packaged or synthetic text was
// used, since figures from the two are not comparable.
class Synth {
 public:
  // A fixed seed gives the same text on every run of one build. Every draw advances the one
  // generator, so adding or moving a draw changes all the text after it.
  explicit Synth(unsigned seed) : rng_(seed) {}
  // Both ends are included, and lo must not exceed hi: Between(0, 9) has ten outcomes.
  size_t Between(size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng_); }
  std::u16string Hiragana(size_t n) { return Run(n, 0x3041, 0x3093); }
  std::u16string Katakana(size_t n) { return Run(n, 0x30A1, 0x30F3); }
  // Covers 3,001 code points, 0x4E00 to 0x59B8, each a single UTF-16 unit, so n is also the length
  // of the string.
  std::u16string Kanji(size_t n) { return Run(n, 0x4E00, 0x4E00 + 3000); }
  std::u16string Latin(size_t n) { return Run(n, u'a', u'z'); }

 private:
  std::u16string Run(size_t n, char16_t lo, char16_t hi) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(Between(lo, hi)));
    return s;
  }
  std::mt19937 rng_;
};

// 29,238 sense lines for about 15,800 surfaces, about 1.6 MB: the packaged size.
std::u16string SyntheticMeanings() {
  Synth s(1);
  std::u16string text = u"# surface<TAB>reading<TAB>meaning\n";
  std::u16string surface;
  for (int line = 0; line < 29238; ++line) {
    // Even lines start a new surface and odd ones do so one time in ten; the rest repeat the last
    // surface as a further sense. That makes about 14,619 + 1,462 = 16,081 draws of a surface.
    if (line % 2 == 0 || s.Between(0, 9) < 1) {
      surface = s.Kanji(s.Between(1, 3));
      if (s.Between(0, 9) == 0) surface += u"る";
      // One surface in 21 becomes katakana, which replaces the kanji and any ending added above.
      if (s.Between(0, 20) == 0) surface = s.Katakana(s.Between(3, 15));
    }
    // About one line in 14 has a reading; in the others the field stays empty between its two
    // tabs.
    std::u16string reading = s.Between(0, 13) == 0 ? s.Hiragana(s.Between(2, 5)) : u"";
    text += surface + u"\t" + reading + u"\t" + s.Kanji(6) + s.Hiragana(s.Between(8, 22)) + u"。\n";
  }
  return text;
}

// 23,074 lines for about 22,500 surfaces, with the packaged mix of parts of speech.
std::u16string SyntheticTranslations() {
  Synth s(2);
  // Repeats set the weights: 10 of the 14 entries are "n". The index drawn below runs from 0 to
  // 13, so it must change with the length of this array.
  const char16_t* tags[] = {u"n", u"n", u"n", u"n", u"n", u"n", u"n", u"n", u"n", u"n", u"v", u"na", u"adv", u"i"};
  std::u16string text = u"# surface<TAB>part of speech<TAB>words\n";
  std::u16string surface;
  for (int line = 0; line < 23074; ++line) {
    // One line in 45 keeps the previous surface, so 23,074 lines draw about 22,560.
    if (s.Between(0, 44) != 0) surface = s.Kanji(s.Between(1, 4));
    text += surface + u"\t" + tags[s.Between(0, 13)] + u"\t";
    size_t words = s.Between(1, 9);
    for (size_t w = 0; w < words; ++w) text += (w ? u"," : u"") + s.Latin(s.Between(3, 10));
    text += u"\n";
  }
  return text;
}

// Each line is a reading and one to four candidates, split by spaces. Callers pass different seeds
// so that their lists do not begin with the same readings.
std::u16string SpaceList(unsigned seed, int lines, bool latin) {
  Synth s(seed);
  std::u16string text = u"# reading candidate ...\n";
  for (int i = 0; i < lines; ++i) {
    text += s.Hiragana(s.Between(2, 6));
    size_t n = s.Between(1, 4);
    for (size_t k = 0; k < n; ++k) text += u" " + (latin ? s.Latin(s.Between(3, 8)) : s.Kanji(s.Between(1, 3)));
    text += u"\n";
  }
  return text;
}

std::u16string TabList(unsigned seed, int lines) {
  Synth s(seed);
  std::u16string text = u"# reading<TAB>emoji\n";
  // Both emoji lie above U+FFFF, so each takes two UTF-16 units.
  for (int i = 0; i < lines; ++i) text += s.Hiragana(s.Between(2, 6)) + u"\t\U0001F600\t\U0001F37C\n";
  return text;
}

// Each line holds a reading, a two-kanji word, a colon and eight context words.
std::u16string SyntheticContexts() {
  Synth s(3);
  std::u16string text;
  for (int i = 0; i < 147; ++i) {
    text += s.Hiragana(s.Between(2, 4)) + u" " + s.Kanji(2) + u" :";
    for (int k = 0; k < 8; ++k) text += u" " + s.Kanji(s.Between(1, 2));
    text += u"\n";
  }
  return text;
}

std::u16string SyntheticMisspellings() {
  Synth s(4);
  // Two kinds of line are mixed: 59 pairs split by a tab, counting these two fixed ones, and 110
  // single words without a tab.
  std::u16string text = u"ぶれすれっど\tぶれすれっと\nしゅみれーしょん\tしみゅれーしょん\n";
  for (int i = 0; i < 57; ++i) text += s.Katakana(s.Between(4, 8)) + u"\t" + s.Katakana(s.Between(4, 8)) + u"\n";
  for (int i = 0; i < 110; ++i) text += s.Katakana(s.Between(3, 9)) + u"\n";
  return text;
}

std::u16string SyntheticPhrases() {
  Synth s(5);
  // The fixed entry matters: the sentence in BM_SplitUserReading contains this reading, so the
  // synthetic list has a phrase to be found there.
  std::u16string text = u"# Vastrel 同梱の語句 (読み<Tab>語句)\nおうじさま\t王子様\n";
  for (int i = 0; i < 39; ++i) text += s.Hiragana(s.Between(4, 9)) + u"\t" + s.Kanji(3) + u"\n";
  return text;
}

// Fixed text, because BM_FormatEnglishPhrase formats "thankyouverymuch" and "seeyou". "thankyou"
// is also listed, so one key is the prefix of another.
std::u16string EnglishPhrases() {
  return u"seeyou\tsee you\nthankyou\tthank you\nthankyouverymuch\tthank you very much\ngoodmorning\tgood "
         u"morning\ngoodnight\tgood night\nnicetomeetyou\tnice to meet you\nhowareyou\thow are you\n";
}

// Both maps have the same eleven names as keys. The lookups dereference what find returns, so a
// name must be one of those. std::less<> lets them search by string_view without making a string.
struct Texts {
  std::map<std::string, std::u16string, std::less<>> byName;
  std::map<std::string, bool, std::less<>> packaged;

  Texts() {
    // Holds functions, not texts, so a synthetic list is generated only when its packaged one is
    // absent.
    const std::pair<const char*, std::u16string (*)()> synthetic[] = {
        {"meanings.txt", SyntheticMeanings},
        {"translations.txt", SyntheticTranslations},
        {"candidates.txt", [] { return SpaceList(10, 335, false); }},
        {"emoji.txt", [] { return TabList(11, 123); }},
        {"emoji-cldr.txt", [] { return TabList(12, 5166); }},
        {"loanwords.txt", [] { return SpaceList(13, 1314, true); }},
        {"brands.txt", [] { return SpaceList(14, 224, true); }},
        {"contexts.txt", SyntheticContexts},
        {"misspellings.txt", SyntheticMisspellings},
        {"phrases.txt", SyntheticPhrases},
        {"english-phrases.txt", EnglishPhrases},
    };
    for (const auto& [name, make] : synthetic) {
      // Decided for each name on its own, so one run can mix packaged and synthetic lists.
      bool real = DictionarySource::EmbeddedBytes(name).has_value();
      packaged[name] = real;
      byName[name] = real ? DictionarySource::ReadEmbedded(name) : make();
    }
  }
  PackagedReader Reader() const {
    // Captures this, so the reader must not outlive the Texts object. Each call returns a copy of
    // the text, a cost that loads through the reader include and Parse on a reference does not.
    return [this](std::string_view name) { return byName.find(name)->second; };
  }
  const std::u16string& operator[](std::string_view name) const { return byName.find(name)->second; }
};

const Texts& AllTexts() {
  // Built on the first call and kept until the process ends, which keeps references and readers
  // taken from it valid.
  static const Texts texts;
  return texts;
}

void Label(benchmark::State& state, std::string_view name) {
  const auto& t = AllTexts();
  state.SetLabel(std::string(t.packaged.find(name)->second ? "packaged " : "synthetic ") + std::string(name) + ", " +
                 std::to_string(t[name].size()) + " UTF-16 units");
}

void BM_LoadMeanings(benchmark::State& state) {
  const auto& text = AllTexts()["meanings.txt"];
  // The parsed table is a temporary, so the time includes freeing it.
  for (auto _ : state) benchmark::DoNotOptimize(MeaningDictionary::Parse(text));
  Label(state, "meanings.txt");
}
BENCHMARK(BM_LoadMeanings)->Unit(benchmark::kMillisecond);

void BM_LoadTranslations(benchmark::State& state) {
  const auto& text = AllTexts()["translations.txt"];
  for (auto _ : state) benchmark::DoNotOptimize(TranslationDictionary::Parse(text));
  Label(state, "translations.txt");
}
BENCHMARK(BM_LoadTranslations)->Unit(benchmark::kMillisecond);

// The five packaged candidate lists: built once per process.
void BM_LoadCandidates(benchmark::State& state) {
  auto reader = AllTexts().Reader();
  for (auto _ : state) benchmark::DoNotOptimize(CandidateDictionary::BuildPackaged(reader));
  size_t units = 0;
  for (const char* n : {"candidates.txt", "emoji.txt", "emoji-cldr.txt", "loanwords.txt", "brands.txt"})
    units += AllTexts()[n].size();
  state.SetLabel(std::string(AllTexts().packaged.find("emoji-cldr.txt")->second ? "packaged" : "synthetic") +
                 " candidate and emoji lists, " + std::to_string(units) + " UTF-16 units");
}
BENCHMARK(BM_LoadCandidates)->Unit(benchmark::kMillisecond);

void BM_LoadContexts(benchmark::State& state) {
  auto reader = AllTexts().Reader();
  for (auto _ : state) benchmark::DoNotOptimize(ContextRules::Load(std::nullopt, reader));
  Label(state, "contexts.txt");
}
BENCHMARK(BM_LoadContexts)->Unit(benchmark::kMicrosecond);

void BM_LoadMisspellings(benchmark::State& state) {
  auto reader = AllTexts().Reader();
  for (auto _ : state) benchmark::DoNotOptimize(MisspellingDictionary::Load(std::nullopt, reader));
  Label(state, "misspellings.txt");
}
BENCHMARK(BM_LoadMisspellings)->Unit(benchmark::kMicrosecond);

void BM_LoadEnglishPhrases(benchmark::State& state) {
  const auto& text = AllTexts()["english-phrases.txt"];
  for (auto _ : state) benchmark::DoNotOptimize(EnglishPhraseSpacing::Parse(text));
  Label(state, "english-phrases.txt");
}
BENCHMARK(BM_LoadEnglishPhrases)->Unit(benchmark::kMicrosecond);

// The built-in phrases plus a user file of 1,000 words.
void BM_LoadUserDictionary(benchmark::State& state) {
  // The process id keeps the folders of simultaneous runs apart.
  auto dir = std::filesystem::temp_directory_path() / ("vastrel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    Synth s(6);
    // The inner block closes the stream, so all 1,000 lines are written out before the loop reads
    // the file.
    std::ofstream out(dir / "userdict.txt", std::ios::binary);
    // Starts with the UTF-8 byte order mark. The escape ends at "#" because that is no hex digit;
    // a letter from a to f there would be read as part of it.
    out << "\xEF\xBB\xBF# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」\n";
    for (int i = 0; i < 1000; ++i) out << ToUtf8(s.Hiragana(s.Between(2, 8)) + u"\t" + s.Kanji(3)) << "\n";
  }
  auto reader = AllTexts().Reader();
  // Constructed and destroyed in every iteration, so each one loads the file again.
  for (auto _ : state) UserDictionary d(dir / "userdict.txt", true, dir / "dictionaries", reader);
  std::filesystem::remove_all(dir);
  state.SetLabel("1,000 user words + phrases.txt");
}
BENCHMARK(BM_LoadUserDictionary)->Unit(benchmark::kMicrosecond);

void BM_LookupMeaning(benchmark::State& state) {
  // Parsed once outside the loop, which leaves only the lookup to be timed.
  const auto d = MeaningDictionary::Parse(AllTexts()["meanings.txt"]);
  const std::u16string text = u"食べました";  // a stem and a rest: the usual case
  for (auto _ : state) benchmark::DoNotOptimize(d.Lookup(text, std::u16string_view(u"たべました")));
}
BENCHMARK(BM_LookupMeaning);

void BM_LookupTranslation(benchmark::State& state) {
  const auto d = TranslationDictionary::Parse(AllTexts()["translations.txt"]);
  for (auto _ : state) benchmark::DoNotOptimize(d.Lookup(u"静かな", u"しずかな"));
}
BENCHMARK(BM_LookupTranslation);

void BM_LookupCandidates(benchmark::State& state) {
  const auto d = CandidateDictionary::Load(std::nullopt, AllTexts().Reader());
  for (auto _ : state) benchmark::DoNotOptimize(d.Lookup(u"はしを"));
}
BENCHMARK(BM_LookupCandidates);

void BM_ChooseContext(benchmark::State& state) {
  const auto d = ContextRules::Load(std::nullopt, AllTexts().Reader());
  for (auto _ : state) benchmark::DoNotOptimize(d.Choose(u"あついね", u"今日は夏で外は日差しが強い。"));
}
BENCHMARK(BM_ChooseContext);

void BM_FindMisspelling(benchmark::State& state) {
  const auto d = MisspellingDictionary::Load(std::nullopt, AllTexts().Reader());
  // No hit, so both phases run over all 30 characters: the worst case while typing.
  const std::u16string reading = u"きょうはあたらしいぱそこんをかいにいきましたがうりきれでした";
  for (auto _ : state) benchmark::DoNotOptimize(d.Find(reading));
}
BENCHMARK(BM_FindMisspelling);

void BM_FormatEnglishPhrase(benchmark::State& state) {
  const auto table = EnglishPhraseSpacing::Parse(AllTexts()["english-phrases.txt"]);
  for (auto _ : state) benchmark::DoNotOptimize(EnglishPhraseSpacing::Format(u"thankyouverymuch, seeyou", table));
}
BENCHMARK(BM_FormatEnglishPhrase);

void BM_SplitUserReading(benchmark::State& state) {
  UserDictionary d(std::nullopt, true, std::nullopt, AllTexts().Reader());
  for (auto _ : state) benchmark::DoNotOptimize(d.Split(u"きょうはおうじさまにあいました"));
}
BENCHMARK(BM_SplitUserReading);

void BM_ParsePlist(benchmark::State& state) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>";
  Synth s(7);
  // Kanji and kana contain no XML special characters, so the strings need no escaping.
  for (int i = 0; i < 1000; ++i)
    xml += "<dict><key>phrase</key><string>" + ToUtf8(s.Kanji(3)) + "</string><key>shortcut</key><string>" +
           ToUtf8(s.Hiragana(4)) + "</string></dict>";
  xml += "</array></plist>";
  for (auto _ : state) benchmark::DoNotOptimize(UserDictionaryFile::ParsePlist(xml));
  state.SetLabel("1,000 entries");
}
BENCHMARK(BM_ParsePlist)->Unit(benchmark::kMicrosecond);

// What a session creation pays for the two large tables once they are shared: nothing
// is parsed again. Without the packaged lists this measures the same accessor over a
// table built once from the synthetic text.
void BM_SessionGetsSharedLargeTables(benchmark::State& state) {
  // Both lists must be built in, or the loop below runs on the synthetic tables instead.
  bool packaged = AllTexts().packaged.find("meanings.txt")->second &&
                  AllTexts().packaged.find("translations.txt")->second;
  if (packaged) {
    // Called once before the loop, so that work done only on a first call is not timed.
    MeaningDictionary::Shared();
    TranslationDictionary::Shared();
    for (auto _ : state) {
      auto m = MeaningDictionary::Shared();
      auto t = TranslationDictionary::Shared();
      benchmark::DoNotOptimize(m);
      benchmark::DoNotOptimize(t);
    }
    state.SetLabel("packaged");
    return;
  }
  // Static because the library may call this function several times while it settles the iteration
  // count; the large texts are then parsed once. The loop copies only the shared pointers.
  static const auto meanings = std::make_shared<const MeaningDictionary>(MeaningDictionary::Parse(AllTexts()["meanings.txt"]));
  static const auto translations =
      std::make_shared<const TranslationDictionary>(TranslationDictionary::Parse(AllTexts()["translations.txt"]));
  for (auto _ : state) {
    auto m = meanings;
    auto t = translations;
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(t);
  }
  state.SetLabel("synthetic");
}
BENCHMARK(BM_SessionGetsSharedLargeTables);

// What a session creation builds of the small tables: the candidates over their shared
// packaged base (plus a user file of 50 lines), and the context rules, misspellings and
// built-in phrases parsed afresh.
void BM_SessionBuildsSmallTables(benchmark::State& state) {
  auto reader = AllTexts().Reader();
  // The base and the user lines are made before the loop, so only the work on top of them is
  // timed.
  const auto base = CandidateDictionary::BuildPackaged(reader);
  const auto userCandidates = SpaceList(20, 50, false);
  for (auto _ : state) {
    CandidateDictionary candidates(base);
    candidates.AddText(userCandidates);
    benchmark::DoNotOptimize(candidates);
    benchmark::DoNotOptimize(ContextRules::Load(std::nullopt, reader));
    benchmark::DoNotOptimize(MisspellingDictionary::Load(std::nullopt, reader));
    UserDictionary user(std::nullopt, true, std::nullopt, reader);
    // Reading the count gives the new dictionary a visible use.
    benchmark::DoNotOptimize(user.Count());
  }
}
BENCHMARK(BM_SessionBuildsSmallTables)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vastrel

// Expands to main, so it must stay outside the namespaces.
BENCHMARK_MAIN();
