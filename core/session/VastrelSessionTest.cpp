#include "core/session/VastrelSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
namespace vk = VirtualKeys;

// Tests in this program create sessions through the interface too, and a session prepares
// its data directory: none of them may touch the user's own one.
const bool kOwnDataDirectory = [] {
  // Named, not made: only a test that creates a session creates the folder.
  if (std::getenv("VASTREL_DATA_DIR") == nullptr)
    setenv("VASTREL_DATA_DIR", (fs::temp_directory_path() / ("vastrel-core-tests-" + std::to_string(getpid()))).c_str(), 1);
  return true;
}();

// Every reading converts to itself in katakana-free brackets, so commits are easy to read.
class EchoConverter final : public IKanjiConverter {
 public:
  std::optional<std::u16string> Convert(std::u16string_view hiragana) override { return std::u16string(hiragana); }
  std::optional<std::vector<ConversionClause>> ConvertClauses(std::u16string_view hiragana,
                                                              const std::optional<std::u16string>&) override {
    return std::vector<ConversionClause>{{std::u16string(hiragana), std::u16string(hiragana)}};
  }
};

std::u16string CommittedText(const SessionResult& r) {
  std::u16string text;
  for (const auto& e : r.Commits) text += e.Text;
  return text;
}

class VastrelSessionTest : public ::testing::Test {
 protected:
  VastrelSessionTest() {
    auto detector = CompositionDetector::FromLists({u"kyou", u"tenki"}, {u"hello", u"world"}, u"");
    session = std::make_unique<VastrelSession>(std::move(detector), std::make_shared<EchoConverter>(),
                                               CompositionOptions(), [this] { return settings; },
                                               [this] { return now; });
  }

  void Set(const std::function<void(Settings&)>& change) {
    Settings s = *settings;
    change(s);
    settings = std::make_shared<const Settings>(std::move(s));
  }

  // One printable key as the interface passes it.
  SessionResult Key(char16_t ch, std::optional<std::u16string> before = std::nullopt, bool command = false) {
    int code = ch;
    if (ch >= u'a' && ch <= u'z') code = 'A' + (ch - u'a');
    if (ch >= u'0' && ch <= u'9') code = ch;
    else if (ch == u' ') code = vk::Space;
    else if (!(ch >= u'a' && ch <= u'z')) code = 0xDE;
    now += 10;
    return session->HandleKey(code, ch, false, false, false, command, before, std::nullopt);
  }
  SessionResult Type(std::u16string_view text, std::optional<std::u16string> before = std::nullopt) {
    SessionResult last;
    for (char16_t c : text) last = Key(c, before);
    return last;
  }

  std::shared_ptr<const Settings> settings = std::make_shared<const Settings>();
  int64_t now = 1000;
  std::unique_ptr<VastrelSession> session;
};

TEST_F(VastrelSessionTest, LettersComposeAndTheViewFollows) {
  const auto r = Key(u'k');
  EXPECT_TRUE(r.Consumed);
  EXPECT_TRUE(r.Commits.empty());
  ASSERT_TRUE(r.View);
  EXPECT_TRUE(session->IsComposing());
}

