/*
 * Drives a live core with typed romaji and compares what comes back with fixed expected texts,
 * recording one verdict per check and turning the failure count into the exit value. The steps run
 * in a fixed order on one thread: the binding step first decides whether the learning store may be
 * touched, and the learning steps do nothing without that permission. The candidates seen by the
 * engine learning step are handed on to the session learning step. A failed check does not stop
 * the run, so later steps still report. Sessions are created and destroyed within the step that
 * uses them, while learning, the word cache and the automatic entries are shared by the whole
 * process.
 */
#include "NorvantaIME/Runtime/SelfTestMode.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>

#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"
#include "NorvantaIME/Runtime/AutoDictionaryRegistrar.h"
#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Runtime/SelfCheckDriver.h"
#include "NorvantaIME/Setup/WhatsNew.h"
#include "platform/MainQueue.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using platform::utf16ToUtf8;
using platform::utf8ToUtf16;
using Clock = std::chrono::steady_clock;

// to_chars writes the shortest text that reads back as the same number, so 1.5 s gives "1.5" where
// std::to_string would give "1.500000"; the latter is only the fallback.
std::string seconds(Clock::duration elapsed) {
  const double s = std::chrono::duration<double>(elapsed).count();
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, s);
  return error == std::errc() ? std::string(buffer, end) : std::to_string(s);
}

// An all-blank string has to return early, since npos as a start would make substr throw. For "  a
// b\n" first is 2 and the last kept character is at 4, so three characters remain.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::u16string_view s, std::u16string_view suffix) {
  // The size test must come first: with a longer suffix the subtraction would wrap round and
  // substr would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != std::u16string_view::npos; }

// Whether `path` is `folder` or lies below it, compared as the folders are on disk.
bool isInside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  // Paths are compared part by part, so /tmp/ab is not inside /tmp/a although its text begins the
  // same. If the path runs out first, the mismatch stops before the folder's end and the answer is
  // false.
  const auto [end, _] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  return end == f.end();
}

// Points into the given reply, so it must be called again after the reply variable is reassigned.
// Null stands both for no reply and for a reply without a view.
const CompositionView* viewOf(const std::optional<SessionResult>& reply) {
  return reply && reply->view ? &*reply->view : nullptr;
}

std::string viewTextOrNil(const std::optional<SessionResult>& reply) {
  const auto* view = viewOf(reply);
  return view != nullptr ? utf16ToUtf8(view->text) : "nil";
}

std::string joined(const std::vector<std::u16string>& list, size_t limit) {
  std::string out;
  for (size_t i = 0; i < list.size() && i < limit; ++i) {
    if (i > 0) out += ' ';
    out += utf16ToUtf8(list[i]);
  }
  return out;
}

// A file that can't be opened reads as empty text, so a missing file shows up as a failed
// comparison. Binary mode keeps line ends as they are on disk.
std::u16string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return utf8ToUtf16(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::string uuid() {
  std::random_device random;
  char text[40];
  // The masks set the version digit to 4 and the variant digit to 8, 9, A or B: 0x1ABC & 0x0FFF |
  // 0x4000 gives 4ABC. The text is 36 characters plus the terminator, which fits the 40 bytes.
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", random(), random() & 0xFFFF,
                (random() & 0x0FFF) | 0x4000, (random() & 0x3FFF) | 0x8000, random() & 0xFFFF, random());
  return text;
}

class SelfTest {
 public:
  SelfTest(const NativeCore& core, std::FILE* out) : core_(core), report_(out) {}

  // binding() must stay first because it sets ownLearningFolder_, and engineLearning() must
  // precede sessionLearning(), which needs the candidate list from before any learning.
  int run() {
    binding();
    wholeInputs();
    regressions();
    candidates();
    phrases();
    flip();
    aiApps();
    const auto learnt = engineLearning();
    sessionLearning(learnt);
    registration();
    stress();
    whatsNew();
    if (report_.failures() == 0) {
      report_.print("self-test: all passed");
      return 0;
    }
    report_.print("self-test: " + std::to_string(report_.failures()) + " failed");
    return 1;
  }

