// Loads libVastrelNative from the bundle the way the application does and drives it only
// through its exported C functions, with fake host callbacks.
#include <ctime>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <atomic>
#include <random>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/learning/ConversionHistory.h"
#include "core/support/Utf.h"

#include "core/include/vastrel.h"
#include "core/session/FakeHostCallbacks.h"

namespace {

using vastrel::testing::FakeHost;

struct Api {
  void* library = nullptr;
  std::map<std::string, void*> symbols;

  decltype(&vastrel_init) init;
  decltype(&vastrel_init_learning) init_learning;
  decltype(&vastrel_init_auto_dictionary) init_auto_dictionary;
  decltype(&vastrel_reset_conversion_learning) reset_conversion_learning;
  decltype(&vastrel_auto_dictionary_entries) auto_dictionary_entries;
  decltype(&vastrel_auto_dictionary_forget) auto_dictionary_forget;
  decltype(&vastrel_init_mozc) init_mozc;
  decltype(&vastrel_create) create;
  decltype(&vastrel_destroy) destroy;
  decltype(&vastrel_handle_key) handle_key;
  decltype(&vastrel_role_key) role_key;
  decltype(&vastrel_commit) commit;
  decltype(&vastrel_select_candidate) select_candidate;
  decltype(&vastrel_set_direct) set_direct;
  decltype(&vastrel_set_app_kind) set_app_kind;
  decltype(&vastrel_flip_language) flip_language;
  decltype(&vastrel_set_code_japanese) set_code_japanese;
  decltype(&vastrel_reload_settings) reload_settings;
  decltype(&vastrel_set_code_input) set_code_input;
  decltype(&vastrel_set_can_delete) set_can_delete;
  decltype(&vastrel_builtin_phrases) builtin_phrases;
  decltype(&vastrel_data_directory) data_directory;
  decltype(&vastrel_import_vastrel) import_vastrel;
  decltype(&vastrel_import_vastrel_once) import_vastrel_once;
  decltype(&vastrel_report_url) report_url;
  decltype(&vastrel_free) free;

  template <class F>
  void Bind(F& slot, const char* name) {
    void* p = dlsym(library, name);
    symbols[name] = p;
    slot = reinterpret_cast<F>(p);
  }

  Api() {
    const std::string path = std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so";
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
#define BIND(n) Bind(n, "vastrel_" #n)
    BIND(init); BIND(init_learning); BIND(init_auto_dictionary); BIND(reset_conversion_learning);
    BIND(auto_dictionary_entries); BIND(auto_dictionary_forget); BIND(init_mozc); BIND(create);
    BIND(destroy); BIND(handle_key); BIND(role_key); BIND(commit); BIND(select_candidate);
    BIND(set_direct); BIND(set_app_kind); BIND(flip_language); BIND(set_code_japanese);
    BIND(reload_settings); BIND(set_code_input); BIND(set_can_delete); BIND(builtin_phrases);
    BIND(data_directory); BIND(import_vastrel); BIND(import_vastrel_once); BIND(report_url); BIND(free);
#undef BIND
  }

  // Copies and releases a returned string; nullopt for NULL.
  std::optional<std::string> Take(char* s) const {
    if (s == nullptr) return std::nullopt;
    std::string out(s);
    free(s);
    return out;
  }
};

// A fresh data directory for this process, chosen before the core first asks for it, so
// nothing here reads or writes the user's own files; removed when the process ends.
const std::string& TestDataDirectory() {
  struct Directory {
    Directory() {
      std::string pattern = (std::filesystem::temp_directory_path() / "vastrel-native-XXXXXX").string();
      const char* made = mkdtemp(pattern.data());
      path = made != nullptr ? made : "/nonexistent/vastrel-native";
    }
    ~Directory() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::string path;
  };
  static const Directory dir;
  return dir.path;
}

// Loaded once and never unloaded, as by the application.
const Api& Core() {
  static const Api api = [] {
    setenv("VASTREL_DATA_DIR", TestDataDirectory().c_str(), 1);
    return Api();
  }();
  return api;
}

class NativeLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(api.library, nullptr) << dlerror();
    for (const auto& [name, p] : api.symbols) ASSERT_NE(p, nullptr) << name;
    FakeHost::Get().Reset();
    ASSERT_EQ(api.init(&FakeHost::Convert, &FakeHost::Candidates, &FakeHost::IsWord), 1);
    ASSERT_EQ(api.init_learning(&FakeHost::Learn), 1);
    ASSERT_EQ(api.init_auto_dictionary(&FakeHost::Register), 1);
  }
  const Api& api = Core();
};

constexpr const char* kNothing = R"({"consumed":false,"commits":[],"view":null})";

// The names of the functions a shared library exports: the defined, globally visible
// function symbols of its dynamic symbol table, read from the file itself.
std::set<std::string> ExportedFunctions(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr) || file.compare(0, SELFMAG, ELFMAG) != 0 || file[EI_CLASS] != ELFCLASS64) {
    ADD_FAILURE() << path << " is not a 64-bit ELF file";
    return names;
  }
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
    for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
      const Elf64_Sym& sym = symbols[k];
      const int binding = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
      const std::string name(file.data() + strings.sh_offset + sym.st_name);
      if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC) {
        names.insert(name);
      } else {
        ADD_FAILURE() << "the library also exports " << name;
      }
    }
  }
  return names;
}

