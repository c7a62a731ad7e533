// Segmenting key by key, with what earlier keys decided kept, gives exactly what deciding
// everything afresh gives: random compositions are typed into two texts, one over a detector
// that keeps its decisions and one over a detector that never does, and after every key the
// segments, the display in the mode shown and the misspelling found must be the same.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <random>
#include <string>

#include "core/composition/CompositionText.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// A host-style checker (not the built-in one): every span reaches the full decision, and a
// detector that keeps its decisions keeps its answers too.
class FewWords final : public IWordChecker {
 public:
  bool IsAvailable() const override { return true; }
  bool AnswersWorthKeeping() const override { return true; }
  bool IsWord(std::u16string_view lower) const override {
    static const std::u16string_view words[] = {u"push", u"pull", u"merge", u"deploy", u"sank", u"dock", u"kite"};
    for (auto w : words)
      if (lower == w) return true;
    return false;
  }
};

// The language memory: a map and a version that moves when a word is taught.
struct Memory {
  std::map<std::u16string, bool> learned;
  int64_t version = 0;
};

struct Pair {
  std::unique_ptr<CompositionDetector> detector;
  std::unique_ptr<CompositionText> text;
};

Pair Make(const CompositionDetector::Tables& tables, bool incremental, Memory& memory, const bool& scored) {
  Pair p;
  p.detector = std::make_unique<CompositionDetector>(tables);
  p.detector->Incremental = incremental;
  p.detector->SpellChecker = std::make_shared<FewWords>();
  p.detector->Memory = [&memory](std::u16string_view lower) -> std::optional<bool> {
    auto it = memory.learned.find(std::u16string(lower));
    if (it == memory.learned.end()) return std::nullopt;
    return it->second;
  };
  p.detector->MemoryVersion = [&memory] { return memory.version; };
  p.detector->UseScoredSegmentation = [&scored] { return scored; };
  p.text = std::make_unique<CompositionText>(*p.detector);
  p.text->MemoryVersion = [&memory] { return memory.version; };
  return p;
}

std::string Describe(const std::optional<MisspellingMatch>& m) {
  if (!m) return "none";
  return std::to_string(m->StartUnit) + "-" + std::to_string(m->EndUnit) + " " + m->Found.ToString();
}

// The packaged misspellings, with a few that the typed runs meet: a listed wrong spelling, one
// inside a longer right word, and a right word whose shape a typed reading has.
MisspellingDictionary Misspellings() {
  auto d = MisspellingDictionary::Load(std::nullopt);
  d.Add(u"ナントカ", u"ナンドカ");
  d.AddRight(u"ナントカナルヨ");
  d.AddRight(u"テンギデスネ");
  d.Add(u"ギット", u"ギッド");
  return d;
}

std::string Describe(const std::vector<CompositionSegment>& segments) {
  std::u16string out;
  for (const auto& s : segments) {
    out += s.IsEnglish ? u"E[" : u"J[";
    out += s.Raw + u"|" + s.Kana + (s.IsProtected ? u"|P]" : u"]");
  }
  return ToUtf8(out);
}

