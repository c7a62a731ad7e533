// Converts one reading per line of standard input and prints the best conversion of each, flushing
// after every line, so another program can drive it line by line (conversion quality is compared
// side by side with other engines this way).
//
//   kanakanji-convert [--dictionary DIR] [--nbest N] [--verbose] [--path] [--candidates K]
//                     [--requests [--neural-model FILE]]
//
// --verbose also prints the value and the words (text/reading) of the best path after a tab;
// --path prints, after the conversion, one tab-separated field per word of the best path: its
// surface, reading (katakana), left id and right id separated by spaces (for cost training);
// --candidates K prints the K best distinct whole-reading candidates, one per line, then an empty line;
// --requests runs every reading through the converter with the application's request options, one
// converter for all lines as the application keeps it, and prints each of the four result lists
// (text and value of every candidate), then an empty line: a change that must leave the
// application's candidates alone is checked by comparing this output before and after;
// --neural-model FILE (with --requests) turns the model-assisted conversion on with that model file
// and reports on standard error what became of the model; a build without the model runtime loads
// none, so the lists must be those without the option.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace fs = std::filesystem;
using namespace kanakanji;

namespace {

int usage() {
  std::cerr << "usage: kanakanji-convert [--dictionary DIR] [--nbest N] [--verbose] [--path] [--candidates K] [--requests [--neural-model FILE]] < readings\n";
  return 2;
}

int printRequests(const fs::path& dictionary, const std::optional<fs::path>& neuralModel) {
  // The learning memory is never written (nothing is learned), but its folder must not be the user's.
  const fs::path memory = fs::temp_directory_path() / ("kanakanji-convert-" + std::to_string(::getpid()));
  fs::create_directories(memory);
  auto options = ConvertRequestOptions::application(memory, u"check");
  if (neuralModel) {
    options.tulmaiMode = ConvertRequestOptions::TulmaiMode::on(*neuralModel, 10, false, std::nullopt,
                                                               ConvertRequestOptions::TulmaiVersionDependentMode::makeV3({}));
  }
  KanaKanjiConverter converter(std::make_shared<DicdataStore>(dictionary));
  auto print = [](const char* name, const std::vector<Candidate>& list) {
    std::cout << name;
    for (const auto& c : list) std::cout << '\t' << detail::toUtf8(c.text) << ' ' << c.value;
    std::cout << '\n';
  };
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::u16string reading = nfc(detail::toUtf16(line.substr(0, line.find('\t'))));
    ComposingText text;
    text.insertAtCursorPosition(reading, InputStyle::direct());
    const auto result = converter.requestCandidates(text, options);
    std::cout << detail::toUtf8(reading) << '\n';
    print("main", result.mainResults);
    print("prediction", result.predictionResults);
    print("english", result.englishPredictionResults);
    print("firstClause", result.firstClauseResults);
    std::cout << '\n' << std::flush;
  }
  if (neuralModel) std::cerr << "neural mode: " << converter.tulmStatus() << '\n';
  std::error_code ec;
  fs::remove_all(memory, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";
  int nBest = 10;
  bool verbose = false;
  bool path = false;
  int candidates = 0;
  bool requests = false;
  std::optional<fs::path> neuralModel;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dictionary" && i + 1 < argc) {
      dictionary = argv[++i];
    } else if (arg == "--nbest" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 1000) return usage();
      nBest = static_cast<int>(n);
    } else if (arg == "--candidates" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 1000) return usage();
      candidates = static_cast<int>(n);
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--path") {
      path = true;
    } else if (arg == "--requests") {
      requests = true;
    } else if (arg == "--neural-model" && i + 1 < argc) {
      neuralModel = argv[++i];
    } else {
      return usage();
    }
  }
  std::error_code ec;
  if (!fs::is_directory(dictionary / "louds", ec)) {
    std::cerr << "kanakanji-convert: no system dictionary in " << dictionary << "\n";
    return 1;
  }

  if (neuralModel && !requests) return usage();
  if (requests) return printRequests(dictionary, neuralModel);

  DicdataStore store(dictionary);
  auto state = store.prepareState();
  const Kana2Kanji converter{store};

  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::u16string reading = nfc(detail::toUtf16(line));
    std::u16string best = reading;
    std::string detail;
    if (!reading.empty()) {
      ComposingText text;
      text.insertAtCursorPosition(reading, InputStyle::direct());
      const auto result = converter.buildLattice(text, nBest, false, *state);
      if (candidates > 0) {
        std::vector<Candidate> all;
        for (const auto& path : result.result->getCandidateData()) all.push_back(converter.makeCandidate(path));
        for (const auto& c : topK(uniqueCandidates(all), candidates, CandidateOrder::value)) {
          std::string words;
          for (const auto& e : c.data) words += " " + detail::toUtf8(e.word) + "/" + detail::toUtf8(e.ruby);
          std::cout << detail::toUtf8(c.text) << '\t' << c.value << words << '\n';
        }
        std::cout << '\n' << std::flush;
        continue;
      }
      if (const auto c = converter.bestCandidate(*result.result)) {
        best = c->text;
        if (verbose) {
          detail = "\t" + std::to_string(c->value);
          for (const auto& e : c->data) detail += " " + detail::toUtf8(e.word) + "/" + detail::toUtf8(e.ruby);
        }
        if (path) {
          for (const auto& e : c->data) {
            detail += "\t" + detail::toUtf8(e.word) + " " + detail::toUtf8(e.ruby) + " " + std::to_string(e.lcid) + " " +
                      std::to_string(e.rcid);
          }
        }
      }
    }
    std::cout << detail::toUtf8(best) << detail << '\n' << std::flush;
  }
  return 0;
}