// The functions the public header declares.
std::set<std::string> DeclaredFunctions() {
  std::ifstream in(std::string(NORVANTA_SOURCE_DIR) + "/core/include/vastrel.h");
  const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex declaration(R"(VASTREL_EXPORT[^;(]*\b(vastrel_\w+)\s*\()");
  std::set<std::string> names;
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

TEST_F(NativeLibraryTest, ItExportsExactlyTheTwentySixFunctionsOfTheHeader) {
  const auto declared = DeclaredFunctions();
  EXPECT_EQ(declared.size(), 26u);
  const auto exported = ExportedFunctions(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so");
  EXPECT_EQ(exported, declared);
  for (const auto& name : declared) EXPECT_NE(dlsym(api.library, name.c_str()), nullptr) << name;
}

TEST_F(NativeLibraryTest, KeysThatPassThroughBeforeTheSession) {
  void* h = api.create();
  ASSERT_NE(h, nullptr);
  struct Case {
    const char* name;
    int scalar;
  };
  const Case cases[] = {
      {"high surrogate", 0xD800}, {"low surrogate", 0xDFFF}, {"above the last scalar", 0x110000},
      {"negative", -1},           {"most negative", INT32_MIN},
      {"combining acute", 0x301}, {"enclosing circle", 0x20DD}, {"spacing mark", 0x903},
      {"emoji", 0x1F600},         {"last scalar", 0x10FFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto json = api.Take(api.handle_key(h, 0, c.scalar, 0, "before", nullptr));
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, kNothing);
  }
  // A plain key and a key without a character get an answer too.
  EXPECT_TRUE(api.Take(api.handle_key(h, 65, 'a', 1, nullptr, nullptr)));
  EXPECT_TRUE(api.Take(api.handle_key(h, 37, 0, 0, "前", "後")));
  EXPECT_TRUE(api.Take(api.commit(h)));
  EXPECT_TRUE(api.Take(api.select_candidate(h, 0)));
  api.destroy(h);
}

TEST_F(NativeLibraryTest, NullForeignAndStaleHandlesAreIgnored) {
  void* stale = api.create();
  ASSERT_NE(stale, nullptr);
  api.destroy(stale);
  api.destroy(stale);  // twice
  long foreign[4] = {};
  for (void* h : {static_cast<void*>(nullptr), static_cast<void*>(foreign), stale,
                  reinterpret_cast<void*>(uintptr_t{0xdeadbeef})}) {
    EXPECT_EQ(api.handle_key(h, 65, 'a', 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(api.role_key(h, 28), nullptr);
    EXPECT_EQ(api.commit(h), nullptr);
    EXPECT_EQ(api.select_candidate(h, 0), nullptr);
    EXPECT_EQ(api.flip_language(h, "abc"), nullptr);
    api.set_direct(h, 1);
    api.set_app_kind(h, 1);
    api.set_code_japanese(h, 1);
    api.set_code_input(h, 1);
    api.set_can_delete(h, 0);
    api.destroy(h);
  }
  EXPECT_EQ(foreign[0], 0);
  void* fresh = api.create();
  EXPECT_NE(fresh, stale);
  EXPECT_TRUE(api.Take(api.handle_key(fresh, 65, 'a', 0, nullptr, nullptr)));
  api.destroy(fresh);
}

TEST_F(NativeLibraryTest, ModeSettersAndOptionalResults) {
  void* h = api.create();
  for (const int kind : {0, 1, 2, 3, -1, 99}) api.set_app_kind(h, kind);
  api.set_code_input(h, 1);
  api.set_code_japanese(h, 1);
  api.set_can_delete(h, 0);
  api.set_direct(h, 1);
  EXPECT_EQ(api.flip_language(h, "abc"), nullptr) << "nothing flips in direct mode";
  EXPECT_EQ(api.role_key(h, 28), nullptr);
  api.destroy(h);
}

TEST_F(NativeLibraryTest, ProcessWideCalls) {
  api.free(nullptr);
  EXPECT_EQ(api.reset_conversion_learning(), 1);
  EXPECT_EQ(api.reload_settings(), 1);
  EXPECT_EQ(api.Take(api.auto_dictionary_entries()), "");
  EXPECT_EQ(api.auto_dictionary_forget(3, "a", "b"), 0);
  EXPECT_EQ(api.auto_dictionary_forget(-1, "a", "b"), 0);
  EXPECT_EQ(api.auto_dictionary_forget(0, "a", ""), 0);
  EXPECT_EQ(api.auto_dictionary_forget(0, nullptr, nullptr), 0);
  EXPECT_EQ(api.init_mozc(nullptr, nullptr), 0);
  EXPECT_EQ(api.init_mozc("", "/tmp"), 0);
  EXPECT_TRUE(api.Take(api.builtin_phrases()));
  const auto imported = api.Take(api.import_vastrel(0));
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->front(), '{');

  const auto url = api.Take(api.report_url(nullptr));
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with("https://")) << *url;
  EXPECT_TRUE(url->ends_with("/issues/new/choose")) << *url;
  EXPECT_EQ(api.Take(api.report_url("Linux")), url);
  EXPECT_FALSE(std::filesystem::exists(TestDataDirectory() + "/config.json")) << "reading settings writes nothing";

  // Callbacks can be cleared and registered again at any time.
  EXPECT_EQ(api.init(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(api.init_learning(nullptr), 1);
  EXPECT_EQ(api.init_auto_dictionary(nullptr), 1);
  void* h = api.create();
  EXPECT_NE(h, nullptr) << "a host without callbacks still gets sessions";
  api.destroy(h);
}

TEST_F(NativeLibraryTest, DataDirectoryIsFixedForTheProcess) {
  EXPECT_EQ(api.Take(api.data_directory()), TestDataDirectory());
  setenv("VASTREL_DATA_DIR", "/elsewhere", 1);
  EXPECT_EQ(api.Take(api.data_directory()), TestDataDirectory());
  setenv("VASTREL_DATA_DIR", TestDataDirectory().c_str(), 1);
}


// ---- unloading ------------------------------------------------------------------------------

// A learner whose first call waits until the host starts unloading, so learning is still in
// flight, and more of it queued, when the library goes.
struct HeldLearner {
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  int done = 0;
  bool closing = false;

  static HeldLearner& Get() {
    static HeldLearner held;
    return held;
  }
  static void Learn(const char*, const char*) {
    auto& h = Get();
    std::unique_lock lock(h.mutex);
    if (++h.entered == 1) {
      h.changed.notify_all();
      h.changed.wait(lock, [&] { return h.closing; });
    }
    ++h.done;
  }
};

// What an unloaded copy never frees (its log, its learning queue, its word tables, all kept
// for the life of a process) loses its last pointer when the copy's memory is unmapped: the
// cost of unloading, not a leak of the code under test.
struct UnloadedCopyLeaksAllowed {
#if defined(__SANITIZE_ADDRESS__)
  UnloadedCopyLeaksAllowed() { __lsan_disable(); }
  ~UnloadedCopyLeaksAllowed() { __lsan_enable(); }
#endif
};

size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(NativeLibraryUnloadTest, UnloadingDeliversTheLearningInFlightBeforeTheCodeGoes) {
  namespace fs = std::filesystem;
  (void)Core();
  // A copy loaded only here, so dlclose really unmaps it; with a data directory of its own.
  const fs::path dir = fs::path(TestDataDirectory()) / "unload";
  fs::create_directories(dir / "data");
  const fs::path copy = dir / "libVastrelNativeCopy.so";
  fs::copy_file(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so", copy,
                fs::copy_options::overwrite_existing);
  setenv("VASTREL_DATA_DIR", (dir / "data").c_str(), 1);
  const size_t threadsBefore = ThreadCount();
  std::optional<UnloadedCopyLeaksAllowed> leaksAllowed(std::in_place);
  void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const auto init = reinterpret_cast<decltype(&vastrel_init)>(dlsym(lib, "vastrel_init"));
  const auto initLearning = reinterpret_cast<decltype(&vastrel_init_learning)>(dlsym(lib, "vastrel_init_learning"));
  const auto create = reinterpret_cast<decltype(&vastrel_create)>(dlsym(lib, "vastrel_create"));
  const auto destroy = reinterpret_cast<decltype(&vastrel_destroy)>(dlsym(lib, "vastrel_destroy"));
  const auto handleKey = reinterpret_cast<decltype(&vastrel_handle_key)>(dlsym(lib, "vastrel_handle_key"));
  const auto release = reinterpret_cast<decltype(&vastrel_free)>(dlsym(lib, "vastrel_free"));
  ASSERT_TRUE(init && initLearning && create && destroy && handleKey && release);

  FakeHost::Get().Reset();
  FakeHost::Get().conversions["きょう"] = "きょう\t今日";
  init(&FakeHost::Convert, &FakeHost::Candidates, &FakeHost::IsWord);
  initLearning(&HeldLearner::Learn);
  void* h = create();
  ASSERT_NE(h, nullptr);
  constexpr int kCommits = 3;
  for (int round = 0; round < kCommits; ++round) {
    for (char c : std::string("kyou")) release(handleKey(h, 'A' + (c - 'a'), c, 0, nullptr, nullptr));
    release(handleKey(h, 32, ' ', 0, nullptr, nullptr));
    release(handleKey(h, 13, '\r', 0, nullptr, nullptr));
  }
  destroy(h);
  auto& held = HeldLearner::Get();
  {
    std::unique_lock lock(held.mutex);
    held.changed.wait(lock, [&] { return held.entered > 0; });
    held.closing = true;
    held.changed.notify_all();
  }
  ASSERT_EQ(dlclose(lib), 0) << dlerror();
  leaksAllowed.reset();
  setenv("VASTREL_DATA_DIR", TestDataDirectory().c_str(), 1);
  EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the copy was unmapped";
  // A worker left behind would sit in code that is gone, and crash when it woke.
  EXPECT_EQ(ThreadCount(), threadsBefore) << "the learning worker ended with the library";
  std::lock_guard lock(held.mutex);
  EXPECT_EQ(held.entered, kCommits) << "every commit reached the learner before the library went";
  EXPECT_EQ(held.done, held.entered);
}

// ---- the session end to end, as the host drives it ----------------------------------------



using vastrel::testing::FakeHost;

std::string Composing(const std::string& text);

class SessionThroughLibraryTest : public NativeLibraryTest {
 protected:
  void TearDown() override {
    for (void* h : handles) api.destroy(h);
  }
  void* Create() {
    void* h = api.create();
    EXPECT_NE(h, nullptr);
    handles.push_back(h);
    return h;
  }
  // One key as the host sends it: letters by their key code, the character as the scalar.
  std::string Key(void* h, char c, int modifiers = 0, const char* before = nullptr) {
    int code = c;
    if (c >= 'a' && c <= 'z') code = 'A' + (c - 'a');
    else if (c == ' ') code = 32;
    else if (c == '\r') code = 13;
    else if (!(c >= '0' && c <= '9')) code = 0xDE;
    return api.Take(api.handle_key(h, code, c, modifiers, before, nullptr)).value_or("NULL");
  }
  std::vector<std::string> Type(void* h, std::string_view text, const char* before = nullptr) {
    std::vector<std::string> out;
    for (char c : text) out.push_back(Key(h, c, 0, before));
    return out;
  }
  std::vector<void*> handles;

  // What a fresh session commits for `typed` ended by Enter.
  std::string CommittedLine(std::string_view typed) {
    void* h = Create();
    auto steps = Type(h, typed);
    steps.push_back(Key(h, '\r'));
    return Commits(steps);
  }

  // The line a fresh session leaves for `typed` ended by Enter, each key sent with the text
  // before the caret as an editor gives it, so that a commit may rewrite the ones before it.
  // `appKind`, when given, is the kind of application the host reports (3: an AI prompt).
  std::u16string DocumentOfLine(std::string_view typed, std::optional<int> appKind = std::nullopt) {
    void* h = Create();
    if (appKind) api.set_app_kind(h, *appKind);
    std::u16string document;
    const auto apply = [&document](const std::string& result) {
      static const std::regex commit(R"re(\{"deleteBefore":(\d+),"text":"((?:[^"\\]|\\.)*)"(,"expect":"[^"]*")?\})re");
      // Quotes and backslashes come escaped in the JSON.
      static const std::regex escaped(R"re(\\(["\\]))re");
      const std::string commits = result.substr(0, result.find("\"view\""));
      for (std::sregex_iterator it(commits.begin(), commits.end(), commit), end; it != end; ++it) {
        const size_t count = std::min(document.size(), static_cast<size_t>(std::stoul((*it)[1].str())));
        document.erase(document.size() - count);
        document += vastrel::ToUtf16(std::regex_replace((*it)[2].str(), escaped, "$1"));
      }
    };
    for (char c : typed) {
      // A capital is sent by its own letter's key code.
      const std::string before = vastrel::ToUtf8(document);
      apply(c >= 'A' && c <= 'Z' ? api.Take(api.handle_key(h, c, c, 0, before.c_str(), nullptr)).value_or("NULL")
                                 : Key(h, c, 0, before.c_str()));
    }
    apply(Key(h, '\r', 0, vastrel::ToUtf8(document).c_str()));
    return document;
  }

  // The texts of all commits in the results.
  static std::string Commits(const std::vector<std::string>& results) {
    std::string text;
    for (const auto& r : results)
      for (size_t at = r.find("\"text\":\""); at != std::string::npos && at < r.find("\"view\""); at = r.find("\"text\":\"", at + 1)) {
        const size_t start = at + 8;
        text += r.substr(start, r.find('"', start) - start);
      }
    return text;
  }
};

// The conversion view after Space: three clauses, the first one's candidates with their notes.
const std::string kConverting = R"X({"consumed":true,"commits":[],"view":{"text":"今日は良い天気","converting":true,"selectedIndex":0,"selectedClause":0,"hint":"←→ 文節　Space/↓ 候補　1〜9 選択　Shift+←→ 区切り　Enter 確定　Esc 戻る","candidates":["今日は","きょうは","キョウハ","ｷｮｳﾊ","todayは","this dayは","these daysは","recentlyは","nowadaysは","kyouha","ｋｙｏｕｈａ"],"clauses":["今日は","良い","天気"],"suggestion":null,"meaning":"hello; good day; good afternoon","notes":[null,null,null,null,"英訳","英訳","英訳","英訳","英訳","半角","全角"]}})X";

// The JSON of a composing step that shows `text`, with the Tab completion it offers, if any.
std::string Composing(const std::string& text, const std::string& completion) {
  const std::string keys = "Space/Tab 変換　←→ 文節　Enter 確定　F7 カタカナ　F10 英字";
  const std::string hint = completion.empty() ? keys : completion + "　" + keys;
  const std::string suggestion = completion.empty() ? "null" : "\"" + completion + "\"";
  return R"({"consumed":true,"commits":[],"view":{"text":")" + text +
         R"(","converting":false,"selectedIndex":-1,"selectedClause":-1,"hint":")" + hint +
         R"(","candidates":[],"clauses":[],"suggestion":)" + suggestion + R"(,"meaning":null,"notes":[]}})";
}
std::string Composing(const std::string& text) { return Composing(text, ""); }

// The completion "きょう" offers: today's date in local time.
std::string TodayCompletion() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y/%m/%d", &local);
  return std::string("Tab → ") + date + "　(Tab で次の形)";
}