// Letters most of the time, in runs of romaji, English and consonants; now and then a
// capital, a digit, a symbol, a space, Backspace or a language flip.
class Keys {
 public:
  explicit Keys(uint32_t seed) : random_(seed) {}
  char16_t Next() {
    static const std::u16string_view runs[] = {u"kyouhaiitenkidesune", u"githubnopushwoshita", u"reviewmerge",
                                               u"ktkrwwsgbnpqzx",      u"nanntokanaru",        u"thequickbrownfox"};
    static const std::u16string_view others = u"0123456789.,-/'@_:()\"?!";
    const int roll = Pick(100);
    if (roll < 70) {
      if (position_ >= run_.size() || Pick(6) == 0) {
        run_ = runs[Pick(std::size(runs))];
        position_ = Pick(static_cast<int>(run_.size()));
      }
      return run_[position_++];
    }
    if (roll < 76) return static_cast<char16_t>(u'A' + Pick(26));
    if (roll < 84) return others[Pick(static_cast<int>(others.size()))];
    if (roll < 87) return u' ';
    if (roll < 94) return u'\b';
    if (roll < 96) return u'\x01';  // flip the last word
    if (roll < 98) return u'\x03';  // a reading in the middle replaced
    if (roll < 99) return u'\x04';  // everything cleared
    return u'\x02';                 // the next display mode
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Coin() { return Pick(2) == 0; }

 private:
  std::mt19937 random_;
  std::u16string_view run_;
  size_t position_ = 0;
};

void Press(CompositionText& text, char16_t key) {
  const int units = static_cast<int>(text.Units().size());
  if (key == u'\b')
    text.RemoveLast();
  else if (key == u'\x03')
    text.ReplaceReading(units / 3, units / 2, u"テスト");
  else if (key == u'\x04')
    text.Clear();
  else if (key == u'\x01')
    text.FlipLastWord();
  else if (key == u'\x02')
    text.Mode = text.Mode == DisplayMode::Auto       ? DisplayMode::Hiragana
                : text.Mode == DisplayMode::Hiragana ? DisplayMode::HalfWidthAlphanumeric
                                                     : DisplayMode::Auto;
  else
    text.Append(key);
}

// Two texts typed alike: one over a detector that keeps its decisions, one over a detector
// that never does, with the same memory and the same switch to the scored search.
class CompositionTextIncremental : public ::testing::Test {
 protected:
  const CompositionDetector::Tables tables = CompositionDetector::LoadTables(std::nullopt);
  const MisspellingDictionary misspellings = Misspellings();
  Memory memory;
  bool scored = false;
  Pair kept = Make(tables, true, memory, scored);
  Pair fresh = Make(tables, false, memory, scored);

  // Both texts cleared and typed alike, their segments (live and final) and display compared
  // after every key.
  void TypeAlikeFromEmpty(std::u16string_view keys) {
    kept.text->Clear();
    fresh.text->Clear();
    std::u16string typed;
    for (char16_t key : keys) {
      typed += key == u'\b' ? u'<' : key;
      Press(*kept.text, key);
      Press(*fresh.text, key);
      SCOPED_TRACE("typed \"" + ToUtf8(typed) + "\"");
      ASSERT_EQ(Describe(kept.text->Segments(false)), Describe(fresh.text->Segments(false)));
      ASSERT_EQ(Describe(kept.text->Segments(true)), Describe(fresh.text->Segments(true)));
      ASSERT_EQ(ToUtf8(kept.text->Display(false)), ToUtf8(fresh.text->Display(false)));
    }
  }
};

TEST_F(CompositionTextIncremental, EveryKeySegmentsAsAFreshComputationDoes) {
  const std::optional<bool> languages[] = {std::nullopt, true, false};
  const DetectionLevel levels[] = {DetectionLevel::Balanced, DetectionLevel::Balanced, DetectionLevel::Aggressive,
                                   DetectionLevel::Conservative, DetectionLevel::Manual};
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Keys keys(seed);
    // Mostly short compositions, a few longer than any word.
    const int length = seed % 10 == 0 ? 110 : 12 + keys.Pick(36);
    scored = seed % 4 == 0;
    const auto level = levels[keys.Pick(std::size(levels))];
    const auto preceding = languages[keys.Pick(3)];
    const auto following = languages[keys.Pick(3)];
    const bool sentence = keys.Coin();
    for (Pair* p : {&kept, &fresh}) {
      CompositionText& t = *p->text;
      t.Clear();
      t.Level = [level] { return level; };
      t.PrecedingEnglish = preceding;
      t.FollowingEnglish = following;
      t.PrecedingEnglishSentence = sentence;
      t.PrecedingWord = preceding == true ? std::optional<std::u16string>(u"the") : std::nullopt;
    }
    std::u16string typed;
    for (int k = 0; k < length; ++k) {
      const char16_t key = keys.Next();
      typed += key == u'\b'     ? u'<'
               : key == u'\x01' ? u'^'
               : key == u'\x02' ? u'#'
               : key == u'\x03' ? u'%'
               : key == u'\x04' ? u'&'
                                 : key;
      Press(*kept.text, key);
      Press(*fresh.text, key);
      if (k == length / 2 && seed % 3 == 0) {
        // Teaching the memory a word changes what it answers from now on.
        memory.learned[u"kyou"] = true;
        memory.learned[u"github"] = false;
        ++memory.version;
      }
      SCOPED_TRACE("seed " + std::to_string(seed) + ", typed \"" + ToUtf8(typed) + "\"");
      ASSERT_EQ(Describe(kept.text->Segments(false)), Describe(fresh.text->Segments(false)));
      ASSERT_EQ(Describe(kept.text->Segments(true)), Describe(fresh.text->Segments(true)));
      ASSERT_EQ(ToUtf8(kept.text->Display(false)), ToUtf8(fresh.text->Display(false)));
      ASSERT_EQ(ToUtf8(kept.text->Display(true)), ToUtf8(fresh.text->Display(true)));
      ASSERT_EQ(Describe(kept.text->FindMisspelling(misspellings)), Describe(fresh.text->FindMisspelling(misspellings)));
      // What a text keeps of its own typed text and its tests over it, against the units as
      // they are now.
      for (Pair* p : {&kept, &fresh}) {
        std::u16string joined;
        for (const auto& u : p->text->Units()) joined += u.Raw;
        joined += p->text->Pending();
        ASSERT_EQ(ToUtf8(p->text->Raw()), ToUtf8(joined));
        std::u16string kana;
        for (const auto& u : p->text->Units()) kana += u.Kana;
        ASSERT_EQ(ToUtf8(p->text->AllKana(true)), ToUtf8(kana + p->text->PendingText(true)));
        ASSERT_EQ(ToUtf8(p->text->AllKana(false)), ToUtf8(kana + p->text->PendingText(false)));
      }
      // The flipped segments kept between keys, against the flips laid afresh over the
      // segments as detected (which a mode other than the automatic one shows unflipped).
      if (kept.text->Mode == DisplayMode::Auto) {
        for (const bool final : {false, true}) {
          kept.text->Mode = DisplayMode::Hiragana;
          const auto detected = kept.text->Segments(final);
          kept.text->Mode = DisplayMode::Auto;
          ASSERT_EQ(Describe(kept.text->Segments(final)), Describe(kept.text->ApplyFlips(detected, final)));
        }
      }
      ASSERT_EQ(kept.text->IsAlphanumericAt(false), fresh.text->IsAlphanumericAt(false));
      ASSERT_EQ(kept.text->VerifyProtectedRaw(), fresh.text->VerifyProtectedRaw());
      ASSERT_EQ(kept.text->HasProtectedTail(), fresh.text->HasProtectedTail());
    }
    memory.learned.clear();
    ++memory.version;
  }
}

