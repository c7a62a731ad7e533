// The engine's console: one request per line of standard input (typing, or a command beginning
// with ":"; ":h" lists them), answered with the composing text, the page of candidates with their
// indices, the session's message and any error.
//
//   kanakanji-console [--input-style direct|roman2kana] [--page-size N] [--user-dictionary FILE]
//                     [--dictionary DIR] [--memory DIR] [--ngram PREFIX] [--model FILE]
//                     [--replay FILE] [--dump-folder DIR] [--replace-any-file]
//
// --replay runs the lines of a file (a history dump) before standard input, without its ":dump"
// lines; --dump-folder keeps every ":dump" inside one folder; --replace-any-file lets ":dump"
// replace a file that is not an earlier dump. --ngram names the n-gram model files ":tc" scores
// with; --model switches the neural assist on over a model file (":ip" and ":tc" use it).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"
#include "KanaKanjiEngine/Console/BrindoCommandLine.h"
#include "KanaKanjiEngine/Console/BrindoSession.h"

namespace fs = std::filesystem;
using namespace kanakanji;

namespace {

// parseArguments fills this once and the rest of the run only reads it. An empty optional means
// the option was not given, which is how main, typoConfig and ConsolePrinter choose their
// fallbacks.
struct ConsoleArguments {
  InputStyle inputStyle = InputStyle::direct();
  int64_t pageSize = 9;
  std::optional<fs::path> userDictionary;
  std::optional<fs::path> dictionary;
  std::optional<fs::path> memory;
  std::optional<std::string> ngramPrefix;
  std::optional<fs::path> model;
  std::optional<fs::path> replay;
  BrindoSession::DumpPolicy dumpPolicy;
};

// The 2 goes straight back as main's exit status, which sets a bad command line apart from the 1
// that later startup failures return.
int usage(const std::string& problem) {
  std::cerr << "kanakanji-console: " << problem << "\n"
            << "usage: kanakanji-console [--input-style direct|roman2kana] [--page-size N] [--user-dictionary FILE]\n"
               "                         [--dictionary DIR] [--memory DIR] [--ngram PREFIX] [--model FILE]\n"
               "                         [--replay FILE] [--dump-folder DIR] [--replace-any-file]\n";
  return 2;
}

// Gives back the text of the first problem, or nullopt when the whole line was understood. On a
// problem, out keeps whatever was parsed before it. An option given twice keeps its last value.
std::optional<std::string> parseArguments(int argc, char** argv, ConsoleArguments& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // Must come before the test for a value: this option takes none, so as the last argument it
    // would otherwise be refused.
    if (arg == "--replace-any-file") {
      out.dumpPolicy.replaceAnyFile = true;
      continue;
    }
    // The option name has not been looked at yet, so a known option without its value and an
    // unknown last word share one message.
    if (!hasValue) return "missing value or unknown option " + arg;
    // The next argument is taken whatever it looks like: in "--model --replay x" the model becomes
    // "--replay", and then "x" is refused as the last word.
    const std::string value = argv[++i];
    if (arg == "--input-style") {
      if (value == "direct") {
        out.inputStyle = InputStyle::direct();
      } else if (value == "roman2kana") {
        out.inputStyle = InputStyle::roman2kana();
      } else {
        return "unknown input style " + value;
      }
    } else if (arg == "--page-size") {
      // Zero shows no candidates (":cfg displayTopN=N" changes it later); negative sizes mean nothing.
      const auto n = parseConsoleInteger(value);
      if (!n || *n < 0) return "the page size must be a number from 0 up, not " + value;
      out.pageSize = *n;
    } else if (arg == "--user-dictionary") {
      out.userDictionary = value;
    } else if (arg == "--dictionary") {
      out.dictionary = value;
    } else if (arg == "--memory") {
      out.memory = value;
    } else if (arg == "--ngram") {
      out.ngramPrefix = value;
    } else if (arg == "--model") {
      out.model = value;
    } else if (arg == "--replay") {
      out.replay = value;
    } else if (arg == "--dump-folder") {
      out.dumpPolicy.folder = value;
    } else {
      return "unknown option " + arg;
    }
  }
  return std::nullopt;
}

// The console's own learning memory, apart from the input method's.
fs::path defaultMemoryFolder() {
  // Only an absolute path counts. An unset, empty or relative value falls through to HOME, so the
  // memory never depends on the current directory through these variables.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return fs::path(data) / "norvanta" / "console";
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    return fs::path(home) / ".local" / "share" / "norvanta" / "console";
  }
  // The user id in the name gives users who share one temporary directory different folders.
  return fs::temp_directory_path() / ("kanakanji-console-" + std::to_string(::getuid()));
}