TEST_F(SessionThroughLibraryTest, KyouHaIiTenkiTypedConvertedAndCommitted) {
  FakeHost::Get().conversions["きょうはいいてんき"] = "きょうは\t今日は\nいい\t良い\nてんき\t天気";
  void* h = Create();
  const std::vector<std::string> shown = {"k",        "ky",       "きょ",        "きょう",        "きょうh",
                                          "きょうは", "きょうはい", "きょうはいい", "きょうはいいt", "きょうはいいて",
                                          "きょうはいいてn", "きょうはいいてんk", "今日は良い天気"};
  const auto steps = Type(h, "kyouhaiitenki");
  ASSERT_EQ(steps.size(), shown.size());
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(steps[i], Composing(shown[i], shown[i] == "きょう" ? TodayCompletion() : "")) << i;
  // The whole reading converts live once the host knows it; Space opens the clauses, asking
  // the host for the whole reading again (and for each clause's own conversion, its lists').
  const size_t before = FakeHost::Get().convertCalls.size();
  EXPECT_EQ(Key(h, ' '), kConverting);
  EXPECT_EQ(Key(h, '\r'), R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"今日は良い天気"}],"view":null})");
  const auto& calls = FakeHost::Get().convertCalls;
  ASSERT_GT(calls.size(), before);
  EXPECT_EQ(calls[before].kana, "きょうはいいてんき");
}

TEST_F(SessionThroughLibraryTest, SigilWordsCodeLinesAndTheGameProfilePassThrough) {
  constexpr const char* kPassed = R"({"consumed":false,"commits":[],"view":null})";
  void* h = Create();
  EXPECT_EQ(Key(h, '$', 1, "echo "), kPassed);
  EXPECT_EQ(Key(h, 'h', 0, "echo $"), kPassed);
  EXPECT_EQ(Key(h, 'o', 0, "echo $h"), kPassed);
  EXPECT_EQ(Key(h, ' ', 0, "echo $ho"), kPassed);
  EXPECT_EQ(Key(h, 'k', 0, "echo $ho "), Composing("k")) << "the word ended with the space";
  api.Take(api.commit(h));

  // A code editor: code passes, a comment composes.
  api.set_app_kind(h, 1);
  EXPECT_EQ(Key(h, 'x', 0, "int "), kPassed);
  EXPECT_EQ(Key(h, 'k', 0, "int x; // "), Composing("k"));
  const auto committed = api.Take(api.commit(h));
  EXPECT_EQ(committed, R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"k"}],"view":null})");

  // The game profile, which the host also sends for clients it disables.
  api.set_app_kind(h, 2);
  for (const auto& step : Type(h, "kyou")) EXPECT_EQ(step, kPassed);
  api.set_app_kind(h, 0);
  EXPECT_EQ(Key(h, 'k'), Composing("k"));
}

TEST_F(SessionThroughLibraryTest, EnglishAndRomajiInOneSentence) {
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"meeting", "deploy"};
  }
  FakeHost::Get().conversions["きょうは"] = "きょうは\t今日は";
  FakeHost::Get().conversions["です"] = "です\tです";
  void* h = Create();
  auto steps = Type(h, "kyouha meeting desu");
  steps.push_back(Key(h, '\r'));
  // Space converts the Japanese and commits it at the next letter, commits the English word
  // with its space, and Return commits the rest.
  EXPECT_TRUE(steps[6].starts_with(R"({"consumed":true,"commits":[],"view":{"text":"今日は","converting":true)"))
      << steps[6];
  EXPECT_TRUE(steps[7].starts_with(R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"今日は"}],"view":{"text":"m")"))
      << steps[7];
  EXPECT_EQ(steps[14], R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"meeting "}],"view":null})");
  EXPECT_EQ(steps.back(), R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"です"}],"view":null})");
  EXPECT_EQ(Commits(steps), "今日はmeeting です");
  for (const auto& step : steps) EXPECT_TRUE(step.starts_with(R"({"consumed":true)")) << step;
}

// Letters that read as a mistyped romaji word as the sign after them is typed ("namd" for
// なめ) keep the letters typed once the sign joins them into a file name, a path or a host
// name; before a full stop or a comma, or romaji after the stop, the fix stays.
TEST_F(SessionThroughLibraryTest, ALiteralKeepsTheLettersTypedBeforeItsSign) {
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"namd.conf", "namd.conf"},
      {"teamd.conf", "teamd.conf"},
      {"namd.conf wo", "namd.conf を"},
      {"namd/etc", "namd/etc"},
      {"namd.example.com", "namd.example.com"},
      {"namd.", "なめ。"},
      {"namd,", "なめ、"},
      {"namd.kore", "なめ。これ"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommittedLine(c.typed), c.committed) << c.typed;
}