 private:
  bool check(const std::string& name, bool passed) { return report_.check(name, passed); }
  void print(const std::string& line) { report_.print(line); }
  // `before` is the text in front of the caret; leaving it out means the session is told nothing
  // about its surroundings.
  TypedText type(SessionHandle s, std::u16string_view text, std::optional<std::u16string_view> before = std::nullopt) {
    return typeIntoSession(core_, text, s, before);
  }
  std::optional<std::string> dataDirectory() const { return core_.dataDirectory(); }
  fs::path dataOrTemporary() const {
    const auto d = dataDirectory();
    return d ? fs::path(*d) : fs::temp_directory_path();
  }

  // The run itself: the library, its names, and the data folder it works in.
  void binding() {
    check("core library loaded from " + NativeCore::bundledLibraryPath(), core_.isLoaded());
    check("all 22 core functions bound (" + std::to_string(core_.boundCount()) + ")", core_.boundCount() == 22);
    const char* temporary = std::getenv("VASTREL_DATA_DIR");
    const auto directory = dataDirectory();
    // Both sides are tested for presence before the comparison, because comparing a string with a
    // null char pointer is undefined.
    check("data directory is the temporary one, not the user's",
          directory && temporary != nullptr && *directory == temporary);
    // The engine's learning is reset below; it must live in the folder this run made, also when
    // the core is missing and cannot name one.
    ownLearningFolder_ = temporary != nullptr && *temporary != '\0' &&
                         isInside(NorvantaConverter::shared().learningFolder(), temporary);
    // When this fails the two learning steps return at once, so this verdict is what shows that
    // they were left out.
    check("engine learning folder is inside the temporary one", ownLearningFolder_);
  }

