// Types each line of its input (files, or standard input) into a fresh composition and
// prints the line with its rendering: English and protected stretches as typed,
// Japanese as kana. With --check the lines are "typed<TAB>expected" pairs and the
// figure of those rendered as expected is printed, with every miss; --min makes a figure
// below the given share fail.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionDetector.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/composition/WordJudge.h"
#include "core/dictionaries/EnglishPhraseSpacing.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"
#include "CorpusScore.h"

namespace {

// Command-line driver that runs text through one detector and reports the result in one of several
// modes. Arguments fill a judging context and a set of mode flags, then all input is read into
// memory before the detector is built and its callbacks are bound. The word mode is tried first,
// then scoring, and each returns on its own; otherwise a shared loop handles segment listing,
// checking and plain rendering, in that order of precedence. Exit status is 2 for a usage message,
// help included, and 1 for an unreadable file or a missed minimum.
int Usage() {
  std::cerr << "usage: vastrel-judge [--ai] [--no-correction] [--words] [--check] [--level aggressive|balanced|conservative|manual]"
               " [FILE...]\n"
               "  --ai     full technical-token scan, as for AI-prompt clients\n"
               "  --no-correction  leave earlier words of a line as first rendered, never rewritten\n"
               "  --words  one word per line, report \"word<TAB>rendering\" (single words of letters only)\n"
               "  --segments  print the units and segments of each line\n"
               "  --check  lines \"typed<TAB>expected\"; prints misses and the share rendered as expected\n"
               "  --min PERCENT  with --check: exit with status 1 when fewer are right\n"
               "  --score  lines \"typed<TAB>expected<TAB>kind\"; exact, lenient and detection figures per kind\n"
               "           and per ASCII token class (--misses: print the lines whose tokens differ;\n"
               "           --min: exit with status 1 when fewer lines have their tokens right)\n";
  return 2;
}

// Appends to the list without clearing it, so several files form one sequence in argument order.
// One trailing carriage return is dropped per line; otherwise files with CRLF endings would carry
// it into the judged text and the expected column.
bool ReadLines(std::istream& in, std::vector<std::string>& lines) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vastrel::JudgeContext context;
  bool words = false, check = false, segmentsOut = false, score = false, misses = false;
  // Left empty unless --min is given, which keeps "no threshold" distinct from a threshold of 0.
  std::optional<double> minimum;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ai") {
      context.TechnicalTokens = true;
    } else if (a == "--no-correction") {
      context.CorrectPrevious = false;
    } else if (a == "--words") {
      words = true;
    } else if (a == "--segments") {
      segmentsOut = true;
    } else if (a == "--score") {
      score = true;
    } else if (a == "--misses") {
      misses = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--min" && i + 1 < argc) {
      char* end = nullptr;
      const double m = std::strtod(argv[++i], &end);
      // The whole argument must be a number: "95%" stops at the percent sign and is refused. The
      // range test is written negated so that NaN, for which both comparisons are false, is
      // refused too.
      if (end == argv[i] || *end != '\0' || !(m >= 0 && m <= 100)) return Usage();
      minimum = m;
    } else if (a == "--level" && i + 1 < argc) {
      std::string l = argv[++i];
      if (l == "aggressive") context.Level = vastrel::DetectionLevel::Aggressive;
      else if (l == "balanced") context.Level = vastrel::DetectionLevel::Balanced;
      else if (l == "conservative") context.Level = vastrel::DetectionLevel::Conservative;
      else if (l == "manual") context.Level = vastrel::DetectionLevel::Manual;
      else return Usage();
    } else if (a == "-h" || a == "--help") {
      return Usage();
    } else {
      files.push_back(a);
    }
  }
  std::vector<std::string> lines;
  if (files.empty()) {
    ReadLines(std::cin, lines);
  } else {
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      // One unreadable file ends the run here, before anything has been judged or printed.
      if (!in) {
        std::cerr << "vastrel-judge: cannot read " << f << "\n";
        return 1;
      }
      ReadLines(in, lines);
    }
  }

  auto detector = vastrel::CompositionDetector::CreateDefault(std::nullopt);
  // Without a host the built-in word checker stands in for the spell checker.
  detector->SpellChecker = vastrel::BuiltInWordChecker::SharedHandle();
  // As the session binds it: joined greetings of the phrase table are English.
  detector->IsJoinedEnglishPhrase = [](std::u16string_view lower) { return vastrel::EnglishPhraseSpacing::IsPhrase(lower); };
  // The corrector is built only if the embedded readings are present; without them the two
  // callbacks and the context's corrector are not set here. Both lambdas capture the shared
  // pointer by value, so the corrector lives as long as the detector can call them.
  std::shared_ptr<vastrel::RomajiTypoCorrector> corrector;
  if (vastrel::DictionarySource::EmbeddedBytes("readings.txt")) {
    corrector = std::make_shared<vastrel::RomajiTypoCorrector>(vastrel::RomajiTypoCorrector::Load(detector->SharedRomaji()));
    detector->IsCommonJapanese = [corrector](std::u16string_view s) { return corrector->IsCommonJapanese(s); };
    detector->IsJapaneseWord = [corrector](std::u16string_view s) { return corrector->IsOneWord(s); };
    context.RomajiTypos = corrector;
  }

  // Each line goes in as a word, with blank lines and lines starting with '#' included. The
  // context is not passed on, so --ai, --level and --no-correction have no effect in this mode.
  if (words) {
    std::vector<std::u16string> list;
    for (const auto& l : lines) list.push_back(vastrel::ToUtf16(l));
    std::cout << vastrel::ToUtf8(vastrel::WordJudge::JudgeAll(*detector, list));
    return 0;
  }
  if (score) {
    vastrel::judge::CorpusScore scores;
    const auto romaji = detector->SharedRomaji();
    for (const auto& l : lines) {
      auto row = vastrel::judge::ParseRow(l);
      if (!row) continue;
      const std::u16string got = vastrel::WordJudge::JudgeLine(*detector, row->Typed, context);
      // The converter alone: every key through the romaji table, as kana, no detection.
      std::u16string alone;
      // Only rows of this kind get a converter-only rendering; for other kinds an empty string
      // goes to the score.
      if (row->Kind == u"japanese") {
        std::vector<vastrel::CompositionUnit> units;
        std::u16string pending;
        detector->TypeText(row->Typed, units, pending);
        for (const auto& u : units) alone += u.Kana;
        // Keys still pending after the last unit belong to the rendering too; without this step
        // the end of the line would be lost.
        alone += romaji->ConvertLenient(pending, true);
      }
      // Called for each parsed row whether or not misses are printed, because it also gathers the
      // figures for the report. Its result separates the two labels below: TOKENS when the tokens
      // differ, OTHER when only the rest of the text does.
      const bool tokensDiffer = scores.Add(*row, got, alone);
      if (misses && (tokensDiffer || got != row->Expected))
        std::cout << (tokensDiffer ? "TOKENS\t" : "OTHER\t") << vastrel::ToUtf8(row->Typed) << "\n  want\t"
                  << vastrel::ToUtf8(row->Expected) << "\n  got\t" << vastrel::ToUtf8(got) << "\n";
    }
    std::cout << scores.Report();
    // The threshold applies to the detection share, not to the share of exactly matching lines.
    if (minimum && scores.DetectionShare() < *minimum) {
      std::cerr << "vastrel-judge: below the minimum of " << *minimum << "%\n";
      return 1;
    }
    return 0;
  }
  // Both counters move only for lines that are compared under --check.
  size_t total = 0, right = 0;
  for (const auto& l : lines) {
    if (l.empty() || l[0] == '#') continue;
    std::u16string line = vastrel::ToUtf16(l);
    if (segmentsOut) {
      std::vector<vastrel::CompositionUnit> units;
      std::u16string pending;
      // Typed separately to show the raw units; the segments below are composed from the line
      // itself, not from these units.
      detector->TypeText(line, units, pending);
      std::cout << l << "\n  units:";
      for (const auto& u : units) std::cout << " " << vastrel::ToUtf8(u.Kana) << "/" << vastrel::ToUtf8(u.Raw);
      std::cout << "  pending: " << vastrel::ToUtf8(pending) << "\n  segments:";
      for (const auto& s : vastrel::WordJudge::ComposeSegments(*detector, line, context))
        std::cout << " [" << (s.IsProtected ? "P" : s.IsEnglish ? "E" : "J") << " " << vastrel::ToUtf8(s.Raw)
                  << (s.IsEnglish ? "" : " " + vastrel::ToUtf8(s.Kana)) << "]";
      std::cout << "\n";
      continue;
    }
    if (!check) {
      std::cout << l << "\t" << vastrel::ToUtf8(vastrel::WordJudge::JudgeLine(*detector, line, context)) << "\n";
      continue;
    }
    size_t tab = line.find(u'\t');
    // A line without a tab has nothing to compare with, so it is skipped and not counted in the
    // total.
    if (tab == std::u16string::npos) continue;
    std::u16string typed = line.substr(0, tab);
    std::u16string expected = line.substr(tab + 1);
    // Further columns are cut off, so three-column scoring rows work here as well:
    // "a<TAB>b<TAB>japanese" is typed "a", expected "b".
    if (size_t t2 = expected.find(u'\t'); t2 != std::u16string::npos) expected.resize(t2);
    std::u16string got = vastrel::WordJudge::JudgeLine(*detector, typed, context);
    ++total;
    if (got == expected) {
      ++right;
    } else {
      std::cout << "MISS\t" << vastrel::ToUtf8(typed) << "\n  want\t" << vastrel::ToUtf8(expected) << "\n  got\t"
                << vastrel::ToUtf8(got) << "\n";
    }
  }
  if (check) {
    std::cout << right << " of " << total << " right";
    // The percentage is left out when nothing was compared, which avoids dividing zero by zero.
    if (total) std::cout << " (" << (100.0 * static_cast<double>(right) / static_cast<double>(total)) << "%)";
    std::cout << "\n";
    // With a minimum set, a run that compared nothing fails, even at --min 0. Otherwise 3 right of
    // 4 gives 75, which fails a minimum of 80 and passes one of 75. Without --min, misses are
    // printed but the status stays 0.
    if (minimum && (total == 0 || 100.0 * static_cast<double>(right) / static_cast<double>(total) < *minimum)) {
      std::cerr << "vastrel-judge: below the minimum of " << *minimum << "%\n";
      return 1;
    }
  }
  return 0;
}