// Typed key by key, a name or an address joined by stops or colons is read again as each
// piece comes ("Zorbix." first reads as kana and a full stop) and is committed as typed.
TEST_F(SessionThroughLibraryTest, NamesJoinedByStopsOrColonsAreCommittedAsTyped) {
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"sono Zorbix.Flemt wo", "そのZorbix.Flemt を"},
      {"sono libzork3.so.2", "そのlibzork3.so.2"},
      {"sono sato:00.00.00", "そのsato:00.00.00"},
      {"hiritsu n:4", "ひりつn:4"},
      {"kanousei.korede", "かのうせい。これで"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

// Lone letters committed as kana that pair with other lone letters in a Japanese line are
// names: Enter turns them back to their letters, leaving the kana commits as they were, and
// "made" after a range opened by "kara" becomes its particle. A letter alone and a line of
// English keep what they showed.
TEST_F(SessionThroughLibraryTest, LoneLettersPairedInAJapaneseLineGoBackToTheirLettersOnEnter) {
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"settei ha i to j no aida", "せっていはi とj のあいだ"},
      {"u to v hadochiramo seisuu", "u とv はどちらもせいすう"},
      {"chouten b kara o made", "ちょうてんb からo まで"},
      {"hikaku ha x to a", "ひかくはx とa"},
      {"e, sou desu ka", "え、そうですか"},
      {"a to b conversion", "a to b conversion"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

// In an AI prompt, lone letters joined by commas with no space, one a letter no kana is typed
// with alone, are committed as typed; vowels so joined are Japanese with its commas.
TEST_F(SessionThroughLibraryTest, LettersJoinedByCommasInAnAiPromptAreCommittedAsTyped) {
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"hikaku x,y ha", "ひかくx,y は"},
      {"i,j,... nobangou", "i,j,... のばんごう"},
      {"a,i,u", "あ、い、う"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed, 3)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, NamesJoinedFromCapitalPiecesOrLedByADotAreCommittedAsTyped) {
  // After Japanese, so that every letter goes through the session (a capital opening the input
  // is the host's own); the space between Japanese and what follows is the boundary.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"sono TOTP/OTP/2FA", "そのTOTP/OTP/2FA"},
      {"sono (IEC958/AC3)", "その(IEC958/AC3)"},
      {"sono Gadu-Gadu", "そのGadu-Gadu"},
      {"sono .remmina", "その.remmina"},
      {"kore/sore", "これ/それ"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommittedLine(c.typed), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AShortWordLearnedAsEnglishLeavesLongerRomajiWordsInKana) {
  // "go" committed as typed twice ("Go to Inbox") is learned as English: the word "go" alone
  // keeps its letters, while a romaji word beginning with its letters is kana throughout.
  {
    std::ofstream(std::filesystem::path(TestDataDirectory()) / "languages.json")
        << R"({"go":{"English":true,"Used":"2026-01-01T00:00:00Z","Count":2,"Explicit":false}})";
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"gomibakowohiraku", "ごみばこをひらく"},
      {"gokanseinoarudoraiba", "ごかんせいのあるどらいば"},
      {"go", "go"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ToAfterAWordThatGovernsItIsCommittedInEnglish) {
  // The session commits "to" after "equivalent" or "rename" and the letter after it as typed,
  // as the judge renders the line; "to" between Japanese words stays と.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"equivalent to a", "equivalent to a"},
      {"rename to b", "rename to b"},
      {"prior to use", "prior to use"},
      {"kore to sore", "これとそれ"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommittedLine(c.typed), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AWordAfterALongEnglishLineReadsTheWholeLineAsItsSentence) {
  // The session keeps only the last characters of its commits, which may open inside a word
  // or on a mark ("s) when adding grain "); the text before the caret holds the whole line, so
  // the words after them are read in that English sentence, as the judge renders the line.
  // Japanese before the English words still makes "to" the particle.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"only", "when", "set", "the", "daemon", "keeps", "running", "copy", "page", "from"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"blur the edges (or sharpen them) when adding grain to an image",
       "blur the edges (or sharpen them) when adding grain to an image"},
      {"This is the host name that status-calls will be sent to.",
       "This is the host name that status-calls will be sent to."},
      {"Copy page 7 from \"draft.txt\" to \"final.txt\":", "Copy page 7 from \"draft.txt\" to \"final.txt\":"},
      {"mark is set (if the files are, for example, '10 20') in a",
       "mark is set (if the files are, for example, '10 20') in a"},
      {"bit is set (when the modes are, for instance, '7 7') in a",
       "bit is set (when the modes are, for instance, '7 7') in a"},
      {"(Linux only.) When set to \"no\" , the daemon keeps running.",
       "(Linux only.) When set to \"no\" , the daemon keeps running."},
      {"sore ha kono fairu no naka no Debian GNU/Linux to Ubuntu desu",
       "それはこのふぁいるのなかのDebian GNU/Linux とUbuntu です"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, KanaWordsAfterALabelGoBackToTheirLettersBeforeEnglish) {
  // A label and the word after it, both converted as kana, are one text in the editor once the
  // second commit took away the space between them ("なめ:なめ"); the English word after them
  // still turns both back to their letters, as the judge renders the line. A Japanese line
  // after a label keeps its kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"name", "of", "host", "tune", "too", "many", "values", "pen"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"name: name of host", "name: name of host"},
      {"tune: too many values", "tune: too many values"},
      {"dame: dame desu", "だめ:だめです"},
      {"kore: kore ha pen desu", "これ:これはぺんです"},
      {"sono: mono wo kau", "その:ものをかう"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AHyphenatedWordShownPartKanaGoesBackToItsLettersBeforeEnglish) {
  // A hyphenated word after English whose first pieces read as romaji ends with its letters
  // ("あうとーnegotiation "): the English words after it turn it back to what was typed, as the
  // judge renders the line. In a Japanese line the same word is one name too, and a long vowel's
  // "-" between romaji stays kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"starts", "on", "the", "port", "prints", "summaries", "of", "each", "change", "returns",
                             "status", "link", "write", "notes", "for", "commit", "give", "in", "minutes", "auto",
                             "negotiation", "one", "line", "time", "to", "live"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Starts auto-negotiation on the port", "Starts auto-negotiation on the port"},
      {"Returns auto-negotiation status of the link", "Returns auto-negotiation status of the link"},
      {"Prints one-line summaries of each change.", "Prints one-line summaries of each change."},
      {"Write one-line notes for each commit.", "Write one-line notes for each commit."},
      {"Give time-to-live in minutes", "Give time-to-live in minutes"},
      {"kore ha one-line no setsumei desu", "これはone-line のせつめいです"},
      {"sono auto-negotiation ha yuukou desu", "そのauto-negotiation はゆうこうです"},
      {"kore ha ra-men no setsumei desu", "これはらーめんのせつめいです"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, LoanwordsAndLanguageCodesAreCommittedAsTheJudgeRendersThem) {
  // A loanword whose letters spell an English word is committed as its kana, and a language's
  // code in brackets after its name as typed, with the text before the caret as an editor
  // gives it; Japanese in brackets keeps its kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"win", "wine", "thin", "stable"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"kore ha winbarodo-ra desu", "これはうぃんばろどーらです"},
      {"kore ha kosuvirado desu", "これはこすゔぃらどです"},
      {"kankokugo (ko) desu", "かんこくご(ko) です"},
      {"doitsugo (de)", "どいつご(de)"},
      {"kore (ru)", "これ(る)"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ToOfAnInfinitiveIsCommittedInEnglish) {
  // "to" after one capitalised word opening the line, with a verb and a function word after
  // it, goes back to what was typed, as the judge renders the line; "to" joining terms stays と.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"useful", "time", "server", "ensure", "pause", "the", "before", "result", "sending",
                             "path", "config", "file"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Useful to ensure the result", "Useful to ensure the result"},
      {"Time to pause before sending", "Time to pause before sending"},
      {"Path to OCI config file", "Path to OCI config file"},
      {"Server to IP address wo", "Server とIP address を"},
      {"kore to sore", "これとそれ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AnEnglishWordReadingAsAJapaneseNounIsCommittedAsTheJudgeRendersIt) {
  // "mono" between English words reaches the editor as typed; typed amid English with a
  // particle after it, or after Japanese, it is the noun もの, as the judge renders the line.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"send", "output", "to", "the", "speaker", "mono", "stereo"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"send mono output to the speaker", "send mono output to the speaker"},
      {"stereo mono wo tsukau", "stereo ものをつかう"},
      {"kono mono wo tsukau", "このものをつかう"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, TheLastWordOfALineOfPlainEnglishWordsIsCommittedAsTypedOnEnter) {
  // Enter ends a line whose every word before its last went in as typed, English words and
  // literals: a function word or letters whose reading is no Japanese word end it as typed, as
  // the judge renders the line; a reading that is a word and a line with kana keep the kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"meanwhile", "verbose", "output", "saved", "request", "forwarded", "set",
                             "print", "return", "sort", "compute"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Meanwhile, in", "Meanwhile, in"},
      {"Verbose output (on)", "Verbose output (on)"},
      {"output saved to", "output saved to"},
      {"print whoami", "print whoami"},
      {"return foo", "return foo"},
      {"sort dedupe", "sort dedupe"},
      {"compute pi.", "compute pi."},
      {"kore wo tsukau", "これをつかう"},
      {"Linux settei", "Linux せってい"},
      {"nano tekisuto", "なのてきすと"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AWordShownAsTypedWhileItMightGoOnIsCommittedInKanaWhenItEndsTheLine) {
  // After a term, "nomi" or "kara" is shown as typed while typing, as the start of a longer
  // English word; Enter ends it, and its reading is committed as the judge renders the line.
  // Letters that read as no word stay as typed.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"IPv6 nomi", "IPv6 のみ"},
      {"HTTP kara", "HTTP から"},
      {"IPv6 nom", "IPv6 nom"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ToAfterAWordConvertedToItsOwnLettersIsCommittedInEnglish) {
  // Space over "go" offers its letters first: the word committed so opens an English line, and
  // "to" after it stays as typed before a name or a hyphenated word, as the judge renders the
  // line; after Japanese the particle keeps its kana.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Go to Settings", "Go to Settings"},
      {"go to user-defined options", "go to user-defined options"},
      {"kore wo go to yobu", "これをgo とよぶ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AParticleCommittedInEnglishBetweenTermsOfAJapaneseLineGoesBackToKana) {
  // A particle committed as English after a term goes back to its kana once Japanese follows a
  // term of two words after it, or at the line's end after a Japanese word before the first
  // term, as the judge renders the line; an English line keeps it, and so does a range of
  // letters typed after Japanese.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"tool", "curl", "connection", "timeout", "latency", "throughput", "there",
                             "open", "file", "descriptor", "left", "default", "value"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"kono tool ha curl no connection timeout wotsukau", "このtool はcurl のconnection timeout をつかう"},
      {"settei ha latency to throughput", "せっていはlatency とthroughput"},
      {"kanarazu default no value", "かならずdefault のvalue"},
      {"There is no open file descriptor left", "There is no open file descriptor left"},
      {"kono tool ha a- f wotsukau", "このtool はa- f をつかう"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, WordsSpelledAsRomajiNeverIsReachTheEditorAsTypedInAnEnglishLine) {
  // Inside an English sentence the word is committed as typed at once; opening the line or after
  // one English word its kana is rewritten once the English word after it comes, as the judge
  // renders the line. Japanese around it keeps the kana.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"run the sanitization pass on every file", "run the sanitization pass on every file"},
      {"gaussian blur of the image", "gaussian blur of the image"},
      {"kerberos authentiation breaks the login", "kerberos authentiation breaks the login"},
      {"kore ha sanitize desu", "これはさにちぜです"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, LettersAndShortWordsOpeningALineAreCommittedAsTyped) {
  // Letters of a list, a label before its colon, a command before its placeholder and the
  // letter "i" of a table row go back to what was typed once the next word shows it, as the
  // judge renders the line; a Japanese word after a letter keeps its kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"numeric", "group", "option", "speech", "compiler", "delete", "pattern", "space"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"a b", "a b"},
      {"t, T", "t, T"},
      {"x, y, z", "x, y, z"},
      {"po: Part of speech", "po: Part of speech"},
      {"du PATH", "du PATH"},
      {"i Tells the compiler", "i Tells the compiler"},
      {"n File's numeric group ID", "n File's numeric group ID"},
      {"d Delete pattern space.", "d Delete pattern space."},
      {"a, sou", "あ、そう"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AShortNameOpeningALineAndRecurringInItsDescriptionIsCommittedAsTyped) {
  // A row's option shown as kana first and again in its English description goes back to its
  // letters with every copy on Enter, as the judge renders the line; Japanese words keep both.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"fu Set filter fu.", "fu Set filter fu."},
      {"min Use the min value of all inputs.", "min Use the min value of all inputs."},
      {"yama Set the yama value.", "yama Set the yama value."},
      {"mu kore mu.", "むこれむ。"},
      {"sore ha sore", "それはそれ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, CommasOfALineOfNothingButLettersAreCommittedAsTypedOnEnter) {
  // Short names listed with commas open the line with Japanese commas; Enter ending a line with
  // nothing Japanese on it puts back the commas typed, and a name of the list whose reading is
  // no Japanese word stays as typed, as the judge renders the line. Japanese words keep their
  // kana and commas.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"hb, vb, tb", "hb, vb, tb"},
      {"dx, dy", "dx, dy"},
      {"xmin, amin, zmin", "xmin, amin, zmin"},
      {"kore, sore", "これ、それ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AWordBeforeAMixedCaseNameWaitsForTheWordAfterIt) {
  // A word committed as kana stays open across a mixed-case name, as the judge renders the line:
  // Japanese after the name keeps the kana, an English word after it turns the word English.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"settings", "are", "kept"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"banana MaxRetries wokimeru", "ばななMaxRetries をきめる"},
      {"mono NetworkID settings are kept", "mono NetworkID settings are kept"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AShortNameOpeningAnEnglishLineIsCommittedAsTypedAtItsEnd) {
  // Enter ending a line whose every word after a short word opening it went in as typed turns
  // that word back to its letters, as the judge renders the line, however many words came
  // between; values listed after an English label and a short question of an English line keep
  // their letters as they are committed. Kana after the word and a Japanese label keep the kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"after", "the", "build", "value", "old", "keep", "walk", "tree", "choices",
                             "are", "gray", "values", "none", "years"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"make ps after the build", "make ps after the build"},
      {"esa Exhaustive walk of the tree.", "esa Exhaustive walk of the tree."},
      {"no Keep the old value.", "no Keep the old value."},
      {"Choices are: mono, gray, rgb", "Choices are: mono, gray, rgb"},
      {"Values: auto, none, kana", "Values: auto, none, kana"},
      {"the years?, yea?", "the years?, yea?"},
      {"make no riyuu", "まけのりゆう"},
      {"rei: sakura, ume", "れい:さくら、うめ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AShortNameBeforeATitleOneWordOrALabelsProseIsCommittedAsTypedAtItsEnd) {
  // Enter turns a short name opening the line back to its letters before a title, before the
  // one English word Enter commits, and as a label before English prose, as the judge renders
  // the line; a Japanese word before a title or one word and a label before Japanese keep the
  // kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"show", "hidden", "files", "buffers", "display", "missing", "operand",
                             "after", "the", "name", "new", "tab", "block"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"on Show Hidden Files", "on Show Hidden Files"},
      {"fifo buffers", "fifo buffers"},
      {"di Display", "di Display"},
      {"rena: missing operand after the name", "rena: missing operand after the name"},
      {"kore New Tab", "これNew Tab"},
      {"kioku block", "きおくblock"},
      {"rei: kore ha", "れい:これは"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AWordOpeningALineBeforeANameIsCommittedAsTypedOnceEnglishFollows) {
  // The article, a short word or a field's letter before a name turns English with the English
  // words after the name or at the line's end, as the judge renders the line; "i" before a
  // small word's possessive names a field; Japanese after the name keeps the kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"format", "drive", "immediately", "enter", "image", "width", "pixels", "option",
                             "unbind", "inode", "number"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"a PDF file", "a PDF file"},
      {"in CSV format", "in CSV format"},
      {"an IDE drive to immediately enter", "an IDE drive to immediately enter"},
      {"n The image width in pixels", "n The image width in pixels"},
      {"u Unset an option or unbind a key", "u Unset an option or unbind a key"},
      {"i file's inode number", "i file's inode number"},
      {"a PC wo kau", "あPC をかう"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, MarksAfterABracketOfEnglishAreCommittedAsTyped) {
  // A comma or full stop after a closing bracket in a line of English so far commits as typed,
  // as the judge renders the line; after Japanese in the line it is the Japanese mark.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"grep (1).", "grep (1)."},
      {"grep (1), sed (1).", "grep (1), sed (1)."},
      {"kore ha (1).", "これは(1)。"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommittedLine(c.typed), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AWordAmidEnglishProseIsRewrittenAsTypedOnceAnEnglishWordFollows) {
  // A word shown as kana between English words ("abi" as あび), or after the article opening the
  // line, goes back to its letters when the next word is plainly English, as the judge renders
  // the line; a particle after it or Japanese around it keeps the kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"of", "module", "stable", "pull", "image", "first", "relies", "legacy", "events"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"the abi of the module is stable", "the abi of the module is stable"},
      {"we pull an oci image first.", "we pull an oci image first."},
      {"it relies on the legacy tun module", "it relies on the legacy tun module"},
      {"a firehose of events", "a firehose of events"},
      {"a sou desu ka", "あそうですか"},
      {"the abi ha kawaranai", "the あびはかわらない"},
      {"sono abi ha kawaranai", "そのあびはかわらない"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ACountAfterAnEnglishWordLeavesTheKanaBeforeItOpenToTheNextWord) {
  // "no more" shown as のもれ goes back to its letters when a plainly English word follows the
  // count after "than"; a count between a term and Japanese keeps the Japanese around it.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"levels", "index", "files"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"no more than two levels of index", "no more than two levels of index"},
      {"no more than 2 levels", "no more than 2 levels"},
      {"kono Linux 2 daiwo tsukau", "このLinux 2 だいをつかう"},
      {"sono file 3 ko wo kesu", "そのfile 3 こをけす"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AnUnreadWordAfterACommonWordOpeningTheLineIsRewrittenAsTyped) {
  // A word whose reading is no Japanese after the one English word opening the line ("foo" as
  // ふぉお) goes back to its letters once a plainly English word follows; a Japanese word there
  // keeps its kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"command", "bar", "virtual", "machine", "file"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"command foo bar", "command foo bar"},
      {"command qemu virtual machine", "command qemu virtual machine"},
      {"command shita file", "command したfile"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AShortNameBeforeACommaOpeningAnEnglishLineKeepsItsLettersAtTheEnd) {
  // The name opening the line with its comma ("qemu," as くぇむ、) goes back to its letters when
  // Enter ends an English line; a Japanese word before the comma keeps its kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"just", "like", "object", "manual", "says"};
  }
  EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine("qemu, as the manual says.")), "qemu, as the manual says.");
  EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine("kore, just like the object.")), "これ、just like the object.");
}

TEST_F(SessionThroughLibraryTest, EverySpaceTypedAfterLettersLeftAsTypedReachesTheEditor) {
  // Lone letters and letters that read as nothing, at the line's start and inside it, next to
  // English and Japanese: the space typed after them reaches the editor, while kana keep no
  // space after them. A line left all in ASCII has every space that was typed.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"a b c", "a b c"},
      {"x b c", "x b c"},
      {"x b c d", "x b c d"},
      {"kore b sore", "これb それ"},
      {"kore a sore", "これあそれ"},
      {"n b", "n b"},
      {"sou n desu", "そうんです"},
      {"t, T", "t, T"},
      {"a bc d", "あbc d"},
      {"sore x", "それx"},
  };
  for (const auto& c : cases) {
    const std::string document = vastrel::ToUtf8(DocumentOfLine(c.typed));
    EXPECT_EQ(document, c.committed) << c.typed;
    if (std::all_of(document.begin(), document.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
      EXPECT_EQ(std::count(document.begin(), document.end(), ' '), std::count(c.typed.begin(), c.typed.end(), ' '))
          << c.typed;
  }
}

TEST_F(SessionThroughLibraryTest, TheSpaceTypedAfterDigitsAndMarksLeftAsTypedReachesTheEditor) {
  // Space after a bracketed number, a count, a numbered option or a bracketed kana word ends
  // the text as typed: when typing goes on it was the space between two words, in an English
  // line and after kana alike. Kana keep no space after them.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"output", "default", "lines", "make", "the", "pipe", "means", "loop", "unlock", "memory"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"output NUM (default 3) lines", "output NUM (default 3) lines"},
      {"sono (2) make the pipe", "その(2) make the pipe"},
      {"sono (0) means loop", "その(0) means loop"},
      {"saidai3 GB madeni", "さいだい3 GB までに"},
      {"settei16 (-i: 12)", "せってい16 (-i: 12)"},
      {"sutairu,0: on-the-spot", "すたいる、0: on-the-spot"},
      {"(kioku) unlock memory", "(きおく) unlock memory"},
      // A bracketed name that reads as no Japanese word goes back with its short English line.
      {"(memu) unlock memory", "(memu) unlock memory"},
      {"kore ha sore", "これはそれ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, SpaceFixesNoTypoInAWordTheDetectionKeepsAsTyped) {
  // A word ended by Space that the detection leaves as typed is English or a name, as the
  // judge renders the line: no letter of it is a romaji slip. Mistyped romaji the detection
  // reads as kana is still mended.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"was", "ignored", "pick", "the", "oneline"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"was ignored;", "was ignored;"},
      {"pick deadbee the oneline", "pick deadbee the oneline"},
      {"sorewk tsukau", "それをつかう"},
      {"watshiha", "わたしは"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ARomajiFixNeverLeavesLettersTheUserDidNotType) {
  // A fix that would still show as letters ("docs" as "doca") is not made; a word fixed into
  // kana ("ask" as あし) gets back its own letters, not the fixed ones, once the words after it
  // show the line is English.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"the", "more", "here", "is", "set", "of", "them", "first", "token", "expired",
                             "then", "path", "export", "used"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"the docs", "the docs"},
      {"More docs here", "More docs here"},
      {"issuer is set", "issuer is set"},
      {"comp of the", "comp of the"},
      {"alsa is used", "alsa is used"},
      {"ask them first", "ask them first"},
      {"url, then the path", "url, then the path"},
      {"auth token expired", "auth token expired"},
      {"watshiha", "わたしは"},
      {"sorewk tsukau", "それをつかう"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, TheSpaceThatConvertedAWordAfterEnglishEndsItBeforeADigit) {
  // "to" between numbers is converted by its Space like any word, but the digit typed right
  // after is the next number, not a pick from the list; at the line's start a digit still picks.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"from", "seeks", "seconds", "close", "tabs", "pages"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"from 0 to 100", "from 0 to 100"},
      {"Seeks to 30 seconds", "Seeks to 30 seconds"},
      {"close tabs 5 to 7:", "close tabs 5 to 7:"},
      {"pages 2 to 9", "pages 2 to 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
  FakeHost::Get().conversions["きょうは"] = "きょうは\t今日は";
  FakeHost::Get().candidates["きょうは"] = "今日は\n京は";
  EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine("kyouha 2")), "京は");
}

TEST_F(SessionThroughLibraryTest, TheSpaceAfterGoOfferedAsAChoiceReachesTheEditor) {
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"the", "end", "back", "one", "step", "up", "level"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"go to the end", "go to the end"},
      {"Go back one step", "Go back one step"},
      {"go up a level", "go up a level"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

// "go" left as the letters Space offered closes nothing: the English word after it still
// turns the kana words before it back into the letters typed.
TEST_F(SessionThroughLibraryTest, GoKeptAsTypedLeavesTheWordsBeforeItOpenToCorrection) {
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"the", "end", "back", "one", "step", "up", "level", "page"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"step 10 to go up a level", "step 10 to go up a level"},
      {"page 3 to go back one step", "page 3 to go back one step"},
      {"av go to the end", "av go to the end"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, TwoSessionsShareOneLearningStoreByLastWriteTime) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(TestDataDirectory()) / "conversions.json";
  void* first = Create();
  ASSERT_NE(first, nullptr);
  // Another process learns a conversion; its file's time moves on.
  const auto outside = [&](std::u16string_view reading, std::u16string_view text) {
    const auto base = fs::exists(file) ? fs::last_write_time(file) : fs::file_time_type::clock::now();
    vastrel::ConversionHistory(file).Remember(reading, text);
    const auto stamp = base + std::chrono::seconds(30);
    fs::last_write_time(file, stamp);
    return stamp;
  };
  const auto stamp = outside(u"あめ", u"雨");
  void* second = Create();
  ASSERT_NE(second, nullptr);
  // The shared store took the entry in and saved itself: the file was written again.
  EXPECT_NE(fs::last_write_time(file), stamp);
  EXPECT_EQ(vastrel::ConversionHistory(file).Get(u"あめ"), u"雨");
  const auto merged = fs::last_write_time(file);
  Create();
  EXPECT_EQ(fs::last_write_time(file), merged) << "an unchanged file is not merged again";

  EXPECT_EQ(api.reset_conversion_learning(), 1);
  EXPECT_FALSE(vastrel::ConversionHistory(file).Get(u"あめ"));
  Create();
  EXPECT_FALSE(vastrel::ConversionHistory(file).Get(u"あめ")) << "the next creation does not bring it back";

  // A choice learned in one session is the first candidate in the other.
  FakeHost::Get().conversions["きょうは"] = "きょうは\t今日は";
  Type(first, "kyouha");
  Key(first, ' ');
  EXPECT_NE(api.Take(api.select_candidate(first, 3)).value_or("").find(R"("text":"ｷｮｳﾊ")"), std::string::npos);
  EXPECT_EQ(Key(first, '\r'), R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"ｷｮｳﾊ"}],"view":null})");
  const auto firstCandidate = [&](void* h) {
    Type(h, "kyouha");
    const auto view = Key(h, ' ');
    api.Take(api.commit(h));
    const size_t at = view.find(R"("text":")") + 8;
    return view.substr(at, view.find('"', at) - at);
  };
  EXPECT_EQ(firstCandidate(second), "ｷｮｳﾊ");
  // Another process learns otherwise; the next creation merges it into the one shared store.
  outside(u"きょうは", u"京は");
  EXPECT_EQ(firstCandidate(second), "ｷｮｳﾊ") << "not before a session is created";
  void* third = Create();
  EXPECT_EQ(firstCandidate(third), "京は");
  EXPECT_EQ(firstCandidate(second), "京は");
}



TEST_F(SessionThroughLibraryTest, TheFlipKeyTurnsTheCompositionToEnglish) {
  void* h = Create();
  Type(h, "kyou");
  const auto flipped = api.Take(api.flip_language(h, nullptr));
  ASSERT_TRUE(flipped);
  EXPECT_TRUE(flipped->starts_with(R"({"consumed":true,"commits":[],"view":{"text":"kyou")")) << *flipped;
  api.set_direct(h, 1);
  EXPECT_EQ(api.flip_language(h, nullptr), nullptr);
}

// Several threads typing into one handle: each call is answered whole, and the session
// stays whole (run under the sanitizers, an overlap shows as a heap fault).
// A learner that waits until the host starts releasing its session, then counts.
struct SlowLearner {
  std::mutex mutex;
  std::condition_variable changed;
  bool releasing = false;
  int delivered = 0;

  static SlowLearner& Get() {
    static SlowLearner learner;
    return learner;
  }
  static void Learn(const char*, const char*) {
    auto& l = Get();
    std::unique_lock lock(l.mutex);
    l.changed.wait(lock, [&] { return l.releasing; });
    ++l.delivered;
  }
};

// A host that saves its learning once its sessions are closed (the server at a stop) finds all
// that a session confirmed delivered when the release has returned.
TEST_F(SessionThroughLibraryTest, ReleasingASessionDeliversTheLearningItConfirmed) {
  FakeHost::Get().conversions["きょう"] = "きょう\t今日";
  ASSERT_EQ(api.init_learning(&SlowLearner::Learn), 1);
  void* h = api.create();
  ASSERT_NE(h, nullptr);
  constexpr int kCommits = 3;
  for (int round = 0; round < kCommits; ++round) Type(h, "kyou \r");
  auto& learner = SlowLearner::Get();
  {
    std::lock_guard lock(learner.mutex);
    learner.releasing = true;
  }
  learner.changed.notify_all();
  api.destroy(h);
  std::lock_guard lock(learner.mutex);
  EXPECT_EQ(learner.delivered, kCommits);
}

TEST_F(SessionThroughLibraryTest, ThreadsSharingOneHandleTakeTurns) {
  FakeHost::Get().conversions["きょう"] = "きょう\t今日";
  void* h = Create();
  constexpr int kThreads = 4;
  constexpr int kRounds = 15;
  std::vector<std::thread> threads;
  std::atomic<int> answered = 0;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round)
        for (const auto& step : Type(h, "kyou \r")) {
          EXPECT_TRUE(step.starts_with(R"({"consumed":)")) << step;
          ++answered;
        }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(answered.load(), kThreads * kRounds * 6);
  api.Take(api.commit(h));
  const auto converted = Type(h, "kyou ").back();
  EXPECT_NE(converted.find(R"("text":"今日","converting":true)"), std::string::npos) << converted;
}

// Runs last: it installs the external converter for the whole process and then replaces it
// with a missing one, which leaves the host's converter in charge again.
TEST_F(SessionThroughLibraryTest, TheExternalHelperConvertsUntilAMissingOneReplacesIt) {
  namespace fs = std::filesystem;
  const fs::path helper = fs::path(NORVANTA_SOURCE_DIR) / "core/session/testdata/fake-conversion-helper.sh";
  const fs::path profile = fs::path(TestDataDirectory()) / "helper-profile";
  fs::create_directories(profile);
  std::ofstream(profile / "reply") << "きょう\x1f" "京\x1f" "今日";
  FakeHost::Get().conversions["きょう"] = "きょう\t経";
  ASSERT_EQ(api.init_mozc(helper.c_str(), profile.c_str()), 1);
  void* h = Create();
  Type(h, "kyou");
  const auto converting = Key(h, ' ');
  EXPECT_NE(converting.find(R"("text":"京","converting":true)"), std::string::npos) << converting;
  api.Take(api.commit(h));

  // The helper crashes and no longer starts: a key call tries at most one start, so no key
  // waits for more than one. The commit's learning reaches the helper first (on the core's
  // worker), so only the keys start it.
  const auto learned = [&] {
    std::ifstream in(profile / "requests.log");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("L\t")) return true;
    return false;
  };
  for (int i = 0; i < 500 && !learned(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(learned());
  std::ofstream(profile / "crash");
  std::ofstream(profile / "mode") << "noready";
  const auto starts = [&] {
    std::ifstream in(profile / "starts");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  for (const char c : std::string("sora ")) {
    const size_t before = starts();
    Key(h, c);
    EXPECT_LE(starts() - before, 1u) << "key " << c;
  }
  api.Take(api.commit(h));

  EXPECT_EQ(api.init_mozc((profile / "absent").c_str(), profile.c_str()), 0);
  void* after = Create();
  Type(after, "kyou");
  const auto host = Key(after, ' ');
  EXPECT_NE(host.find(R"("text":"経","converting":true)"), std::string::npos) << host;
  api.Take(api.commit(after));
}

// The host is asked each word once, over keys and compositions, until it registers its
// callbacks again (with the same pointers): then it is asked anew, and a word it learnt shows
// from the next key on, and one it forgot as well.
TEST_F(SessionThroughLibraryTest, TheHostIsAskedEachWordOnceUntilItRegistersAgain) {
  FakeHost& host = FakeHost::Get();
  void* h = Create();
  for (int composition = 0; composition < 2; ++composition) {
    Type(h, "kinouzorbfnimiru");
    api.Take(api.commit(h));
  }
  std::vector<std::string> calls;
  {
    std::lock_guard lock(host.gate);
    calls.swap(host.isWordCalls);
  }
  const std::set<std::string> distinct(calls.begin(), calls.end());
  EXPECT_EQ(distinct.size(), calls.size());
  EXPECT_EQ(distinct.count("zorbf"), 1u);

  EXPECT_EQ(Type(h, "kinouzorbfnim").back(), Composing("きのうぞrbfnim"));
  for (const bool learnt : {true, false}) {
    {
      std::lock_guard lock(host.gate);
      if (learnt) host.words.insert("zorbf");
      else host.words.erase("zorbf");
    }
    ASSERT_EQ(api.init(&FakeHost::Convert, &FakeHost::Candidates, &FakeHost::IsWord), 1);
    EXPECT_EQ(Key(h, learnt ? 'i' : 'r'), Composing(learnt ? "きのうzorbfにみ" : "きのうぞrbfにみr"));
  }
  api.Take(api.commit(h));
}

// Random compositions typed into one session key by key, and into one that decides every key
// afresh (VASTREL_FRESH=1): after every key, letters, capitals, digits, symbols, spaces,
// Backspace or a language flip, both answer the same (the text shown, its clauses and
// commits); and a new session fed a composition's keys at once ends as the first did.
TEST_F(SessionThroughLibraryTest, EveryKeyAnswersAsASessionDecidingAfresh) {
  setenv("VASTREL_FRESH", "1", 1);
  void* fresh = Create();
  unsetenv("VASTREL_FRESH");
  void* kept = Create();
  constexpr std::string_view kRuns[] = {
      "kyouhaiitenkidesunesoudesuneashitamoharerutoiinaa", "thequickbrownfoxjumpsoverthelazydog",
      "kinougithubnipushshitafilewokakuninshitekara", "ktkrwwsgbnbnkhmtrsklptqzxvdrf", "reviewwoonegaishimasu"};
  constexpr std::string_view kLeads[] = {"1 githubno", "1 reviewwo", "1 deployni", "1 dockerha"};
  constexpr std::string_view kOthers = "0123456789.,-/'@_:()?!";
  std::mt19937 random(52);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  // '<' is Backspace and '^' the language flip; the same empty line before the caret for
  // every session, whatever each committed.
  auto send = [&](void* h, char c) {
    char* json = nullptr;
    if (c == '^') json = api.flip_language(h, "");
    else if (c == '<') json = api.handle_key(h, 8, 8, 0, "", nullptr);
    else if (c >= 'a' && c <= 'z') json = api.handle_key(h, 'A' + (c - 'a'), c, 0, "", nullptr);
    else if (c >= 'A' && c <= 'Z') json = api.handle_key(h, c, c, 1, "", nullptr);
    else if (c == ' ' || (c >= '0' && c <= '9')) json = api.handle_key(h, c, c, 0, "", nullptr);
    else json = api.handle_key(h, 0xDE, c, 0, "", nullptr);
    return api.Take(json).value_or("NULL");
  };
  for (int composition = 0; composition < 300; ++composition) {
    // Every tenth composition is a word and a particle, then one kind of letters and
    // Backspace only, long: the rest after the particle is longer than any word.
    const bool longRest = composition % 10 == 0;
    std::string typed = longRest ? std::string(kLeads[pick(std::size(kLeads))]) : "";
    std::string_view run = kRuns[pick(std::size(kRuns))];
    size_t at = pick(run.size());
    for (size_t k = 0, length = longRest ? 60 + pick(40) : 8 + pick(40); k < length; ++k) {
      const size_t roll = longRest ? (pick(12) == 0 ? 90 : 0) : pick(100);
      if (roll < 74) {
        if (longRest && at >= run.size()) at = 0;
        if (at >= run.size() || (!longRest && pick(8) == 0)) {
          run = kRuns[pick(std::size(kRuns))];
          at = pick(run.size());
        }
        typed += run[at++];
      } else if (roll < 79) {
        typed += static_cast<char>('A' + pick(26));
      } else if (roll < 87) {
        typed += kOthers[pick(kOthers.size())];
      } else {
        typed += roll < 90 ? ' ' : roll < 98 ? '<' : '^';
      }
    }
    std::string last;
    for (size_t k = 0; k < typed.size(); ++k) {
      last = send(kept, typed[k]);
      ASSERT_EQ(last, send(fresh, typed[k])) << "composition " << composition << ", typed \"" << typed.substr(0, k + 1) << "\"";
    }
    // A flip teaches the process-wide language memory, which the new session would read from
    // its first key on: only compositions without one are typed again.
    if (typed.find('^') == std::string::npos) {
      void* again = api.create();
      ASSERT_NE(again, nullptr);
      std::string end;
      for (char c : typed) end = send(again, c);
      EXPECT_EQ(end, last) << "composition " << composition << ", typed \"" << typed << "\" at once";
      api.destroy(again);
    }
    ASSERT_EQ(api.Take(api.commit(kept)), api.Take(api.commit(fresh))) << "composition " << composition;
  }
}

// An engine that answers every reading: three kana a clause in brackets ({} when a context came
// with the reading), a reading of three kana or fewer as one clause in <>. A clause ending in ん
// inside a longer reading comes back without a text, so only its whole conversion can give its
// first candidate. Counts its requests.
struct EveryReadingEngine {
  static inline std::atomic<int> requests = 0;
  static char* Convert(const char* kana, const char* context) {
    ++requests;
    const std::u16string reading = vastrel::ToUtf16(kana);
    std::u16string reply;
    if (reading.size() <= 3) {
      reply = reading + u"\t<" + reading + u">";
    } else {
      for (size_t at = 0; at < reading.size(); at += 3) {
        const std::u16string clause = reading.substr(at, 3);
        if (!reply.empty()) reply += u'\n';
        reply += clause + u'\t';
        if (!clause.ends_with(u'ん')) reply += (context ? u"{" : u"[") + clause + (context ? u"}" : u"]");
      }
    }
    return FakeHost::Dup(vastrel::ToUtf8(reply));
  }
};

// The live conversion shows only each clause's text, so it builds each clause's first candidate
// alone and asks the engine no whole conversion of a clause whose text it has. A session that
// builds the whole lists (VASTREL_FRESH=1) answers every key the same: the live text, the
// conversion after Space with its candidate lists, the commits; and it asks the engine more.
TEST_F(SessionThroughLibraryTest, LiveTextFromFirstCandidatesAnswersAsTheWholeLists) {
  ASSERT_EQ(api.init(&EveryReadingEngine::Convert, &FakeHost::Candidates, &FakeHost::IsWord), 1);
  setenv("VASTREL_FRESH", "1", 1);
  void* whole = Create();
  unsetenv("VASTREL_FRESH");
  void* first = Create();
  constexpr std::string_view kRuns[] = {"kyouhaiitenkidesunesoudesuneashitamoharerutoiinaa",
                                        "sanninnderinngowotabemasita", "konnnichihagenkidesuka",
                                        "2jinisannkakeru3wokeisannsuru", "thequickbrownfoxjumps"};
  std::mt19937 random(52);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  // '<' is Backspace.
  auto send = [&](void* h, char c, const char* before, int& requests) {
    const int start = EveryReadingEngine::requests;
    char* json = nullptr;
    if (c == '<') json = api.handle_key(h, 8, 8, 0, before, nullptr);
    else if (c >= 'a' && c <= 'z') json = api.handle_key(h, 'A' + (c - 'a'), c, 0, before, nullptr);
    else json = api.handle_key(h, c, c, 0, before, nullptr);
    requests += EveryReadingEngine::requests - start;
    return api.Take(json).value_or("NULL");
  };
  int firstRequests = 0, wholeRequests = 0;
  for (int composition = 0; composition < 60; ++composition) {
    // Half the compositions follow Japanese text, so the engine is asked with a context too.
    const char* before = composition % 2 == 0 ? "" : "昨日は雨";
    const std::string_view run = kRuns[pick(std::size(kRuns))];
    std::string typed(run.substr(0, 6 + pick(run.size() - 6)));
    for (size_t k = pick(4); k > 0; --k) typed.insert(pick(typed.size()), 1, '<');
    if (pick(2) == 0) typed += pick(2) == 0 ? " " : "  ";
    for (size_t k = 0; k < typed.size(); ++k)
      ASSERT_EQ(send(first, typed[k], before, firstRequests), send(whole, typed[k], before, wholeRequests))
          << "composition " << composition << ", typed \"" << typed.substr(0, k + 1) << "\"";
    ASSERT_EQ(api.Take(api.commit(first)), api.Take(api.commit(whole))) << "composition " << composition;
  }
  EXPECT_LT(firstRequests, wholeRequests);
  std::printf("engine requests: %d with first candidates, %d with whole lists\n", firstRequests, wholeRequests);
}

TEST_F(SessionThroughLibraryTest, ParticlesOfALineThatTurnedOutEnglishAreCommittedInEnglishOnEnter) {
  // Enter ends a line of English words with "to" or "no" after an English word: the particles
  // and a verb after "to" read as romaji go back to what was typed, as the judge renders the
  // line, and so do a name's plural and possessive; Japanese words on the line keep them.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"connect", "nothing", "editor", "reads", "arguments", "talks", "servers", "pipe",
                             "command", "show", "view", "many", "server", "address"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Connect to PORT.", "Connect to PORT."},
      {"Nothing to do", "Nothing to do"},
      {"Editor to use.", "Editor to use."},
      {"command to run", "command to run"},
      {"reads no arguments.", "reads no arguments."},
      {"talks to SMTP or LMTP servers", "talks to SMTP or LMTP servers"},
      {"Pipe to:", "Pipe to:"},
      {"Show OpenVPN's view.", "Show OpenVPN's view."},
      {"Many SubLVs.", "Many SubLVs."},
      {"Server to IP address wo settei", "Server とIP address をせってい"},
      {"kore to sore", "これとそれ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, FunctionWordsLeftAsKanaInALineThatEndedEnglishAreCommittedInEnglishOnEnter) {
  // Enter ends a line whose only kana are "no", "to" and "a", glued to the words after them as
  // kana commits are: after a label, a sentence adverb or an English word, with English after
  // them, they go back to what was typed, as the judge renders the line; between names, with
  // Japanese on the line and in a word opening the line they stay.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"warning", "server", "found", "meanwhile", "session", "opened", "limit", "range",
                             "pixels", "bottom"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Warning: no DNS server found", "Warning: no DNS server found"},
      {"Meanwhile, no SMTP session is opened.", "Meanwhile, no SMTP session is opened."},
      {"Limit to a range", "Limit to a range"},
      {"Pixels to padd to bottom", "Pixels to padd to bottom"},
      {"Tanaka to Suzuki", "Tanaka とSuzuki"},
      {"UDP to TCP no port bangou", "UDP とTCP のport ばんごう"},
      // A word opening the line shown as kana and letters was typed as one word: the English
      // words after it turn it back whole, never split at its kana.
      {"av go to the next line mode", "av go to the next line mode"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, FunctionWordsOpeningALineThatEndedEnglishAreCommittedInEnglishOnEnter) {
  // The line opens with "to" or "no" committed as kana, its own word: at Enter the line that
  // ended English has its function words back as typed; with Japanese after a name they stay.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"print", "save", "close", "open", "file", "entry", "show", "check", "list", "again"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"to Print to save, close and open the file", "to Print to save, close and open the file"},
      {"no Entry to show, check the list again", "no Entry to show, check the list again"},
      {"to Tokyo kara", "とTokyo から"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ToAfterAKeyOrALoneDotAndBeforeAValueInCapitalsIsCommittedInEnglish) {
  // "to" after a key joined to a verb, or after a lone dot inside a sentence, and before a
  // common word in capitals that stands for a value reach the editor as typed; before an
  // acronym and between names it stays the particle.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"click", "select", "range", "connect", "host", "sets", "paths"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Shift-click to select a range", "Shift-click to select a range"},
      {"connect to HOST", "connect to HOST"},
      {"It sets the paths in . to HOST.", "It sets the paths in . to HOST."},
      {"connect to TLS", "connect とTLS"},
      {"Tanaka to Suzuki", "Tanaka とSuzuki"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, KanaWordsAfterToGoBackWhenTheLineEndsInEnglishAsTyped) {
  // Enter commits the last word as typed English: the line's kana commits after "to", each an
  // English word or one spelled as no Japanese reads, go back to what was typed, as the judge
  // renders the line; a Japanese word among them, or Japanese at the end, keeps the kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"names"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Mode to run gepu command in.", "Mode to run gepu command in."},
      {"when to dereference names.", "when to dereference names."},
      {"Mode to run kore command in.", "Mode とるんこれcommand in."},
      {"Tool to run gepu mode wo settei", "Tool とるんげぷmode をせってい"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AWordCommittedAsKanaAfterToIsCommittedInEnglishWhenTheLineEndsEnglish) {
  // Enter commits the last word as kana right after "to" shown as kana: the line's commits,
  // kept with their letters, go back to what was typed where the line ended English, as the
  // judge renders it; without a closing stop, after Japanese or with a Japanese word they stay.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"Username to use.", "Username to use."},
      {"Hostname to use", "Hostname とうせ"},
      {"Username to tsukau", "Username とつかう"},
      {"kore wo go to yobu", "これをgo とよぶ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AShortLineOfNamesAndEnglishWordsIsCommittedAsTypedOnEnter) {
  // Enter ends a short line of ASCII whose words shown as kana are names beside English words:
  // the line goes back to what was typed, as the judge renders it; a Japanese word and a
  // particle glued to romaji keep their kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"parse", "export", "size", "kernel", "echo"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"parse re", "parse re"},
      {"kernel ue", "kernel うえ"},
      {"getsize size", "getsize size"},
      {"use bigint;", "use bigint;"},
      {"kernel settei", "kernel せってい"},
      {"echo nofairu", "echo のふぁいる"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AMemberOfACommaListCommittedAsKanaBesideNamesIsCommittedAsTypedOnEnter) {
  // Enter ends a line whose comma list holds a member committed as kana beside as many members
  // committed as typed: the member goes back to its letters, as the judge renders the line, the
  // kana around the list staying glued as committed, also where a comma typed apart took the
  // space the kana commit ended with; Japanese members and lists keep their kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"mount", "cut", "paste", "yank", "server", "client"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"mount, umount, sen", "mount, umount, sen"},
      {"cut, paste, yank or kiri", "cut, paste, yank or kiri"},
      {"shiyoukanouna json , yaml oyobi te desu", "しようかのうなjson 、yaml およびte です"},
      // A kana commit before the comma loses the space it ended with; the line is still its own.
      {"kore ha bool , double , int desu", "これはbool 、double 、int です"},
      {"server, client, kaisha", "server, client, かいしゃ"},
      {"ringo, mikan, banana", "りんご、みかん、ばなな"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ExtensionsInBracketsModifiersAndSignedNumbersReachTheEditorAsTyped) {
  // An extension led by a dot in brackets, a modifier with its "+", capitals joined by "+", a
  // number with its minus sign or millimetres, a measurement romaji is typed onto ("ha35mm") and
  // "qemu" reach the editor as typed, as the judge renders them; the Japanese around them keeps
  // its kana.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"a-kaibu (.zip)", "あーかいぶ(.zip)"},
      {"asshuku fairu (.tar.xz) wo hiraku", "あっしゅくふぁいる(.tar.xz) をひらく"},
      {"kore ha Ctrl+ kurikku", "これはCtrl+ くりっく"},
      {"kore ha DVD+RW desu", "これはDVD+RW です"},
      {"kotei (-1) deha", "こてい(-1) では"},
      {"kuro ha -8.00EV desu", "くろは-8.00EV です"},
      {"kore ha Nikon 300mm no renzu", "これはNikon 300mm のれんず"},
      {"renzu ha35mm desu", "れんずは35mm です"},
      {"memori- ga512MB hitsuyou", "めもりーが512MB ひつよう"},
      {"sono qemu ha", "そのqemu は"},
      {"deinta-re-sumo-do", "でいんたーれーすもーど"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, CodesOfCapitalsAndNamesCutIntoKanaReachTheEditorAsTyped) {
  // A code of capitals joined by marks, a small letter before a capitalised word and two
  // English words typed as one reach the editor whole, as the judge renders them; romaji glued
  // after a code keeps its kana.
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"moji (EUC-JP/CP932)", "もじ(EUC-JP/CP932)"},
      {"kono AC97(ICH) ha", "このAC97(ICH) は"},
      {"UTF-16LEde hozonsuru", "UTF-16LEでほぞんする"},
      {"kono iFolder wo tsukau", "このiFolder をつかう"},
      {"kono basepage ha", "このbasepage は"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, AHyphenJoinedWordOpeningTheLineIsTurnedBackWhenTheLineGoesOnInEnglish) {
  // Each piece reads as romaji, so the word is kana when committed; the English word after it
  // turns it back to its letters. A Japanese line after it keeps its kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {"one", "time", "keys", "are", "used", "same", "name", "files", "here"};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"one-time keys are used", "one-time keys are used"},
      {"same-name files here", "same-name files here"},
      {"one-time kakikomi desu", "おねーちめかきこみです"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

TEST_F(SessionThroughLibraryTest, ATermTypedApartBeforeAParticleIsTurnedBackToItsLetters) {
  // The term is committed as kana; the Japanese word after it, opening with a particle, turns
  // it back to its letters in the editor, as the judge renders the line. A Japanese word
  // typed apart before its particle keeps its kana.
  {
    std::lock_guard lock(FakeHost::Get().gate);
    FakeHost::Get().words = {};
  }
  const struct {
    std::string_view typed;
    std::string committed;
  } cases[] = {
      {"kono uri wohenkoushimasu", "このuri をへんこうします"},
      {"io hahayai", "io ははやい"},
      {"kono midi nitaiou", "このmidi にたいおう"},
      {"kore ha hon", "これはほん"},
      {"sake wonomu", "さけをのむ"},
      {"hikisuuto midi shingouwookuru", "ひきすうとmidi しんごうをおくる"},
      {"debaisuni io kinougaarimasu", "でばいすにio きのうがあります"},
      {"settei de numa mo-do", "せっていでぬまもーど"},
      {"kono name youso", "このなめようそ"},
  };
  for (const auto& c : cases) EXPECT_EQ(vastrel::ToUtf8(DocumentOfLine(c.typed)), c.committed) << c.typed;
}

}  // namespace
