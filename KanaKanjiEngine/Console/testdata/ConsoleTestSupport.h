// A console session over a small fixture dictionary (仮名, 金, 蚊, 名, 北, 来た, 木, 田) and its
// own temporary folder, for the request tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Console/BrindoSession.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji::testing {

// Paths stay inside the fixture's folder, and its "memory" subfolder is created by
// ConsoleFixtureDictionary. The arguments are positional with several bools side by side, so a
// swapped pair would still compile.
inline ConvertRequestOptions consoleFixtureOptions(const std::filesystem::path& folder,
                                                   LearningType learning = LearningType::nothing) {
  using Options = ConvertRequestOptions;
  return Options(10, Options::PredictionMode::autoMix, Options::PredictionMode::disabled, KeyboardLanguage::ja_JP,
                 false, false, false, learning, 100, false, folder / "memory", folder, TextReplacer{},
                 SpecialCandidateProviderList{}, Options::TulmaiMode::off(), false, false,
                 Options::TypoCorrectionMode::disabled, std::nullopt);
}

// Owns the folder that its converters and sessions read from, so keep the fixture alive for as
// long as they are in use.
class ConsoleFixtureDictionary {
 public:
  // The words overlap on purpose in reading: キタ belongs to both 北 and 来た, and is also キ followed
  // by タ, just as カナ is 仮名 or カ followed by ナ.
  ConsoleFixtureDictionary() {
    writeFixtureDictionary(dir_.path() / "dictionary",
                           {word(u"仮名", u"カナ", 10, -5), word(u"金", u"カネ", 10, -6), word(u"蚊", u"カ", 10, -7),
                            word(u"名", u"ナ", 10, -8), word(u"北", u"キタ", 10, -5), word(u"来た", u"キタ", 10, -6),
                            word(u"木", u"キ", 10, -7), word(u"田", u"タ", 10, -7)},
                           {{0, {-1, {}}}, {10, {-2, {}}}});
    std::filesystem::create_directories(dir_.path() / "memory");
  }
  const std::filesystem::path& folder() const { return dir_.path(); }
  // Each call builds a new store and converter over the same folder. A test that wants sessions to
  // share a converter must call this once and pass the result on, because session() makes a fresh
  // one each time.
  std::shared_ptr<KanaKanjiConverter> converter() const {
    return std::make_shared<KanaKanjiConverter>(std::make_shared<DicdataStore>(dir_.path() / "dictionary"));
  }
  BrindoSession session(int64_t displayTopN = 5, LearningType learning = LearningType::nothing) const {
    return BrindoSession(converter(), consoleFixtureOptions(folder(), learning), InputStyle::direct(), displayTopN);
  }

 private:
  TempDir dir_;
};

// Keeps the order of the list, and converts to UTF-8 so that tests can compare with plain string
// literals.
inline std::vector<std::string> consoleTexts(const std::vector<Candidate>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(toUtf8(c.text));
  return out;
}

}  // namespace kanakanji::testing