// Turns the bounds of a parsed command into the converter's configuration. An n-gram prefix wins
// over the other language model, even when --model is given too; noCorrectionReason follows the
// same order.
ExperimentalTypoCorrectionConfig typoConfig(const BrindoSessionRequest::TypoCorrection& tc,
                                            const std::optional<std::string>& ngramPrefix) {
  ExperimentalTypoCorrectionConfig::LanguageModel model = ExperimentalTypoCorrectionConfig::TulmLanguageModel{};
  if (ngramPrefix) model = ExperimentalTypoCorrectionConfig::NGramLanguageModel{toUtf16(*ngramPrefix)};
  // The command already bounds n-best, beam and top-k; a step limit beyond int is no limit.
  std::optional<int> maxSteps;
  // Clamped while still 64 bits wide, because a bare cast would change the number: 5000000000
  // becomes 2147483647 here, not 705032704. An absent limit stays absent.
  if (tc.maxSteps) maxSteps = static_cast<int>(std::clamp<int64_t>(*tc.maxSteps, INT_MIN, INT_MAX));
  return ExperimentalTypoCorrectionConfig(model, static_cast<int>(tc.beamSize), static_cast<int>(tc.topK),
                                          static_cast<int>(tc.nBest), maxSteps, tc.alpha, tc.beta, tc.gamma);
}

// Runs one line at a time against the session and writes the answer to standard output. It keeps
// references only, so the session and the arguments must outlive it; main declares both before it.
class ConsolePrinter {
 public:
  ConsolePrinter(BrindoSession& session, const ConsoleArguments& arguments) : session_(session), arguments_(arguments) {}

  // False when the session ends.
  bool run(const std::string& line, BrindoLineSource source) {
    // Malformed, skipped and failed lines return true after their message, so one bad line does
    // not end a replay or a typed session.
    const auto outcome = runBrindoCommandLine(session_, line, source);
    switch (outcome.kind) {
      case BrindoCommandLineOutcome::Kind::malformed:
        std::cout << "error: not a command: " << line << " (:h lists the commands)\n";
        return true;
      case BrindoCommandLineOutcome::Kind::skippedDump:
        std::cout << "skipped: a replayed file does not write dumps\n";
        return true;
      case BrindoCommandLineOutcome::Kind::failed:
        std::cout << "error: " << outcome.error << "\n";
        return true;
      case BrindoCommandLineOutcome::Kind::executed:
        break;
    }
    // Only an executed line gets this far, and the result is dereferenced without a further test.
    // A new outcome kind needs its own return above unless it carries a result too.
    const auto& result = *outcome.result;
    print(result);
    // The corrections are requested here, after the command itself has run, because the
    // configuration needs the n-gram prefix from the command line.
    if (const auto* tc = result.submittedCommand.as<BrindoSessionRequest::TypoCorrection>()) typoCorrections(*tc);
    if (result.submittedCommand.as<BrindoSessionRequest::PredictInput>() &&
        result.action == BrindoSession::Action::noAction) {
      // A prediction that led to no action would otherwise look like an unchanged state, so the
      // converter's status is added as the reason when there is one.
      const std::string& status = session_.converter().tulmStatus();
      std::cout << "prediction: none" << (status.empty() ? "" : " (" + status + ")") << "\n";
    }
    return result.action != BrindoSession::Action::quit;
  }

 private:
  void print(const BrindoSession::ExecutionResult& r) const {
    if (!r.leftSideContext.empty()) std::cout << "left: " << toUtf8(r.leftSideContext) << "\n";
    std::cout << "composing: " << toUtf8(r.composingText.convertTarget());
    if (!r.composingText.isAtEndIndex()) std::cout << " (cursor " << r.composingText.convertTargetCursorPosition() << ")";
    std::cout << "\n";
    if (!r.rightSideContext.empty()) std::cout << "right: " << toUtf8(r.rightSideContext) << "\n";
    if (!r.candidates.empty()) {
      std::cout << "candidates: " << r.candidates.size() << ", page " << r.page << "\n";
      // Numbering starts from the page's place in the whole list, not from zero: a page that
      // starts at 9 prints 9, 10 and so on.
      int64_t index = r.displayedCandidateStartIndex;
      for (const auto& c : r.displayedCandidates) std::cout << "  " << index++ << " " << toUtf8(c.text) << "\n";
    }
    if (r.message) std::cout << "message: " << *r.message << "\n";
    // Pushes the answer out at once, even when output goes to a pipe or a file.
    std::cout << std::flush;
  }

  void typoCorrections(const BrindoSessionRequest::TypoCorrection& tc) const {
    const auto result = session_.experimentalRequestTypoCorrection(typoConfig(tc, arguments_.ngramPrefix));
    if (result.candidates.empty()) {
      std::cout << "typo corrections: none" << noCorrectionReason() << "\n";
      return;
    }
    std::cout << "typo corrections:\n";
    for (const auto& c : result.candidates) {
      std::cout << "  " << toUtf8(c.correctedInput) << " " << toUtf8(c.convertedText) << " score " << c.score << "\n";
    }
  }