  void wholeInputs() {
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"kyouhagoogledekensaku \n", u"今日はgoogleで検索"},
        {u"I want to go to the park\n", u"I want to go to the park"},
        {u"google github hello\n", u"google github hello"},
        {u"seeyouagain\n", u"see you again"},
    };
    for (const auto& [typed, expected] : rows) {
      // A new session for each row keeps the composition state of one input from reaching the
      // next.
      const SessionHandle s = core_.createSession();
      const auto result = type(s, typed);
      print("result: " + utf16ToUtf8(result.produced));
      check(trimmed(utf16ToUtf8(typed)), sameText(result.produced, expected));
      core_.destroySession(s);
    }
  }

  void regressions() {
    {
      const SessionHandle s = core_.createSession();
      check("issue 77: reflect + Japanese", sameText(type(s, u"reflectsareta\n").produced, u"reflectされた"));
      core_.destroySession(s);
    }
    auto& words = sharedWordCheckCache();
    const auto start = Clock::now();
    // The counter belongs to the shared cache and earlier steps have already raised it, so only
    // differences mean anything. With counts of 12, 20 and 20 the first pass made 8 checks and the
    // repeat 0, which passes.
    const int c0 = words.spellCheckCount();
    SessionHandle s = core_.createSession();
    const auto text1 = type(s, u"kyouhagoogledekensakusitekekkawomiru\n").produced;
    core_.destroySession(s);
    const int c1 = words.spellCheckCount();
    // The second pass uses a new session, so what spares the checks must be the shared cache and
    // not state kept in the old session.
    s = core_.createSession();
    const auto text2 = type(s, u"kyouhagoogledekensakusitekekkawomiru\n").produced;
    core_.destroySession(s);
    const int c2 = words.spellCheckCount();
    print("issue 114: first checks=" + std::to_string(c1 - c0) + ", repeat checks=" + std::to_string(c2 - c1) +
          ", elapsed=" + seconds(Clock::now() - start) + "s");
    check("issue 114: repeated spelling uses cache", c2 == c1 && sameText(text2, text1));
  }

  void candidates() {
    const SessionHandle s = core_.createSession();
    auto reply = type(s, u"go").last;
    const auto* view = viewOf(reply);
    // The exact order matters beyond this check: the selections below use index 0 for the English
    // word and index 1 for the hiragana.
    check("go preview candidates", view != nullptr && view->candidates == std::vector<std::u16string>{u"go", u"ご"});
    reply = core_.selectCandidate(s, 0);
    check("select English go", viewOf(reply) != nullptr && viewOf(reply)->text == u"go");
    // Committing ends the composition; without it the next letters would be added to this one.
    core_.commit(s);
    type(s, u"go");
    reply = core_.selectCandidate(s, 1);
    check("select hiragana go", viewOf(reply) != nullptr && viewOf(reply)->text == u"ご");
    core_.commit(s);
    reply = type(s, u"egao ").last;
    view = viewOf(reply);
    // The emoji may stand anywhere in the list, so this does not depend on how the candidates are
    // ranked.
    check("emoji candidate", view != nullptr && std::find(view->candidates.begin(), view->candidates.end(),
                                                          u"😊") != view->candidates.end());
    core_.commit(s);
    reply = type(s, u"buresureddo").last;
    view = viewOf(reply);
    check("misspelling suggestion", view != nullptr && view->suggestion && contains(*view->suggestion, u"ブレスレット"));
    // Tab continues the composition from the line above, so nothing may be committed between the
    // two calls.
    reply = type(s, u"\t").last;
    print("corrected: " + viewTextOrNil(reply));
    view = viewOf(reply);
    check("misspelling correction", view != nullptr && (view->text == u"ぶれすれっと" || view->text == u"ブレスレット"));
    core_.commit(s);
    core_.setAppKind(s, AppKind::code);
    // The same letters are typed twice in a code app and only the text before the caret differs:
    // after an assignment they stay ASCII, after a comment marker they compose.
    check("code stays ASCII", sameText(type(s, u"kyouha", u"let value = ").produced, u"kyouha"));
    reply = type(s, u"kyouha", u"// ").last;
    view = viewOf(reply);
    check("comment composes Japanese", view != nullptr && (contains(view->text, u"きょう") || contains(view->text, u"今日")));
    core_.commit(s);
    core_.setAppKind(s, AppKind::disabled);
    check("disabled app passes keys", sameText(type(s, u"kyouha").produced, u"kyouha"));
    core_.setAppKind(s, AppKind::general);
    // Only the end is compared, so whatever the leading newline produces does not affect the
    // verdict.
    check("slash command passes through", endsWith(type(s, u"\n/compact").produced, u"/compact"));
    core_.destroySession(s);
  }

  void phrases() {
    const SessionHandle s = core_.createSession();
    auto reply = type(s, u"yoro").last;
    auto* view = viewOf(reply);
    // Comparing the optional directly with the text also covers a missing hint, since an empty
    // optional equals no value.
    check("phrase hint", view != nullptr && view->suggestion == u"Tab → よろしくお願いいたします。");
    check("Tab inserts phrase", sameText(type(s, u"\t").produced, u"よろしくお願いいたします。"));
    // Enter on the same reading must not insert the phrase, which shows that only Tab accepts the
    // hint.
    check("Enter keeps the reading", !contains(type(s, u"yoro\n").produced, u"お願いいたします"));
    reply = type(s, u"kyou").last;
    view = viewOf(reply);
    // The hint depends on the current day, so the check covers the fixed prefix here and the digit
    // pattern of the inserted text further down.
    check("date hint", view != nullptr && view->suggestion && startsWith(*view->suggestion, u"Tab → "));
    const auto date = utf16ToUtf8(type(s, u"\t\n").produced);
    print("kyou + Tab: " + date);
    check("Tab inserts date", std::regex_search(date, std::regex(R"(^\d{4}/\d{2}/\d{2}$)")));

    struct Key {
      char16_t character;
      int virtualKey;
      bool shift;
    };
    // Spells 100*1.1, then Tab to take the result and Enter to commit it, giving 110. The keys go
    // one at a time through handleKey because '*' needs shift on key 56 and '.' has a key code
    // unlike its character.
    const Key keys[] = {{u'1', 49, false}, {u'0', 48, false}, {u'0', 48, false},
                        {u'*', 56, true},  {u'1', 49, false}, {u'.', 190, false},
                        {u'1', 49, false}, {u'\t', 9, false}, {u'\n', 13, false}};
    std::u16string text;
    for (const auto& key : keys) {
      // Modifier bit 1 is shift; the two empty optionals leave the surrounding text unknown.
      const auto r = core_.handleKey(s, key.virtualKey, key.character, key.shift ? 1 : 0, std::nullopt, std::nullopt);
      applyReply(text, r, std::u16string_view(&key.character, 1));
    }
    check("Tab inserts calculation", sameText(text, u"110"));
    core_.setAppKind(s, AppKind::code);
    reply = type(s, u"yoro", u"// ").last;
    view = viewOf(reply);
    // The view must exist as well: with no composition at all the missing suggestion would prove
    // nothing.
    check("no phrase hint in code apps", view != nullptr && !view->suggestion);
    core_.destroySession(s);
  }

  void flip() {
    const SessionHandle s = core_.createSession();
    const auto typed = type(s, u"korehadefine").last;
    // Keeps a copy of the text before the flip, or nothing when the typing left no view, so that
    // the second flip can be held against it.
    const std::optional<std::u16string> t0 = viewOf(typed) ? std::optional(viewOf(typed)->text) : std::nullopt;
    auto reply = core_.flipLanguage(s, std::nullopt);
    print("flip: " + (t0 ? utf16ToUtf8(*t0) : "nil") + " → " + viewTextOrNil(reply));
    auto* view = viewOf(reply);
    check("flip while composing", view != nullptr && endsWith(view->text, u"define") && (!t0 || view->text != *t0));
    reply = core_.flipLanguage(s, std::nullopt);
    view = viewOf(reply);
    // With no view after the second flip, the check passes only if there was none to begin with.
    check("flip again restores", view != nullptr ? (t0 && view->text == *t0) : !t0);

    core_.commit(s);
    const auto produced = type(s, u"sushi\n").produced;
    // The text before the caret is not what was just committed, so the flip must be refused;
    // otherwise it would delete characters that belong to something else.
    check("flip after commit checks the caret", !core_.flipLanguage(s, u"別の文").has_value());
    type(s, u"sushi\n");
    reply = core_.flipLanguage(s, u"前の文" + produced);
    print("flip after commit: " + utf16ToUtf8(produced) + " → " + viewTextOrNil(reply));
    // The first edit must remove exactly the committed text, counted in UTF-16 units: if 寿司 was
    // produced, deleteBefore has to be 2. A view must come with it, since the text is being
    // composed again.
    check("flip after commit reopens",
          reply && !reply->commits.empty() &&
              reply->commits.front().deleteBefore == static_cast<int64_t>(produced.size()) && reply->view);
    core_.commit(s);
    check("nothing to flip passes the key", !core_.flipLanguage(s, std::nullopt).has_value());
    core_.destroySession(s);
  }

  void aiApps() {
    const SessionHandle s = core_.createSession();
    core_.setAppKind(s, AppKind::ai);
    const auto file = type(s, u"main.pywojikkou\n").produced;
    print("ai: " + utf16ToUtf8(file));
    check("ai keeps file names", startsWith(file, u"main.py"));
    const auto identifier = type(s, u"useStatewotsukau\n").produced;
    // Either kanji or kana is accepted for the verb; what is pinned is that the identifier comes
    // through unchanged.
    check("ai keeps identifiers", endsWith(identifier, u"useStateを使う") || endsWith(identifier, u"useStateをつかう"));
    type(s, u"kyouha");
    // Sends Enter (13) with modifier bit 8, the command key. The reply must be consumed, so that
    // the application does not also receive the Enter, and must carry the composed text.
    const auto reply = core_.handleKey(s, 13, 13, 8, std::nullopt, std::nullopt);
    check("ai command-enter only commits", reply && reply->consumed && !reply->commits.empty());
    core_.destroySession(s);
  }

  // Returns the candidates as they were before anything was learnt, or an empty list when the
  // folder is not this run's own. It resets the store at the start and the end, which is why it
  // needs that guard.
  std::vector<std::u16string> engineLearning() {
    if (!ownLearningFolder_) return {};
    auto& converter = NorvantaConverter::shared();
    converter.resetLearning();
    const auto list = converter.topCandidates(u"つとめる");
    print("つとめる: " + joined(list, 5));
    if (list.size() < 2) {
      check("つとめる has several candidates", false);
      return list;
    }
    // The second candidate is chosen because the first is on top anyway, so its staying there
    // would prove nothing about learning.
    const std::u16string chosen = list[1];
    converter.learn({{u"つとめる", chosen}});
    check("learning puts the chosen candidate first", converter.topCandidates(u"つとめる").front() == chosen);
    // The flush has to come before the folder is listed, as the next check looks for saved files.
    converter.flushLearning();
    const fs::path& folder = converter.learningFolder();
    std::vector<std::string> names;
    std::error_code ec;
    // Errors go into ec and end the loop, so a missing folder leaves the name list empty and fails
    // the check instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string line;
    for (const auto& n : names) line += (line.empty() ? "" : " ") + n;
    print("pembrix files: " + line);
    check("learning is saved in <data>/pembrix", !names.empty());
    converter.resetLearning();
    const auto after = converter.topCandidates(u"つとめる");
    // After the reset the candidate that led at the start must lead again, not the one learnt
    // above.
    check("reset forgets learning", !after.empty() && after.front() == list[0]);
    return list;
  }

  void sessionLearning(const std::vector<std::u16string>& learnt) {
    if (!ownLearningFolder_) return;
    auto& converter = NorvantaConverter::shared();
    const SessionHandle s = core_.createSession();
    const auto reply = type(s, u"tsutomeru ").last;
    const std::vector<std::u16string> shown = viewOf(reply) != nullptr ? viewOf(reply)->candidates
                                                                       : std::vector<std::u16string>{};
    print("tsutomeru: " + joined(shown, 5));
    // The second shown candidate must be one the engine offers but not its first. With engine
    // candidates A, B, C and shown A, B, committing B can prove learning; with shown X, A it
    // can't, as A leads without it.
    if (shown.size() >= 2 && !learnt.empty() && std::find(learnt.begin(), learnt.end(), shown[1]) != learnt.end() &&
        shown[1] != learnt[0]) {
      core_.selectCandidate(s, 1);
      core_.commit(s);
      // The learning the core hands to the main queue runs while the queue is pumped.
      platform::mainQueue().runFor(std::chrono::seconds(1));
      const auto top = converter.topCandidates(u"つとめる");
      check("commit teaches pembrix", !top.empty() && top.front() == shown[1]);
    } else {
      check("tsutomeru shows pembrix candidates", false);
    }
    core_.destroySession(s);
    // Leaves the store as it was found, so the commit above does not influence later conversions.
    converter.resetLearning();
  }

  void registration() {
    // The unique name keeps runs that share a parent folder apart, and the whole folder is removed
    // again once the file checks are done.
    const fs::path folder = dataOrTemporary() / ("autodict-selftest-" + uuid());
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::u16string reading = u"すし", word = u"寿司";
    const fs::path userdict = folder / "userdict.txt", english = folder / "english.txt";
    // The file starts with a byte order mark and its last line has no newline, so appending a word
    // has to begin a new line or it would run into the existing entry.
    std::ofstream(userdict, std::ios::binary) << "\xEF\xBB\xBF" << utf16ToUtf8(kUserDictionaryHeader) << "\n"
                                              << utf16ToUtf8(reading) << "\t" << utf16ToUtf8(word);
    std::ofstream(english, std::ios::binary) << "game sake # 既存\n";

    // Turns an exception into an empty optional. That equals neither true nor false, so a throwing
    // call fails its own check and the run goes on.
    const auto attempt = [](auto&& operation) {
      try {
        return std::optional<bool>(operation());
      } catch (const std::exception&) {
        return std::optional<bool>();
      }
    };
    check("auto: adds user word", attempt([&] { return appendUserWord(u"つとめる", u"勤める", userdict); }) == true);
    check("auto: skips existing user word", attempt([&] { return appendUserWord(reading, word, userdict); }) == false);
    std::u16string text = readText(userdict);
    // Without this the byte order mark would stay attached to the header and the first line would
    // not match.
    std::erase(text, u'\uFEFF');
    std::vector<std::u16string> lines;
    // Splits at newlines and drops empty lines. For "a\n\nb" the pieces start at 0, 2 and 3, the
    // middle one is empty, and start becomes 5, past the size of 4, which ends the loop.
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      if (end > start) lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    check("auto: userdict keeps lines",
          lines == std::vector<std::u16string>{std::u16string(kUserDictionaryHeader), reading + u"\t" + word,
                                               u"つとめる\t勤める"});
    const auto now = std::chrono::system_clock::now();
    check("auto: adds English word with note", attempt([&] { return appendListWord(u"kemari", english, now); }) == true);
    check("auto: skips listed English word", attempt([&] { return appendListWord(u"sake", english, now); }) == false);
    // The note after # must not appear as a word, so the set holds the two original words and the
    // added one.
    check("auto: English list parses note",
          parseWordList(readText(english)) == std::set<std::u16string>{u"game", u"sake", u"kemari"});
    fs::remove_all(folder, ec);

    const AutoWord tsutomeru{AutoWordKind::word, u"つとめる", u"勤める"};
    const auto single = AutoDictionaryNotifier::notificationText({tsutomeru});
    check("auto: notice text", single.first == u"Norvanta" && single.second == u"“勤める”（つとめる）をユーザー辞書に登録しました");
    // An entry of the english kind is shown without its reading, and the count in the text must
    // match the two words passed.
    const auto batch = AutoDictionaryNotifier::notificationText({tsutomeru, {AutoWordKind::english, u"kemari", u"kemari"}});
    check("auto: batched notice",
          batch.second == u"よく使う言葉を 2 語、ユーザー辞書などに登録しました: “勤める”（つとめる）、“kemari”");
    // These three depend on their order: the list is empty, the first forget changes something and
    // returns true, and the same forget again changes nothing and returns false.
    check("auto: no entries yet", core_.autoDictionaryEntries().empty());
    check("auto: forget is saved", core_.autoDictionaryForget(tsutomeru));
    check("auto: forget twice is no change", !core_.autoDictionaryForget(tsutomeru));
  }

  void stress() {
    const auto start = Clock::now();
    const SessionHandle s = core_.createSession();
    // This function is fetched from the bound table and may be null; the cycles then run without
    // the mode switch.
    const auto setDirect = core_.functions().setDirectFunction;
    for (int i = 0; i < 1000; ++i) {
      type(s, u"kyouhagoogledekensaku ");
      // Alternates between the first two candidates from round to round.
      core_.selectCandidate(s, i % 2);
      const auto committed = core_.commit(s);
      // A commit may bring no reply, but if it does, no composition may be left open.
      check("stress commit " + std::to_string(i), !committed || !committed->view);
      if (setDirect != nullptr) setDirect(s, 1);
      type(s, u"hello");
      if (setDirect != nullptr) setDirect(s, 0);
      // Conversion has to work again in the same session right after direct mode is switched off.
      check("stress mode switch " + std::to_string(i), sameText(type(s, u"wsldeshell\n").produced, u"wslでshell"));
    }
    core_.destroySession(s);
    print("1000 native input/candidate/commit/mode cycles in " + seconds(Clock::now() - start) + "s");
  }

  void whatsNew() {
    constexpr const char* document = R"({"entries": [
      {"id": "a", "version": "0.1.5", "title": "A", "summary": "", "steps": [], "try": "yoro", "keys": "Tab"},
      {"id": "n", "version": "next", "title": "N", "summary": "", "steps": []},
      {"id": "b", "version": "0.1.6", "title": "B", "summary": "", "steps": []},
      {"id": "c", "version": "0.1.7", "title": "C", "summary": "", "steps": []}]})";
    // The parts compare as numbers, so 10 is above 9, and a missing part counts as zero, so 1.0
    // equals 1.0.0.
    check("whatsnew: compare numbers", whatsnew::compareVersions("0.1.10", "0.1.9") == 1 &&
                                           whatsnew::compareVersions("1.0", "1.0.0") == 0 &&
                                           whatsnew::compareVersions("0.1.5", "0.1.6") == -1);
    check("whatsnew: next is not a version", !whatsnew::compareVersions("next", "0.1.5").has_value());
    // If decoding fails the list is empty, the id comparison below is false, and entries[0] is
    // never reached.
    const auto entries = whatsnew::decode(document).value_or(std::vector<WhatsNewEntry>{});
    const auto ids = [](const std::vector<WhatsNewEntry>& list) {
      std::vector<std::string> out;
      for (const auto& e : list) out.push_back(e.id);
      return out;
    };
    using Ids = std::vector<std::string>;
    check("whatsnew: parse", ids(entries) == Ids{"a", "n", "b", "c"} && entries[0].example == "yoro" &&
                                 entries[0].keys == "Tab");
    const auto decide = [&](std::optional<std::string> seen, bool onboarding, const char* current,
                            std::optional<std::vector<WhatsNewEntry>> list = std::nullopt, bool neverAsk = false,
                            bool later = false) {
      return decideWhatsNew(seen, onboarding, current, list, neverAsk, later, entries);
    };
    // The ids must match in order too, so the newest-first listing is part of what is tested.
    const auto shows = [&](const WhatsNewDecision& d, const Ids& expected) {
      return d.kind == WhatsNewDecision::Kind::show && ids(d.entries) == expected;
    };
    using Kind = WhatsNewDecision::Kind;
    // Counting from 0.1.4 up to the current 0.1.6 takes in 0.1.5 and 0.1.6 but leaves out 0.1.7.
    check("whatsnew: no record + onboarding seen counts from 0.1.4", shows(decide(std::nullopt, true, "0.1.6"), {"b", "a"}));
    check("whatsnew: first install does not ask", decide(std::nullopt, false, "0.1.6").kind == Kind::markSeen);
    check("whatsnew: only newer than last seen", shows(decide("0.1.5", true, "0.1.6"), {"b"}));
    bool nextIgnored = shows(decide("0.1.6", true, "0.1.7"), {"c"});
    // The second half, a list holding nothing but "next" entries, is tried only if the first held;
    // both feed one verdict.
    if (nextIgnored) {
      std::vector<WhatsNewEntry> onlyNext;
      for (const auto& e : entries) {
        if (e.version == "next") onlyNext.push_back(e);
      }
      nextIgnored = decide("0.1.5", true, "0.1.6", onlyNext).kind == Kind::markSeen;
    }
    check("whatsnew: next is ignored", nextIgnored);
    check("whatsnew: same version does nothing", decide("0.1.6", true, "0.1.6").kind == Kind::nothing);
    check("whatsnew: never ask again", decide("0.1.5", true, "0.1.6", std::nullopt, true).kind == Kind::markSeen);
    // Unlike the refusal for good above, putting it off does not mark the version as seen, so the
    // question stays open.
    check("whatsnew: later waits a day", decide("0.1.5", true, "0.1.6", std::nullopt, false, true).kind == Kind::nothing);
    const auto bundled = whatsnew::packagedEntries();
    std::set<std::string> distinct;
    for (const auto& e : bundled) distinct.insert(e.id);
    // The set drops repeated ids, so equal sizes mean that no id occurs twice.
    check("whatsnew: bundled entries",
          bundled.size() > 6 && whatsNewEntriesAreValid(bundled) && distinct.size() == bundled.size());
  }

  // Held by reference, so the core must outlive the run.
  const NativeCore& core_;
  CheckReport report_;
  bool ownLearningFolder_ = false;
};

}  // namespace

int runSelfTest(const NativeCore& core, std::FILE* out) { return SelfTest(core, out).run(); }

}  // namespace norvanta