// Two texts over one detector, typed in turn with different keys (as a session's text and a
// text made for a moment over the same detector are): each text's units are as the detector
// last prepared them only up to its own last edit, whatever the other text was at the same
// count of edits; every text made later (a new list, perhaps where a gone one was) is new too.
TEST_F(CompositionTextIncremental, TextsOverOneDetectorTypedInTurnSegmentAsFreshComputationsDo) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Keys first(seed), second(seed + 100);
    auto keptOther = std::make_unique<CompositionText>(*kept.detector);
    auto freshOther = std::make_unique<CompositionText>(*fresh.detector);
    kept.text->Clear();
    fresh.text->Clear();
    std::u16string typed;
    for (int k = 0; k < 60; ++k) {
      // The texts get the same number of edits, so their versions go up together.
      const char16_t a = first.Next(), b = second.Next();
      typed += a == u'\b' ? u'<' : a;
      for (auto [text, key] : {std::pair{kept.text.get(), a}, std::pair{fresh.text.get(), a},
                               std::pair{keptOther.get(), b}, std::pair{freshOther.get(), b}})
        Press(*text, key);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", typed \"" + ToUtf8(typed) + "\"");
      ASSERT_EQ(Describe(kept.text->Segments(false)), Describe(fresh.text->Segments(false)));
      ASSERT_EQ(Describe(keptOther->Segments(false)), Describe(freshOther->Segments(false)));
      ASSERT_EQ(Describe(kept.text->Segments(true)), Describe(fresh.text->Segments(true)));
      ASSERT_EQ(Describe(keptOther->Segments(true)), Describe(freshOther->Segments(true)));
      if (k % 20 == 19) {
        keptOther = std::make_unique<CompositionText>(*kept.detector);
        freshOther = std::make_unique<CompositionText>(*fresh.detector);
      }
    }
  }
}