  // Explains an empty result by checking what the configuration depended on, in typoConfig's
  // order: n-gram files first, then the model.
  std::string noCorrectionReason() const {
    if (arguments_.ngramPrefix) {
      for (const char* suffix : {"_c_abc.marisa", "_u_abx.marisa", "_u_xbc.marisa", "_r_xbx.marisa"}) {
        // The prefix is joined as plain text, not as a folder: "/m/lm" gives "/m/lm_c_abc.marisa".
        // Only the first file not found is named.
        const std::string file = *arguments_.ngramPrefix + suffix;
        std::error_code ec;
        // With the error code, a path that cannot be examined counts as not found instead of
        // throwing.
        if (!fs::exists(file, ec)) return " (no n-gram model file " + file + ")";
      }
      // With all four files present there is no reason to offer, so the output is a bare "none".
      return "";
    }
    if (arguments_.model) return " (" + session_.converter().tulmStatus() + ")";
    return " (no language model: give --ngram or --model)";
  }

  BrindoSession& session_;
  const ConsoleArguments& arguments_;
};

}  // namespace

int main(int argc, char** argv) {
  ConsoleArguments arguments;
  if (const auto problem = parseArguments(argc, argv, arguments)) return usage(*problem);

  const fs::path memory = arguments.memory.value_or(defaultMemoryFolder());
  std::error_code ec;
  // A folder that already exists is not an error, so later runs reuse the same memory.
  fs::create_directories(memory, ec);
  if (ec) {
    std::cerr << "kanakanji-console: cannot make the learning-memory folder " << memory << ": " << ec.message() << "\n";
    return 1;
  }
  ConvertRequestOptions options = ConvertRequestOptions::application(memory, u"console");
  if (arguments.model) {
    // The inference limit is read from the current mode before the assignment replaces it, so the
    // preset's limit carries over.
    options.tulmaiMode = ConvertRequestOptions::TulmaiMode::on(
        *arguments.model, options.tulmaiMode.inferenceLimit, false, std::nullopt,
        ConvertRequestOptions::TulmaiVersionDependentMode::makeV3({}));
  }

  std::vector<BrindoUserDictionaryItem> words;
  try {
    words = BrindoSession::parseUserDictionaryItems(arguments.userDictionary);
  } catch (const BrindoSession::SessionError& e) {
    std::cerr << "kanakanji-console: " << e.error.errorDescription() << "\n";
    return 1;
  }

  // Optional because the two branches build the session differently inside the try block, while it
  // has to live on after it.
  std::optional<BrindoSession> session;
  try {
    if (arguments.dictionary) {
      // Tests for the "louds" subfolder before building the store, so a mistyped path ends here
      // with a message. The error code overload returns false for a missing folder and does not
      // throw.
      if (!fs::is_directory(*arguments.dictionary / "louds", ec)) {
        std::cerr << "kanakanji-console: no dictionary in " << *arguments.dictionary << "\n";
        return 1;
      }
      session.emplace(std::make_shared<KanaKanjiConverter>(std::make_shared<DicdataStore>(*arguments.dictionary)),
                      options, arguments.inputStyle, arguments.pageSize, "main", false, words);
    } else {
      session.emplace(
          BrindoSession::withDefaultDictionary(options, false, arguments.inputStyle, arguments.pageSize, false, words));
    }
  } catch (const ResourceBundleError& e) {
    std::cerr << "kanakanji-console: " << e.what() << "\n";
    return 1;
  }
  // Set before any line runs, so the first ":dump" already obeys it.
  session->setDumpPolicy(arguments.dumpPolicy);
  ConsolePrinter printer(*session, arguments);

  if (arguments.replay) {
    std::ifstream in(*arguments.replay, std::ios::binary);
    if (!in) {
      std::cerr << "kanakanji-console: cannot read " << *arguments.replay << "\n";
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      // Binary mode leaves the carriage return of a CRLF file in place; removed here, "abc\r" runs
      // as "abc".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::cout << "> " << line << "\n";
      // A quit inside the replayed file ends the program, and standard input is never read.
      if (!printer.run(line, BrindoLineSource::replayed)) return 0;
    }
  }

  // A terminal already shows what is typed, so it gets a prompt; piped lines are echoed instead,
  // which keeps each answer next to its request.
  const bool interactive = ::isatty(STDIN_FILENO) != 0;
  if (interactive) std::cout << "kanakanji-console: type a reading, or :h for the commands\n";
  for (;;) {
    if (interactive) std::cout << "> " << std::flush;
    std::string line;
    // End of input finishes the loop just as a quit does, with exit status 0.
    if (!std::getline(std::cin, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!interactive) std::cout << "> " << line << "\n";
    if (!printer.run(line, BrindoLineSource::typed)) break;
  }
  return 0;
}
