// The input controller's test bench: the stand-in core with its call log, a fake client,
// server and panel, a fake clock's main queue, and replies written as JSON.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/InputController.h"
#include "platform/Clock.h"
#include "platform/InputMethodFakeClient.h"
#include "platform/InputMethodServer.h"
#include "platform/MainQueue.h"
#include "platform/NotificationBus.h"
#include "platform/SecureInput.h"
#include "platform/SystemLog.h"
#include "platform/Utf.h"

namespace norvanta::testing {

// The stand-in core's own controls, reached through the library the binding loaded.
struct ScriptCore {
  // Opens the same path that binding() loads. The loader keeps one instance per library and counts
  // its users, so replies pushed here and the log read here belong to the core the controllers
  // call.
  ScriptCore() : handle(dlopen(INPUT_CONTROLLER_CORE_PATH, RTLD_NOW | RTLD_LOCAL)) {
    push = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "script_core_push"));
    logText = reinterpret_cast<const char* (*)()>(dlsym(handle, "script_core_log"));
    reset = reinterpret_cast<void (*)()>(dlsym(handle, "script_core_reset"));
  }
  ~ScriptCore() { dlclose(handle); }
  // The calls since the last reset, one per line.
  std::vector<std::string> calls() const {
    // Splits the log at newlines. A closing newline adds no empty entry, so "a\nb\n" gives two
    // lines and an empty log gives an empty vector.
    std::vector<std::string> lines;
    std::istringstream in(logText());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // One core for the whole test process, built on the first call. The log is declared first
  // because the core is given it: statics are destroyed in reverse order, so the log outlives the
  // core. What the core keeps carries over from test to test unless reset is called.
  static const NativeCore& binding() {
    static platform::FakeSystemLog log;
    static NativeCore core(INPUT_CONTROLLER_CORE_PATH, log);
    return core;
  }
  // Held for the object's whole life, since the function pointers below lead into this library.
  void* handle;
  void (*push)(const char*);
  const char* (*logText)();
  void (*reset)();
};

// The fields replyJson writes into a reply's "view". The defaults describe an unconverted view
// with no clauses or candidates, and an unset meaning or suggestion is written as JSON null.
struct ViewSpec {
  std::string text;
  bool converting = false;
  std::vector<std::string> clauses;
  int selectedClause = 0;
  std::vector<std::string> candidates;
  int selectedIndex = 0;
  std::optional<std::string> meaning;
  std::optional<std::string> suggestion;
};

inline ViewSpec rawView(std::string text) {
  ViewSpec view;
  view.text = std::move(text);
  return view;
}

// A converted single clause showing the highlighted candidate, with the panel's list.
inline ViewSpec candidatesView(std::vector<std::string> candidates, int selected) {
  ViewSpec view;
  // Copied before the list is moved away below. For {"今日", "京", "強"} and 1, the text and the only
  // clause are "京" and selectedIndex is 1. An index outside the list, negative ones included,
  // makes at() throw.
  view.text = candidates.at(static_cast<size_t>(selected));
  view.converting = true;
  view.clauses = {view.text};
  view.candidates = std::move(candidates);
  view.selectedIndex = selected;
  return view;
}

// Each commit is a pair of deleteBefore and text, kept in the order given. With no commits and no
// view, replyJson(true, {}, std::nullopt) yields {"commits":[],"consumed":true,"view":null}.
inline std::string replyJson(bool consumed, std::vector<std::pair<int, std::string>> commits,
                             std::optional<ViewSpec> view) {
  // The explicit array() makes an empty commit list come out as [] and not null; "view" stays null
  // unless a view is given.
  nlohmann::json reply = {{"consumed", consumed}, {"commits", nlohmann::json::array()}, {"view", nullptr}};
  for (auto& [deleteBefore, text] : commits) {
    reply["commits"].push_back({{"deleteBefore", deleteBefore}, {"text", text}});
  }
  if (view) {
    reply["view"] = {{"text", view->text},
                     {"converting", view->converting},
                     {"selectedIndex", view->selectedIndex},
                     {"selectedClause", view->selectedClause},
                     {"hint", ""},
                     {"candidates", view->candidates},
                     {"clauses", view->clauses},
                     {"meaning", view->meaning ? nlohmann::json(*view->meaning) : nlohmann::json(nullptr)},
                     {"suggestion", view->suggestion ? nlohmann::json(*view->suggestion) : nlohmann::json(nullptr)}};
  }
  return reply.dump();
}

// Turns each reported event into one line of text, so a test can compare kinds, values and order
// in a single list.
class RecordingStatistics final : public TypingStatistics {
 public:
  bool isEnabled() const override { return enabled; }
  void recordKey(KeyKind kind) override { events.push_back("key " + std::to_string(kind)); }
  // The scalar is written as a decimal number and a missing id as "-": U'a' without an id becomes
  // "char 97 -".
  void recordCharacter(char32_t scalar, const std::optional<std::string>& id) override {
    events.push_back("char " + std::to_string(scalar) + " " + id.value_or("-"));
  }
  // The last argument is not recorded. Text "京" with deleteBefore 2 becomes "commit 京 2".
  void recordCommit(const std::u16string& text, int64_t deleteBefore, const std::optional<std::string>&) override {
    events.push_back("commit " + platform::utf16ToUtf8(text) + " " + std::to_string(deleteBefore));
  }
  void resetLastScript() override { events.push_back("reset"); }
  // Depends on `lines` alone and does not look at `enabled`; a test that wants no statistics in
  // the menu leaves `lines` empty.
  std::vector<platform::MenuItem> menuItems(const std::string& action) override {
    std::vector<platform::MenuItem> items;
    for (const auto& line : lines) {
      platform::MenuItem item;
      item.title = line;
      item.action = action;
      items.push_back(item);
    }
    return items;
  }
  bool enabled = true;
  std::vector<std::string> events;
  std::vector<std::string> lines;
};