// Typing that edits units already read in place (a comma after a digit, a hyphen or dots
// made literal, a small tsu read again after an English "l", a final "n" split off): what a
// text keeps of its units' joined text and segments must see every such edit.
TEST_F(CompositionTextIncremental, UnitsEditedInPlaceAreSeenByWhatATextKeeps) {
  static const std::u16string_view typed[] = {u"1,a",         u"3,000yen",   u"a..b",    u"...desu",     u"iphone-15",
                                              u"covid-19wo",  u"bash-5.2de", u"ltsu",    u"alltsune",    u"appltsu",
                                              u"githubn",     u"sankn",      u"ab.cd,e", u"kyou,1,2,3ha"};
  for (const auto text : typed) {
    kept.text->Clear();
    fresh.text->Clear();
    for (const char16_t key : text) {
      kept.text->Append(key);
      fresh.text->Append(key);
      SCOPED_TRACE("typed up to '" + ToUtf8(std::u16string(1, key)) + "' of \"" + ToUtf8(std::u16string(text)) + "\"");
      ASSERT_EQ(Describe(kept.text->Segments(false)), Describe(fresh.text->Segments(false)));
      ASSERT_EQ(Describe(kept.text->Segments(true)), Describe(fresh.text->Segments(true)));
      std::u16string raw, kana;
      for (const auto& u : kept.text->Units()) {
        raw += u.Raw;
        kana += u.Kana;
      }
      ASSERT_EQ(ToUtf8(kept.text->Raw()), ToUtf8(raw + std::u16string(kept.text->Pending())));
      ASSERT_EQ(ToUtf8(kept.text->AllKana(true)), ToUtf8(kana + kept.text->PendingText(true)));
      ASSERT_EQ(Describe(kept.text->FindMisspelling(misspellings)), Describe(fresh.text->FindMisspelling(misspellings)));
    }
  }
}

// Compositions longer than several words, mostly one run of letters: the steps of the span
// search inside the run are taken from the last key, so every change that can reach them is
// typed: bursts of Backspace that take back several units at once, a capital, a hyphen or a
// digit right after a long run, flips, and a word taught half-way.
TEST_F(CompositionTextIncremental, EveryKeyOfALongCompositionSegmentsAsAFreshComputationDoes) {
  static const std::u16string_view runs[] = {
      u"kyouhaiitenkidesunesoudesune", u"thequickbrownfoxjumpsoverthelazydog", u"githubnipushshitafilewokakunin",
      u"ktkrwwsgbnpqzxvdrfg",          u"reviewwoonegaishimasu",               u"thecatnotablewomiru"};
  static const std::u16string_view others = u"-0123456789A.Z ";
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const auto level = seed % 3 == 0 ? DetectionLevel::Aggressive : DetectionLevel::Balanced;
    for (Pair* p : {&kept, &fresh}) {
      p->text->Clear();
      p->text->Mode = DisplayMode::Auto;
      p->text->Level = [level] { return level; };
      p->text->PrecedingEnglish = std::nullopt;
      p->text->FollowingEnglish = std::nullopt;
      p->text->PrecedingEnglishSentence = false;
      p->text->PrecedingWord = std::nullopt;
    }
    std::u16string_view run = runs[pick(static_cast<int>(std::size(runs)))];
    size_t at = 0;
    std::u16string typed;
    const int length = 160 + pick(60);
    for (int k = 0; k < length; ++k) {
      std::u16string keys;
      const int roll = pick(100);
      if (roll < 88) {
        if (at >= run.size()) {
          run = runs[pick(static_cast<int>(std::size(runs)))];
          at = 0;
        }
        keys += run[at++];
      } else if (roll < 92) {
        keys += others[pick(static_cast<int>(others.size()))];
      } else if (roll < 98) {
        keys.append(static_cast<size_t>(1 + pick(5)), u'\b');
      } else {
        keys += u'\x01';
      }
      if (k == length / 2 && seed % 2 == 0) {
        memory.learned[u"thecat"] = true;
        memory.learned[u"desune"] = false;
        ++memory.version;
      }
      for (char16_t key : keys) {
        typed += key == u'\b' ? u'<' : key == u'\x01' ? u'^' : key;
        Press(*kept.text, key);
        Press(*fresh.text, key);
      }
      SCOPED_TRACE("seed " + std::to_string(seed) + ", typed \"" + ToUtf8(typed) + "\"");
      ASSERT_EQ(Describe(kept.text->Segments(false)), Describe(fresh.text->Segments(false)));
      ASSERT_EQ(Describe(kept.text->Segments(true)), Describe(fresh.text->Segments(true)));
    }
    memory.learned.clear();
    ++memory.version;
  }
}