// A key's release keeps the view its press built: every answer must equal the one a session
// that builds the view again gives, whatever the key did (composed, converted, selected,
// committed, flipped the mode, was held with Shift or Control).
TEST(VastrelSessionRelease, KeptViewsAnswerAsViewsBuiltAgain) {
  struct Key {
    int vk;
    char16_t ch;
    bool shift = false, control = false;
  };
  const auto letters = [](std::u16string_view text) {
    std::vector<Key> keys;
    for (char16_t c : text) {
      if (c == u' ') keys.push_back({vk::Space, u' '});
      else if (c >= u'A' && c <= u'Z') keys.push_back({c, c, true});
      else if (c >= u'a' && c <= u'z') keys.push_back({'A' + (c - u'a'), c});
      else keys.push_back({0xBA, c});
    }
    return keys;
  };
  const auto join = [](std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::vector<Key>> scripts = {
      letters(u"kyouhatenki"),
      join(letters(u"kyou"), {{vk::Space, u' '}, {vk::Space, u' '}, {vk::Down, 0}, {vk::Return, u'\r'}}),
      join(letters(u"hello world"), {{vk::Back, 8}, {vk::Back, 8}, {vk::Escape, 27}}),
      join(letters(u"tenkiHello"), {{vk::Tab, 9}, {vk::Tab, 9, true}, {vk::F7, 0}, {vk::F7, 0}, {vk::Return, u'\r'}}),
      join(letters(u"kyou"), {{'C', u'c', false, true}, {vk::Space, u' ', true}, {vk::Return, u'\r'}}),
      join(letters(u"a,b.c?"), letters(u" World kyou")),
  };
  for (size_t n = 0; n < std::size(scripts); ++n) {
    auto make = [](bool keep) {
      CompositionOptions options;
      options.KeepViewOnRelease = keep;
      return std::make_unique<VastrelSession>(
          CompositionDetector::FromLists({u"kyou", u"tenki"}, {u"hello", u"world"}, u""), std::make_shared<EchoConverter>(),
          options, [] { return std::make_shared<const Settings>(); }, [] { return int64_t{1000}; });
    };
    auto kept = make(true);
    auto built = make(false);
    for (size_t k = 0; k < scripts[n].size(); ++k) {
      const Key& key = scripts[n][k];
      auto press = [&](VastrelSession& s) {
        const std::optional<char16_t> ch = key.ch ? std::optional<char16_t>(key.ch) : std::nullopt;
        return s.HandleKey(key.vk, ch, key.shift, key.control, false, false, u"", std::nullopt).ToJson();
      };
      ASSERT_EQ(press(*kept), press(*built)) << "script " << n << ", key " << k;
    }
  }
}

TEST_F(VastrelSessionTest, PassThroughGatesKeepTheComposition) {
  Type(u"ka");
  const auto shown = Key(u'k').View;
  ASSERT_TRUE(shown);
  struct Case {
    const char* name;
    std::function<void()> on, off;
  };
  const Case cases[] = {
      {"direct mode", [&] { session->SetDirect(true); }, [&] { session->SetDirect(false); }},
      {"game profile", [&] { session->SetProfile(AppProfile::Game); }, [&] { session->SetProfile(AppProfile::General); }},
      {"switched off", [&] { Set([](Settings& s) { s.Enabled = false; }); },
       [&] { Set([](Settings& s) { s.Enabled = true; }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.on();
    const auto r = Key(u'a');
    EXPECT_FALSE(r.Consumed);
    EXPECT_TRUE(r.Commits.empty());
    ASSERT_TRUE(r.View);
    EXPECT_EQ(*r.View, *shown) << "the view last shown";
    EXPECT_TRUE(session->IsComposing());
    EXPECT_FALSE(session->FlipLanguage(u"x"));
    c.off();
  }
}

TEST_F(VastrelSessionTest, ModifierPressesReachTheControllerAroundTheKey) {
  Type(u"kak");
  // Control+H deletes while composing: the session sends the Control press ahead of the key.
  auto r = session->HandleKey('H', std::nullopt, false, true, false, false, std::nullopt, std::nullopt);
  EXPECT_TRUE(r.Consumed);
  ASSERT_TRUE(r.View);
  EXPECT_EQ(r.View->Text, u"か");
  // Command+C commits and the shortcut reaches the client.
  r = session->HandleKey('C', u'c', false, false, false, true, std::nullopt, std::nullopt);
  EXPECT_FALSE(r.Consumed);
  EXPECT_EQ(CommittedText(r), u"か");
  EXPECT_FALSE(session->IsComposing());
}

TEST_F(VastrelSessionTest, SigilWordsPassThroughUntilTheWordEnds) {
  EXPECT_FALSE(Key(u'$', u"echo ").Consumed);
  EXPECT_FALSE(Key(u'h', u"echo $").Consumed);
  EXPECT_FALSE(Key(u'o', u"echo $h").Consumed);
  EXPECT_TRUE(session->Sigil().IsActive());
  EXPECT_FALSE(session->IsComposing());
  // A space ends the word; the next letters compose again.
  Key(u' ', u"echo $ho");
  EXPECT_FALSE(session->Sigil().IsActive());
  EXPECT_TRUE(Key(u'k', u"echo $ho ").Consumed);

  SessionResult r = session->CommitPending();
  Set([](Settings& s) { s.SigilWordsDirect = false; });
  EXPECT_TRUE(Key(u'$', u"a ").Consumed) << "with the setting off the sigil composes";
}

TEST_F(VastrelSessionTest, CommandReturnInAnAiPromptCommits) {
  session->SetAiPrompt(true);
  EXPECT_TRUE(session->AiPrompt());
  Type(u"hello");
  const auto r = session->HandleKey(vk::Return, u'\r', false, false, false, true, std::nullopt, std::nullopt);
  EXPECT_TRUE(r.Consumed);
  EXPECT_EQ(CommittedText(r), u"hello");
  EXPECT_FALSE(session->IsComposing());
}

TEST_F(VastrelSessionTest, CodeLinesPassWhileCommentsCompose) {
  session->SetProfile(AppProfile::Code);
  EXPECT_TRUE(session->CodeInput());
  auto r = Key(u'x', u"int ");
  EXPECT_FALSE(r.Consumed);
  EXPECT_EQ(session->CodeLine().Text(), u"int x");
  r = Key(u'y');  // no text given: the tracked line stands in
  EXPECT_FALSE(r.Consumed);
  EXPECT_EQ(session->CodeLine().Text(), u"int xy");

  // A comment composes; the controller sees only the last 20 units of the line.
  const std::u16string line = u"int a; // 0123456789abcdefg ";
  ASSERT_GT(line.size(), 20u);
  r = Key(u'k', line);
  EXPECT_TRUE(r.Consumed);
  EXPECT_EQ(session->Controller().CaretBefore(), line.substr(line.size() - 20));
  session->CommitPending();

  // Japanese on the line lets code compose too; Return in the Code profile ends it.
  session->SetCodeJapanese(true);
  EXPECT_TRUE(Key(u'k', u"x = ").Consumed);
  session->CommitPending();
  EXPECT_FALSE(session->HandleKey(vk::Return, u'\r', false, false, false, false, u"x = k", std::nullopt).Consumed);
  EXPECT_FALSE(session->CodeJapanese());
}

TEST_F(VastrelSessionTest, TrimmedContextNeverStartsWithHalfASurrogatePair) {
  session->SetCodeInput(true);
  // 19 units and a pair, the pair's low half first in the last 20.
  std::u16string line = u"// ";
  line += u"\U0001F600";
  line += u"0123456789012345678";
  ASSERT_EQ(line.size(), 24u);
  const std::u16string comment = u"// abcdef" + line;
  Key(u'k', comment);
  const auto& seen = session->Controller().CaretBefore();
  ASSERT_TRUE(seen && !seen->empty());
  EXPECT_LE(seen->size(), 20u);
  EXPECT_FALSE(seen->front() >= 0xDC00 && seen->front() <= 0xDFFF);
}

TEST_F(VastrelSessionTest, AClosingQuoteCommitsAndReachesTheClient) {
  session->SetCodeInput(true);
  EXPECT_TRUE(Key(u'a', u"s = \"").Consumed) << "inside a string literal";
  const auto r = Key(u'"');
  EXPECT_FALSE(r.Consumed);
  EXPECT_EQ(CommittedText(r), u"a");
  EXPECT_FALSE(session->IsComposing());
  EXPECT_EQ(session->CodeLine().Text(), u"s = \"a\"");
}

TEST_F(VastrelSessionTest, ModeSettersAndRoleKeys) {
  session->SetCodeJapanese(true);
  EXPECT_FALSE(session->CodeJapanese()) << "only while code input is on";
  session->SetCodeInput(true);
  session->SetCodeJapanese(true);
  session->SetCodeTerminal(true);
  EXPECT_FALSE(session->CodeJapanese()) << "a change of focus kind ends it";
  session->SetCodeInput(false);

  EXPECT_FALSE(session->HandleRoleKey(vk::Convert)) << "not composing";
  Key(u'k');
  EXPECT_FALSE(session->HandleRoleKey(vk::Convert)) << "separate key roles off";
  Set([](Settings& s) { s.SeparateKeyRoles = true; });
  EXPECT_FALSE(session->HandleRoleKey(vk::Space));
  EXPECT_TRUE(session->HandleRoleKey(vk::NonConvert));

  EXPECT_TRUE(session->CanDeleteSurrounding());
  session->SetCanDeleteSurrounding(false);
  EXPECT_FALSE(session->CanDeleteSurrounding());
}

TEST_F(VastrelSessionTest, CaretAwareCodeLineOperations) {
  EXPECT_FALSE(session->SetCodeLine(true, u"x"));
  session->SetCodeInput(true);
  EXPECT_FALSE(session->SetCodeLine(true, u"// note")) << "not a code line";
  EXPECT_TRUE(session->SetCodeLine(true, u"x = "));
  EXPECT_FALSE(session->SetCodeLine(true, std::nullopt)) << "already on";
  EXPECT_FALSE(session->CodeEnglishAt(std::nullopt));
  session->CaretMoved(vk::Return, false);
  EXPECT_TRUE(session->CodeJapanese());
  session->CaretMoved(vk::Left, false);
  EXPECT_FALSE(session->CodeJapanese());
  EXPECT_TRUE(session->CodeEnglishAt(u"x = "));
  EXPECT_EQ(session->SyncCodeLine(std::nullopt), u"x = ");
}

// ---- a client that keeps its document ----------------------------------------------------

// An application's text field: every result is applied to its document, and each key goes
// with the text before the caret, or, like the application, with none while marked text shows.
class LiveDocumentTest : public ::testing::Test {
 protected:
  void Make(bool contextWhileMarked) {
    auto detector = CompositionDetector::FromLists({u"kyou"}, {u"hello", u"world", u"make", u"kite"}, u"");
    session = std::make_unique<VastrelSession>(std::move(detector), std::make_shared<EchoConverter>(),
                                               CompositionOptions(), [this] { return settings; },
                                               [this] { return now; });
    document.clear();
    marked = false;
    this->contextWhileMarked = contextWhileMarked;
  }
  SessionResult Key(char16_t ch) {
    const int code = ch == u' ' ? vk::Space : ch == u'\r' ? vk::Return : 'A' + (ch - u'a');
    now += 10;
    std::optional<std::u16string> before;
    if (contextWhileMarked || !marked) before = document;
    SessionResult r = session->HandleKey(code, ch, false, false, false, false, before, std::u16string());
    for (const auto& edit : r.Commits) {
      document.erase(document.size() - std::min<size_t>(document.size(), static_cast<size_t>(edit.DeleteBefore)));
      document += edit.Text;
    }
    if (!r.Consumed) document += ch;
    marked = r.View && !r.View->Text.empty();
    return r;
  }
  SessionResult Type(std::u16string_view text) {
    SessionResult last;
    for (char16_t c : text) last = Key(c);
    return last;
  }

  std::shared_ptr<const Settings> settings = std::make_shared<const Settings>();
  int64_t now = 1000;
  std::unique_ptr<VastrelSession> session;
  std::u16string document;
  bool marked = false;
  bool contextWhileMarked = true;
};

// Words converted with Space and settled by typing on are rewritten as English once the next
// word is plainly English, whether or not the client gives its text while marked text shows:
// the text of the call is from before the call's own commit, and an empty one is known.
TEST_F(LiveDocumentTest, SpaceConversionsSettledByTypingAreRewrittenAsEnglish) {
  for (const bool context : {true, false}) {
    SCOPED_TRACE(context ? "text given with every key" : "no text while marked");
    Make(context);
    Type(u"make kite hell");
    ASSERT_EQ(document, u"まけきて");
    const auto r = Type(u"o ");
    EXPECT_EQ(r.Commits, (std::vector<TextEdit>{{4, u"make kite hello ", u"まけきて"}}));
    EXPECT_EQ(document, u"make kite hello ");
  }
}

// The client's text changed behind the composition's back: what was committed is not there
// to rewrite, also when the text before the caret is now empty (a sent chat message).
TEST_F(LiveDocumentTest, TextThatNoLongerEndsWithTheCommitsBlocksTheRewrite) {
  for (const std::u16string changed : {u"elsewhere", u""}) {
    SCOPED_TRACE(ToUtf8(changed));
    Make(true);
    Type(u"make kite \r");
    ASSERT_EQ(document, u"まけきて");
    document = changed;
    const auto r = Type(u"hello ");
    EXPECT_EQ(document, changed + u"hello ");
    EXPECT_EQ(r.Commits, (std::vector<TextEdit>{{0, u"hello ", std::nullopt}}));
  }
}

// ---- the shared part ------------------------------------------------------------------------

class SessionSharedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "session-shared-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    shared = std::make_shared<SessionShared>(SessionShared::Folders{root / "Norvanta", root / "Tessaro", root / "Vastrel"});
  }
  void TearDown() override {
    shared.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::shared_ptr<VastrelSession> Create() {
    SessionParts parts;
    parts.Converter = std::make_shared<EchoConverter>();
    return VastrelSession::CreateDefault(parts, shared);
  }
  // Another process writes the store and its file's time moves on.
  void WriteElsewhere(std::u16string_view reading, std::u16string_view text) {
    const fs::path file = shared->DataDirectory() / "conversions.json";
    const auto before = fs::exists(file) ? fs::last_write_time(file) : fs::file_time_type::clock::now();
    ConversionHistory other(file);
    other.Remember(reading, text);
    fs::last_write_time(file, before + std::chrono::seconds(5));
  }

  fs::path root;
  std::shared_ptr<SessionShared> shared;
};

// A write cut off between creating its temporary and renaming it leaves "<file>.tmp-XXXXXX"; the
// first session sweeps those of the core's own files once they are an hour old, and nothing else:
// not a fresh one (a write of another process may be running), not a name that only looks alike,
// not another program's file, not a link, a folder or anything below the data folder.
TEST_F(SessionSharedTest, TheFirstSessionSweepsStaleTemporariesOfTheCoresFilesOnly) {
  const fs::path data = root / "Norvanta";
  fs::create_directories(data / "dictionaries");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  auto make = [&](const fs::path& path, bool stale) {
    std::ofstream(path) << "x";
    if (stale) fs::last_write_time(path, old);
  };
  const char* swept[] = {"config.json.tmp-Ab12Cd", "conversions.json.tmp-000000", "userdict.txt.tmp-zzzzzz"};
  const char* kept[] = {"config.json.tmp-Ab12C", "config.json.tmp-Ab12Cd7", "config.json.tmp-Ab_2Cd",
                        "config.json.tmp", "notes.txt.tmp-Ab12Cd", "config.jsonx.tmp-Ab12Cd"};
  for (const char* name : swept) make(data / name, true);
  for (const char* name : kept) make(data / name, true);
  make(data / "model.json.tmp-Fresh1", false);
  make(data / "dictionaries" / "config.json.tmp-Ab12Cd", true);
  make(root / "elsewhere", true);
  fs::create_symlink(root / "elsewhere", data / "languages.json.tmp-Link01");
  fs::create_directories(data / "autodict.json.tmp-Fold01");
  fs::last_write_time(data / "autodict.json.tmp-Fold01", old);

  Create();
  for (const char* name : swept) EXPECT_FALSE(fs::exists(data / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(data / name)) << name;
  EXPECT_TRUE(fs::exists(data / "model.json.tmp-Fresh1"));
  EXPECT_TRUE(fs::exists(data / "dictionaries" / "config.json.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::is_symlink(data / "languages.json.tmp-Link01"));
  EXPECT_TRUE(fs::exists(root / "elsewhere"));
  EXPECT_TRUE(fs::is_directory(data / "autodict.json.tmp-Fold01"));
}

TEST_F(SessionSharedTest, SessionsShareOneStoreAndMergeOutsideChanges) {
  auto first = Create();
  ASSERT_TRUE(fs::is_directory(shared->DataDirectory()));
  const auto store = shared->History();
  WriteElsewhere(u"きょう", u"今日");
  EXPECT_FALSE(store->Get(u"きょう")) << "a running session does not watch the file";
  auto second = Create();
  EXPECT_EQ(shared->History().get(), store.get());
  EXPECT_EQ(store->Get(u"きょう"), u"今日");

  shared->ResetConversionLearning();
  EXPECT_FALSE(store->Get(u"きょう"));
  auto third = Create();
  EXPECT_FALSE(store->Get(u"きょう")) << "the reset is not undone by the next creation";
}

// The copy of a damaged file holds learnt conversions as well: the reset takes it too.
TEST_F(SessionSharedTest, ResetWithoutALoadedStoreClearsTheFileAndItsDamagedCopy) {
  WriteElsewhere(u"あめ", u"雨");
  const fs::path aside = shared->DataDirectory() / "conversions.json.broken";
  std::ofstream(aside) << R"({"ふる": )";
  shared->ResetConversionLearning();
  EXPECT_FALSE(shared->History()->Get(u"あめ"));
  EXPECT_FALSE(fs::exists(aside));
}

TEST_F(SessionSharedTest, SettingsReloadAndTheAutomaticDictionarySwitch) {
  fs::create_directories(shared->DataDirectory());
  std::ofstream(shared->DataDirectory() / "config.json") << R"({"Enabled": false, "AutoUserDictionary": true})";
  auto session = Create();
  EXPECT_FALSE(shared->CurrentSettings()->Enabled);
  EXPECT_FALSE(session->HandleKey('K', u'k', false, false, false, false, std::nullopt, std::nullopt).Consumed);
  const auto dictionary = shared->AutoDictionary();
  EXPECT_TRUE(dictionary->Enabled());
  std::ofstream(shared->DataDirectory() / "config.json") << R"({"LearningEnabled": false})";
  shared->ReloadSettings();
  EXPECT_FALSE(dictionary->Enabled()) << "learning off stops automatic registration";
  EXPECT_TRUE(session->HandleKey('K', u'k', false, false, false, false, std::nullopt, std::nullopt).Consumed)
      << "a running session sees the reloaded settings";
}

// Each thread keeps the record it read last: a replacement must reach it at once, and one
// shared part's record must never answer for another's.
TEST_F(SessionSharedTest, HeldSettingsFollowEveryReplacementOnEveryThreadAndEveryOwner) {
  auto other = std::make_shared<SessionShared>(SessionShared::Folders{root / "O", root / "OT", root / "OV"});
  const auto withLevel = [](DetectionLevel level, bool live) {
    Settings s;
    s.DetectionLevel = level;
    s.LiveConversion = live;
    return s;
  };
  const struct Step {
    DetectionLevel mine, others;
    bool live;
  } steps[] = {
      {DetectionLevel::Manual, DetectionLevel::Aggressive, true},
      {DetectionLevel::Aggressive, DetectionLevel::Manual, false},
      {DetectionLevel::Balanced, DetectionLevel::Balanced, true},
      {DetectionLevel::Manual, DetectionLevel::Balanced, false},
  };
  for (const auto& step : steps) {
    shared->SetSettings(withLevel(step.mine, step.live));
    EXPECT_EQ(shared->HeldSettings().DetectionLevel, step.mine);
    other->SetSettings(withLevel(step.others, !step.live));
    EXPECT_EQ(other->HeldSettings().DetectionLevel, step.others);
    EXPECT_EQ(shared->HeldSettings().DetectionLevel, step.mine) << "the other part's record answered";
    EXPECT_EQ(shared->HeldSettings().LiveConversion, step.live);
    DetectionLevel seen{};
    std::thread([&] { seen = shared->HeldSettings().DetectionLevel; }).join();
    EXPECT_EQ(seen, step.mine) << "another thread kept an old record";
  }
  // A replacement while this thread holds a record, with nothing else read in between.
  const DetectionLevel before = shared->HeldSettings().DetectionLevel;
  shared->SetSettings(withLevel(before == DetectionLevel::Manual ? DetectionLevel::Aggressive : DetectionLevel::Manual, true));
  EXPECT_NE(shared->HeldSettings().DetectionLevel, before);
}

TEST_F(SessionSharedTest, SessionsShareTheWordTablesUntilTheUserListsChange) {
  auto first = Create();
  const auto tables = shared->Tables();
  auto second = Create();
  EXPECT_EQ(shared->Tables().get(), tables.get()) << "a second session loads nothing again";
  EXPECT_FALSE(tables->Detector.English->Words().ContainsWord(u"zorblax"));

  // A word added to the user's English list reaches the next session made.
  const fs::path list = shared->DictionariesDirectory() / "english.txt";
  fs::create_directories(list.parent_path());
  std::ofstream(list) << "zorblax\n";
  auto third = Create();
  const auto added = shared->Tables();
  EXPECT_NE(added.get(), tables.get());
  EXPECT_TRUE(added->Detector.English->Words().ContainsWord(u"zorblax"));

  // So does an edit of a list already there, even within the clock's resolution.
  const auto written = fs::last_write_time(list);
  std::ofstream(list) << "quuxwort\n";
  fs::last_write_time(list, written + std::chrono::seconds(2));
  auto fourth = Create();
  const auto edited = shared->Tables();
  EXPECT_NE(edited.get(), added.get());
  EXPECT_TRUE(edited->Detector.English->Words().ContainsWord(u"quuxwort"));
  EXPECT_FALSE(edited->Detector.English->Words().ContainsWord(u"zorblax"));
  EXPECT_TRUE(first->HandleKey('K', u'k', false, false, false, false, std::nullopt, std::nullopt).Consumed)
      << "a session made over the old tables keeps working";
}

TEST_F(SessionSharedTest, ThePredecessorIsTakenOverOnceFromASiblingFolderAndOnRequestFromAnywhere) {
  fs::create_directories(root / "Vastrel");
  std::ofstream(root / "Vastrel" / "userdict.txt") << "ねこ\t猫\n";
  auto session = Create();
  EXPECT_TRUE(fs::exists(shared->DataDirectory() / "vastrel-import.json"));
  EXPECT_EQ(fs::status(shared->DataDirectory()).permissions() & fs::perms::mask, fs::perms(0700));
  EXPECT_EQ(fs::status(shared->DataDirectory() / "userdict.txt").permissions() & fs::perms::mask, fs::perms(0600));
  EXPECT_FALSE(shared->ImportFromVastrelOnce()) << "the marker stops a second run";
  const auto dry = shared->ImportFromVastrel(false);
  EXPECT_TRUE(dry.Found);

  // A data directory elsewhere (VASTREL_DATA_DIR) never takes the user's real folders over
  // by itself; the import the user asks for still reads the predecessor's folder.
  SessionShared away({root / "deep" / "Norvanta", root / "Tessaro", root / "Vastrel"});
  EXPECT_FALSE(away.ImportFromVastrelOnce());
  EXPECT_TRUE(away.ImportFromVastrel(false).Found);
  const auto applied = away.ImportFromVastrel(true);
  EXPECT_TRUE(applied.Found);
  EXPECT_EQ(applied.UserWords, 1);
  EXPECT_TRUE(fs::exists(root / "Vastrel" / "userdict.txt")) << "the source stays";
  // The data directory itself is never its own predecessor.
  SessionShared self({root / "Vastrel", root / "Tessaro", root / "Vastrel"});
  EXPECT_FALSE(self.ImportFromVastrel(false).Found);
}

}  // namespace
}  // namespace vastrel