inline platform::InputEvent keyDown(uint16_t keyCode, std::u16string characters, uint32_t flags = 0,
                                    std::optional<std::u16string> ignoring = std::nullopt) {
  platform::InputEvent event;
  event.key.keyCode = keyCode;
  // Has to come before the move in the next statement, because without `ignoring` this copies
  // `characters`.
  event.key.charactersIgnoringModifiers = ignoring.value_or(characters);
  event.key.characters = std::move(characters);
  event.key.modifierFlags = flags;
  return event;
}

// macOS key codes of the letters, for typing words.
inline uint16_t letterKeyCode(char c) {
  // A letter's position is its key code: 'a' is 0, 'v' is 9 and 'b' is 11. The underscore fills
  // place 10 so that the letters after it keep their codes; letters that don't fit the run are
  // handled one by one below.
  static const std::string order = "asdfhgzxcv_bqweryt";
  if (c == 'o') return 31;
  if (c == 'u') return 32;
  if (c == 'i') return 34;
  if (c == 'p') return 35;
  if (c == 'l') return 37;
  if (c == 'j') return 38;
  if (c == 'k') return 40;
  if (c == 'n') return 45;
  if (c == 'm') return 46;
  const auto at = order.find(c);
  // Characters outside the table, such as digits, capitals and the space, get 10, the filler's
  // place. Callers that type a space pass 49 themselves.
  return at == std::string::npos ? 10 : static_cast<uint16_t>(at);
}

// GoogleTest builds a new fixture object for each test, so the fakes below start fresh. The
// scripted core is shared by the process, which is why SetUp resets it.
class ControllerBench : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the counter does the
    // same for tests within one process.
    dataDir = std::filesystem::temp_directory_path() /
              ("controller-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dataDir);
    makeController();
    // Comes after the controller is built, so core calls made during its construction don't show
    // up in coreCalls().
    script.reset();
  }
  void TearDown() override {
    // The controller goes first, while the folder and the fakes it was given still exist.
    controller.reset();
    std::filesystem::remove_all(dataDir);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  // Derived fixtures override this to run on another core. It is reached from SetUp and not from a
  // constructor, where the override would not yet take effect.
  virtual const NativeCore& core() { return ScriptCore::binding(); }
  void makeController() {
    // Ends the old controller before a new one is built, so a test that calls this again never has
    // two on the same client and panel.
    controller.reset();
    InputControllerServices services;
    services.core = &core();
    services.profiles = &profiles;
    services.candidatePanel = &panel;
    services.mainQueue = &queue;
    services.notifications = &bus;
    services.secureInput = &secure;
    services.statistics = &stats;
    services.flushLearning = [this] { ++flushes; };
    controller = std::make_unique<NorvantaInputController>(server, &client, services);
  }
  void writeConfig(const std::string& json) {
    // The temporary stream closes at the end of the statement, so the file is fully written on
    // return. An earlier config is replaced.
    std::ofstream(dataDir / "config.json") << json;
  }
  bool press(uint16_t keyCode, std::u16string characters, uint32_t flags = 0,
             std::optional<std::u16string> ignoring = std::nullopt) {
    // Returns handleEvent's answer, which type() reads as whether the controller took the key.
    auto event = keyDown(keyCode, std::move(characters), flags, std::move(ignoring));
    return controller->handleEvent(&event, &client);
  }
  // Types a word as a person would: keys the controller leaves go to the client itself.
  void type(const std::string& letters) {
    // Meant for ASCII: every byte becomes one UTF-16 unit, so a multibyte UTF-8 character would be
    // split into several wrong ones.
    for (char c : letters) {
      const std::u16string ch(1, static_cast<char16_t>(c));
      const uint16_t code = c == ' ' ? 49 : letterKeyCode(c);
      if (!press(code, ch)) client.typeCharacters(ch);
    }
  }
  // The core calls from the first key call on (session set-up left out).
  std::vector<std::string> coreCalls() const { return script.calls(); }

  ScriptCore script;
  std::filesystem::path dataDir;
  // The callback reads dataDir when it is called, so it can be set up here although SetUp fills in
  // the path later.
  AppProfiles profiles{[this] { return std::optional<std::string>(dataDir.string()); }};
  platform::FakeInputMethodServer server{"Norvanta_Connection", "org.norvanta.inputmethod.Norvanta"};
  platform::FakeCandidatePanel panel;
  platform::FakeClock clock;
  // Refers to the clock, which must therefore be declared above it.
  platform::MainQueue queue{clock};
  platform::InProcessNotificationBus bus;
  platform::SecureInputFlag secure;
  RecordingStatistics stats;
  platform::FakeTextInputClient client{std::string("com.example.editor")};
  int flushes = 0;
  // Declared last, so it is destroyed before the members it was given even if TearDown has not
  // released it.
  std::unique_ptr<NorvantaInputController> controller;
};

}  // namespace norvanta::testing