// The detector alone over long unit sequences changed anywhere: a letter appended or taken
// back, a unit in the middle replaced, the first units replaced. What it kept from the last
// call must give what a detector that keeps nothing gives.
TEST_F(CompositionTextIncremental, ADetectorKeepingItsStepsAnswersAsAFreshOneAfterEditsAnywhere) {
  static const std::u16string_view text =
      u"kyouhaiitenkidesunethequickbrownfoxjumpsoverthelazydoggithubnipushshitafilewokakuninshitekara"
      u"reviewwoonegaishimasuktkrwwsgbnpqzxthecatnotablewomirunanntokanaruyo";
  static const std::u16string_view letters = u"aiueokstnhmrwgzdbpyAK-3 ";
  auto same = [&](const std::u16string& typed, const std::string& where) {
    Units units;
    std::u16string pending;
    kept.detector->TypeText(typed, units, pending);
    for (const bool final : {false, true}) {
      SCOPED_TRACE(where + ", \"" + ToUtf8(typed) + "\", final " + std::to_string(final));
      const auto a = kept.detector->Segment(units, pending, std::nullopt, std::nullopt, DetectionLevel::Balanced,
                                            false, false, final);
      const auto b = fresh.detector->Segment(units, pending, std::nullopt, std::nullopt, DetectionLevel::Balanced,
                                             false, false, final);
      ASSERT_EQ(Describe(a), Describe(b));
    }
  };
  // An English word and a particle before a long rest: whether the rest is all letters decides
  // the word far back ("name" in "watashihanamega..." is English only then), so a symbol typed
  // at the end and taken back again must reach it.
  static const std::u16string_view consonants = u"ktkrwwsgbnpqzxvdrfgtcvbnmlkjhgfdsqwrtpzxcvbnmpkhjktkrwwsgbn";
  for (const std::u16string_view head : {u"watashihanamega", u"kyouhacatno", u"korehaimagewo", u"sorehadatede"}) {
    std::u16string typed = std::u16string(head) + std::u16string(consonants);
    for (const std::u16string_view end : {u"-", u"", u"a", u"", u"3", u"", u" ", u""}) {
      same(typed + std::u16string(end), "a word before a particle");
      if (HasFatalFailure()) return;
    }
  }
  // Literal "w"s after kana are laughter only while no other letter follows them: a letter
  // typed after the run, or taken back, changes what every "w" of it is (the scored search
  // reads that).
  for (const bool withScores : {false, true}) {
    scored = withScores;
    for (const std::u16string_view end :
         {u"kusaw", u"kusawk", u"kusawka", u"kusawk", u"kusawkt", u"kusaw-", u"kusawk", u"kusawwk", u"kusawwka",
          u"kusawwk", u"tanoshikattawww", u"tanoshikattawwwk", u"tanoshikattawwwka", u"tanoshikattawwwk"}) {
      same(std::u16string(text.substr(0, 60)) + std::u16string(end), "laughter");
      if (HasFatalFailure()) return;
    }
  }
  scored = false;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::u16string typed(text.substr(static_cast<size_t>(pick(20))));
    for (int step = 0; step < 120; ++step) {
      const int roll = pick(100);
      if (roll < 50) {
        typed += letters[pick(static_cast<int>(letters.size()))];
      } else if (roll < 70) {
        if (!typed.empty()) typed.pop_back();
      } else if (roll < 90) {
        typed[static_cast<size_t>(pick(static_cast<int>(typed.size())))] = letters[pick(static_cast<int>(letters.size()))];
      } else {
        typed.insert(0, 1, letters[pick(static_cast<int>(letters.size()))]);
      }
      same(typed, "seed " + std::to_string(seed) + ", step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
  }
}

// One composition asked at every level and both final flags in turn, the units unchanged
// between the calls: what the detector kept under one level must not answer for another.
TEST_F(CompositionTextIncremental, ADetectorAskedAtEveryLevelInTurnAnswersAsAFreshOne) {
  static const std::u16string_view texts[] = {
      u"kyouhagithubnipushshitafilewokakuninshitekarareviewwoonegaishimasu",
      u"thequickbrownfoxjumpsoverthelazydogtoiubunwokaita",
      u"korehaimagewotsukattatestdesuthecatnotablewomiru"};
  const DetectionLevel levels[] = {DetectionLevel::Balanced, DetectionLevel::Aggressive, DetectionLevel::Conservative,
                                   DetectionLevel::Manual, DetectionLevel::Aggressive, DetectionLevel::Balanced};
  for (const std::u16string_view text : texts) {
    Units units;
    std::u16string pending;
    kept.detector->TypeText(std::u16string(text), units, pending);
    for (const auto level : levels)
      for (const bool final : {false, true}) {
        SCOPED_TRACE("\"" + ToUtf8(std::u16string(text)) + "\", level " + std::to_string(static_cast<int>(level)) +
                     ", final " + std::to_string(final));
        const auto a = kept.detector->Segment(units, pending, std::nullopt, std::nullopt, level, false, false, final);
        const auto b = fresh.detector->Segment(units, pending, std::nullopt, std::nullopt, level, false, false, final);
        ASSERT_EQ(Describe(a), Describe(b));
      }
  }
}

// Readings that hold misspellings, typed letter by letter with Backspace now and then: the
// search that reuses the last key's findings finds what a fresh search finds, also when a
// window it had cleared grows into a match or loses one.
TEST_F(CompositionTextIncremental, EveryKeyFindsTheMisspellingAFreshSearchFinds) {
  // Words no search matches, between the misspelt ones: the windows over them are cleared
  // before a misspelling completes across them.
  static const std::u16string_view runs[] = {u"kyouha", u"watashino", u"ashitamo", u"jaketo", u"jaketto",
                                             u"detabe-su", u"de-tabesu", u"de-tabe-su", u"shumire-shon", u"buresureddo",
                                             u"nanntoka"};
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    kept.text->Clear();
    fresh.text->Clear();
    std::u16string_view run = runs[pick(static_cast<int>(std::size(runs)))];
    size_t at = 0;
    std::u16string typed;
    for (int k = 0; k < 150; ++k) {
      const int roll = pick(100);
      char16_t key = u'\b';
      if (roll >= 12) {
        if (at >= run.size()) {
          run = runs[pick(static_cast<int>(std::size(runs)))];
          at = 0;
        }
        key = run[at++];
      }
      typed += key == u'\b' ? u'<' : key;
      Press(*kept.text, key);
      Press(*fresh.text, key);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", typed \"" + ToUtf8(typed) + "\"");
      ASSERT_EQ(Describe(kept.text->FindMisspelling(misspellings)), Describe(fresh.text->FindMisspelling(misspellings)));
    }
  }
}


// An English word, a particle and a rest longer than any word, typed letter by letter with
// Backspace now and then: whether the rest is English reads its romaji from where the
// particle ends, which the kept readings answer as a fresh reading does, also when the rest
// reads as romaji to its end or stops in the middle of a syllable.
TEST_F(CompositionTextIncremental, AWordAParticleAndALongRestSegmentAsAFreshComputationDoes) {
  const std::u16string_view heads[] = {u"github", u"review", u"deploy", u"docker"};
  const std::u16string_view particles[] = {u"no", u"wo", u"ni", u"ha", u"de", u"mo"};
  const std::u16string_view rests[] = {u"kyouhaiitenkidesunesoudesuneashitamoharerutoiinaatanoshimi",
                                       u"thequickbrownfoxjumpsoverthelazydogwhilethecatwatches",
                                       u"kinougithubnipushshitafilewokakuninshitekarareviewwoonegai",
                                       u"ktkrwwsgbnbnkhmtrsklptqzxvdrfgtcvbnmlkjhg"};
  std::mt19937 random(7);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (int composition = 0; composition < 24; ++composition) {
    // Not letters alone, so the whole-input shapes leave it to the span search.
    std::u16string keys = u"1 ";
    keys += heads[pick(std::size(heads))];
    keys += particles[pick(std::size(particles))];
    const std::u16string_view rest = rests[static_cast<size_t>(composition) % std::size(rests)];
    for (size_t k = 0, n = 50 + pick(30); k < n; ++k) keys += pick(12) == 0 ? u'\b' : rest[k % rest.size()];
    TypeAlikeFromEmpty(keys);
    if (HasFatalFailure()) return;
  }
}

// A composition of letters alone that opens with letters no romaji reads, then a particle
// and a long rest, typed letter by letter with Backspace now and then (also across the
// particle): whether the opening is an unknown word before Japanese reads the particle's
// letters and the rest's romaji, which are kept from key to key; a rest that stops in the
// middle of a syllable or on "n", or never reads, must answer as a fresh reading does.
TEST_F(CompositionTextIncremental, AnUnknownWordAParticleAndARestOfLettersSegmentAsAFreshComputationDoes) {
  // Heads whose word reading reads none, one, two or three letters before it fails.
  const std::u16string_view heads[] = {u"zxq", u"ktkr", u"bnqwd", u"pfx", u"oqzx", u"kaqzx", u"kyaqz", u"nnkqz"};
  const std::u16string_view particles[] = {u"no", u"wo", u"ni", u"ga", u"de", u"to", u"n"};
  const std::u16string_view rests[] = {u"kyouhaiitenkidesunesoudesuneashitamoharerutoiinaatanoshimidesu",
                                       u"kinougithubnipushshitafilewokakuninshitekarareviewwoonegai",
                                       u"nanntokanarunnjanaikanaxtsu", u"ktkrwwsgbnbnkhmtrsklptqzxvdrfgtcvbnm",
                                       u"thequickbrownfoxjumpsoverthelazydog"};
  std::mt19937 random(11);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (int composition = 0; composition < 20; ++composition) {
    std::u16string keys(heads[pick(std::size(heads))]);
    keys += particles[pick(std::size(particles))];
    const std::u16string_view rest = rests[static_cast<size_t>(composition) % std::size(rests)];
    for (size_t k = 0, n = 40 + pick(40); k < n; ++k) {
      if (pick(10) == 0)
        keys.append(1 + pick(k < 6 ? 6 : 3), u'\b');
      else
        keys += rest[k % rest.size()];
    }
    TypeAlikeFromEmpty(keys);
    if (HasFatalFailure()) return;
  }
}

// A host's checker that learns and forgets words and counts what it is asked; the host
// registering its callbacks again is a new answer generation.
class LearningHostChecker final : public IWordChecker {
 public:
  bool IsAvailable() const override { return true; }
  bool IsWord(std::u16string_view lower) const override {
    ++asked[std::u16string(lower)];
    return words.contains(std::u16string(lower));
  }
  bool AnswersWorthKeeping() const override { return true; }
  uint64_t AnswerGeneration() const override { return generation; }
  std::set<std::u16string> words;
  uint64_t generation = 0;
  mutable std::map<std::u16string, int> asked;
};

// The host is asked each word once while its answers hold, across keys and compositions; once
// it registers again, the next key answers from what it says now, as a fresh detector does.
TEST_F(CompositionTextIncremental, AHostCheckerIsAskedEachWordOnceUntilItsAnswersMayHaveChanged) {
  auto host = std::make_shared<LearningHostChecker>();
  auto freshHost = std::make_shared<LearningHostChecker>();
  kept.detector->SpellChecker = host;
  fresh.detector->SpellChecker = freshHost;
  // "zorbf" reads partly as romaji: unknown, its letters are Japanese; known, English.
  const std::u16string_view typed = u"kinouzorbfnimiru";
  for (int composition = 0; composition < 2; ++composition) {
    TypeAlikeFromEmpty(typed);
    ASSERT_FALSE(HasFatalFailure());
  }
  ASSERT_FALSE(host->asked.empty());
  for (const auto& [word, times] : host->asked) EXPECT_EQ(times, 1) << ToUtf8(word);
  EXPECT_EQ(host->asked.count(u"zorbf"), 1u);
  EXPECT_EQ(ToUtf8(kept.text->Display(false)), "きのうぞrbfにみる");

  // Learnt and registered again half-way through a composition, then forgotten the same way.
  TypeAlikeFromEmpty(typed.substr(0, 12));
  for (const bool learnt : {true, false}) {
    for (auto* checker : {host.get(), freshHost.get()}) {
      if (learnt) checker->words.insert(u"zorbf");
      else checker->words.erase(u"zorbf");
      ++checker->generation;
    }
    for (const char16_t key : learnt ? typed.substr(12, 2) : typed.substr(14)) {
      Press(*kept.text, key);
      Press(*fresh.text, key);
      ASSERT_EQ(Describe(kept.text->Segments(false)), Describe(fresh.text->Segments(false)));
      ASSERT_EQ(Describe(kept.text->Segments(true)), Describe(fresh.text->Segments(true)));
    }
    EXPECT_EQ(ToUtf8(kept.text->Display(false)), learnt ? "きのうzorbfにみ" : "きのうぞrbfにみる");
  }
}

}  // namespace
}  // namespace vastrel
