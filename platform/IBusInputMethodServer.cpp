#include "platform/IBusInputMethodServer.h"

#include <ibus.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/GLibLoopThread.h"
#include "platform/IBusMapping.h"
#include "platform/SecureInput.h"
#include "platform/Utf.h"

namespace platform {

namespace {

// Rows the lookup table shows at a time.
constexpr size_t kIBusPageSize = 9;
// The input menu's property; its items are the controller's menu actions.
constexpr const char* kMenuProperty = "norvanta-menu";

}  // namespace

class IBusCandidatePanel;

// One IBus engine instance: IBus makes one per input context (text field of an application).
// Fields below `engine` belong to the main queue's thread.
struct IBusEngineState {
  explicit IBusEngineState(IBusEngine* engine) : engine(engine) { g_object_ref(engine); }
  ~IBusEngineState() { g_object_unref(engine); }
  IBusEngineState(const IBusEngineState&) = delete;
  IBusEngineState& operator=(const IBusEngineState&) = delete;

  IBusEngine* const engine;
  // IBus took the engine off the bus; nothing more can reach its application.
  std::atomic<bool> destroyed{false};
  // IBus itself has committed the preedit shown (commit mode): the controller finishes the
  // composition without writing it again, twice or, after a focus change, into the next field.
  bool committedByIBus = false;
  std::optional<std::string> program;
  // The input context served now (IBus's id for it) and the contexts that said they take a
  // password or PIN: their keys go to the application untouched and nothing is learned.
  std::string field;
  std::set<std::string> secureFields;
  bool secure = false;
  // The client sends its text around the caret; without it the context is unknown.
  bool surroundingKnown = false;
  std::u16string surrounding;
  int64_t cursorUnits = 0;
  int64_t anchorUnits = 0;
  std::optional<Rect> caret;
  // The marked text showing, and its selection relative to its start.
  std::u16string preedit;
  TextRange preeditSelection{0, 0};
  std::unique_ptr<TextInputClient> client;
  std::unique_ptr<InputMethodController> controller;
};

struct IBusInputMethodServer::Impl {
  Impl(IBusInputMethodServer& owner, TaskQueue& queue, SystemLog& log) : owner(owner), queue(queue), log(log) {}

  // GLib thread: a controller call on the main queue; a key waits for its answer.
  void post(const std::shared_ptr<IBusEngineState>& state, std::function<void(IBusEngineState&)> task);
  bool runAndWait(const std::shared_ptr<IBusEngineState>& state, std::function<bool(IBusEngineState&)> task);
  // Main queue: makes `state` the one the panels draw for while `task` runs.
  template <typename Task>
  auto serve(IBusEngineState& state, EventType type, Task&& task) {
    current = stateFor(state);
    eventType = type;
    secureInput().setEnabled(state.secure);
    struct Reset {
      Impl& impl;
      ~Reset() { impl.eventType = EventType::none; }
    } reset{*this};
    return task();
  }
  std::shared_ptr<IBusEngineState> stateFor(IBusEngineState& state) {
    auto it = engines.find(&state);
    return it == engines.end() ? nullptr : it->second;
  }
  void registerMenu(IBusEngineState& state);

  IBusInputMethodServer& owner;
  TaskQueue& queue;
  SystemLog& log;
  ControllerFactory factory;
  Options options;
  std::weak_ptr<Impl> self;

  std::unique_ptr<GLibLoopThread> loop;
  IBusBus* bus = nullptr;
  IBusFactory* ibusFactory = nullptr;
  unsigned nextEngine = 1;

  std::mutex mutex;
  std::condition_variable finished;
  bool stopping = false;

  // Main queue only from here on.
  std::map<IBusEngineState*, std::shared_ptr<IBusEngineState>> engines;
  // The engine served last: the shared panels draw in its application.
  std::weak_ptr<IBusEngineState> current;
  EventType eventType = EventType::none;
  std::unique_ptr<WindowSystem> windows;
  std::vector<IBusCandidatePanel*> panels;
};

namespace {

// The one server of the process, for the GObject callbacks.
std::weak_ptr<IBusInputMethodServer::Impl>& ibusServer() {
  static std::weak_ptr<IBusInputMethodServer::Impl> server;
  return server;
}

IBusText* ibusText(std::u16string_view text) { return ibus_text_new_from_string(utf16ToUtf8(text).c_str()); }

void hidePreedit(IBusEngine* engine) {
  ibus_engine_update_preedit_text_with_mode(engine, ibus_text_new_from_static_string(""), 0, FALSE,
                                            IBUS_ENGINE_PREEDIT_CLEAR);
}

guint attributeType(ibus::PreeditAttribute::Kind kind) {
  switch (kind) {
    case ibus::PreeditAttribute::Kind::underline: return IBUS_ATTR_TYPE_UNDERLINE;
    case ibus::PreeditAttribute::Kind::foreground: return IBUS_ATTR_TYPE_FOREGROUND;
    case ibus::PreeditAttribute::Kind::background: return IBUS_ATTR_TYPE_BACKGROUND;
  }
  return IBUS_ATTR_TYPE_UNDERLINE;
}

// The application's text as IBus lets the engine see it: the text around the caret when the
// application sends it, with the marked text standing at the caret.
class IBusTextClient final : public TextInputClient {
 public:
  explicit IBusTextClient(IBusEngineState& state) : state_(state) {}
  std::optional<std::string> bundleIdentifier() const override { return state_.program; }
  TextRange selectedRange() const override {
    if (!state_.preedit.empty()) {
      return {base() + state_.preeditSelection.location, state_.preeditSelection.length};
    }
    if (!state_.surroundingKnown) return {};
    const int64_t from = std::min(state_.cursorUnits, state_.anchorUnits);
    return {from, std::max(state_.cursorUnits, state_.anchorUnits) - from};
  }
  TextRange markedRange() const override {
    if (state_.preedit.empty()) return {};
    return {base(), static_cast<int64_t>(state_.preedit.size())};
  }
  std::optional<std::u16string> substring(TextRange range) const override {
    if (!range.found() || range.location < 0 || range.length < 0) return std::nullopt;
    if (!state_.surroundingKnown) {
      // Only the marked text is known; anything reaching past it is unknown, not empty.
      const auto size = static_cast<int64_t>(state_.preedit.size());
      if (range.end() > size) return std::nullopt;
      return state_.preedit.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    }
    const auto caret = std::min(state_.surrounding.size(), static_cast<size_t>(state_.cursorUnits));
    const std::u16string document =
        state_.surrounding.substr(0, caret) + state_.preedit + state_.surrounding.substr(caret);
    if (range.location > static_cast<int64_t>(document.size())) return std::nullopt;
    return document.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
  }
  void insertText(const std::u16string& text, std::optional<TextRange> replacement) override {
    if (state_.destroyed) return;
    if (state_.committedByIBus) {
      state_.preedit.clear();
      state_.preeditSelection = {0, 0};
      return;
    }
    deleteOutsideMarked(replacement);
    const bool hadPreedit = !state_.preedit.empty();
    state_.preedit.clear();
    state_.preeditSelection = {0, 0};
    if (hadPreedit) hidePreedit(state_.engine);
    ibus_engine_commit_text(state_.engine, ibusText(text));
    if (state_.surroundingKnown) {
      const auto at = std::min(state_.surrounding.size(), static_cast<size_t>(state_.cursorUnits));
      state_.surrounding.insert(at, text);
      state_.cursorUnits = state_.anchorUnits = state_.cursorUnits + static_cast<int64_t>(text.size());
    }
  }
  void setMarkedText(const MarkedText& text, TextRange selection, std::optional<TextRange> replacement) override {
    if (state_.destroyed) return;
    state_.preedit = text.text;
    state_.preeditSelection = selection.found() ? selection : TextRange{static_cast<int64_t>(text.text.size()), 0};
    if (state_.committedByIBus) return;
    deleteOutsideMarked(replacement);
    IBusText* shown = ibusText(text.text);
    for (const ibus::PreeditAttribute& a : ibus::preeditAttributes(text)) {
      ibus_text_append_attribute(shown, attributeType(a.kind), a.value, a.start, a.end);
    }
    const auto cursor = ibus::characterOffset(text.text, state_.preeditSelection.location);
    // IBus hands the engine to the next field before the engine hears that this one lost focus:
    // only IBus itself can still commit what is showing here, and in commit mode it does.
    ibus_engine_update_preedit_text_with_mode(state_.engine, shown, cursor, text.text.empty() ? FALSE : TRUE,
                                              IBUS_ENGINE_PREEDIT_COMMIT);
  }
  std::optional<Rect> caretRect(int64_t) const override { return state_.caret; }

 private:
  int64_t base() const { return state_.surroundingKnown ? state_.cursorUnits : 0; }
  // A replacement that reaches before the marked text removes that much of the application's
  // text before the caret (the marked text itself goes with the new text).
  void deleteOutsideMarked(std::optional<TextRange> replacement) {
    if (!replacement || !replacement->found() || !state_.surroundingKnown) return;
    const int64_t start = std::max<int64_t>(0, replacement->location);
    const int64_t end = std::min(replacement->end(), base());
    if (end <= start) return;
    const std::u16string_view before(state_.surrounding);
    const auto from = ibus::characterOffset(before, start);
    const auto to = ibus::characterOffset(before, end);
    const auto caret = ibus::characterOffset(before, state_.cursorUnits);
    ibus_engine_delete_surrounding_text(state_.engine, static_cast<gint>(from) - static_cast<gint>(caret), to - from);
    state_.surrounding.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    state_.cursorUnits -= end - start;
    state_.anchorUnits = state_.cursorUnits;
  }
  IBusEngineState& state_;
};

}  // namespace

// The shared candidate panel as IBus's lookup table, in the application served last.
class IBusCandidatePanel final : public CandidatePanel {
 public:
  explicit IBusCandidatePanel(std::shared_ptr<IBusInputMethodServer::Impl> server) : server_(std::move(server)) {
    server_->panels.push_back(this);
  }
  ~IBusCandidatePanel() override { std::erase(server_->panels, this); }
  void update(const std::vector<std::u16string>& candidates) override {
    candidates_ = candidates;
    pages_.reset(candidates.size());
    publish();
  }
  void show(int) override {
    visible_ = true;
    publish();
  }
  void hide() override {
    if (!visible_) return;
    visible_ = false;
    if (auto state = target()) ibus_engine_hide_lookup_table(state->engine);
  }
  bool isVisible() const override { return visible_; }
  void moveDown() override {
    pages_.setCursor(pages_.cursor() + 1);
    publish();
  }
  void moveUp() override {
    if (pages_.cursor() > 0) pages_.setCursor(pages_.cursor() - 1);
    publish();
  }
  void showAnnotation(const std::u16string& text) override {
    if (auto state = target()) ibus_engine_update_auxiliary_text(state->engine, ibusText(text), TRUE);
  }

  // The user paged or clicked in the panel of `state`: the highlighted candidate, when it moved.
  std::optional<std::u16string> page(const IBusEngineState& state, bool down) {
    if (!shownIn(state) || !(down ? pages_.pageDown() : pages_.pageUp())) return std::nullopt;
    publish();
    return candidates_[pages_.cursor()];
  }
  std::optional<std::pair<std::u16string, int>> click(const IBusEngineState& state, size_t row) {
    if (!shownIn(state)) return std::nullopt;
    const auto index = pages_.indexOfRow(row);
    if (!index) return std::nullopt;
    pages_.setCursor(*index);
    publish();
    return std::pair{candidates_[*index], static_cast<int>(*index)};
  }

 private:
  bool shownIn(const IBusEngineState& state) { return visible_ && client_.lock().get() == &state; }
  std::shared_ptr<IBusEngineState> target() {
    if (auto now = server_->current.lock()) client_ = now;
    auto state = client_.lock();
    return state && !state->destroyed ? state : nullptr;
  }
  void publish() {
    auto state = target();
    if (!state) return;
    IBusLookupTable* table = ibus_lookup_table_new(kIBusPageSize, 0, TRUE, FALSE);
    ibus_lookup_table_set_orientation(table, IBUS_ORIENTATION_VERTICAL);
    for (const auto& candidate : candidates_) ibus_lookup_table_append_candidate(table, ibusText(candidate));
    if (!candidates_.empty()) ibus_lookup_table_set_cursor_pos(table, static_cast<guint>(pages_.cursor()));
    ibus_engine_update_lookup_table(state->engine, table, visible_ ? TRUE : FALSE);
  }
  std::shared_ptr<IBusInputMethodServer::Impl> server_;
  std::weak_ptr<IBusEngineState> client_;
  std::vector<std::u16string> candidates_;
  ibus::CandidatePages pages_{kIBusPageSize};
  bool visible_ = false;
};

namespace {

// The suggestion and meaning panel as IBus's auxiliary text, beside the lookup table.
class IBusSuggestionPanel final : public SuggestionPanel {
 public:
  explicit IBusSuggestionPanel(IBusInputMethodServer::Impl& server) : server_(server) {}
  void setContent(const std::u16string& label, Size) override { label_ = label; }
  void setFrameOrigin(double, double) override {}
  void orderFront() override {
    visible_ = true;
    if (auto state = server_.current.lock(); state && !state->destroyed) {
      shownIn_ = state;
      ibus_engine_update_auxiliary_text(state->engine, ibusText(label_), TRUE);
    }
  }
  void orderOut() override {
    if (!visible_) return;
    visible_ = false;
    if (auto state = shownIn_.lock(); state && !state->destroyed) ibus_engine_hide_auxiliary_text(state->engine);
  }
  bool isVisible() const override { return visible_; }

 private:
  IBusInputMethodServer::Impl& server_;
  std::weak_ptr<IBusEngineState> shownIn_;
  std::u16string label_;
  bool visible_ = false;
};

}  // namespace

void IBusInputMethodServer::Impl::post(const std::shared_ptr<IBusEngineState>& state,
                                       std::function<void(IBusEngineState&)> task) {
  queue.post([weak = self, state, task = std::move(task)] {
    if (auto impl = weak.lock(); impl && impl->engines.count(state.get())) task(*state);
  });
}

bool IBusInputMethodServer::Impl::runAndWait(const std::shared_ptr<IBusEngineState>& state,
                                             std::function<bool(IBusEngineState&)> task) {
  struct Answer {
    bool ready = false;
    bool value = false;
  };
  auto answer = std::make_shared<Answer>();
  queue.post([weak = self, state, task = std::move(task), answer] {
    auto impl = weak.lock();
    if (!impl) return;
    const bool value = impl->engines.count(state.get()) ? task(*state) : false;
    std::lock_guard lock(impl->mutex);
    answer->ready = true;
    answer->value = value;
    impl->finished.notify_all();
  });
  std::unique_lock lock(mutex);
  // A stopping server answers "not handled": the application keeps its key.
  finished.wait(lock, [&] { return answer->ready || stopping; });
  return answer->ready && answer->value;
}

void IBusInputMethodServer::Impl::registerMenu(IBusEngineState& state) {
  if (!state.controller || state.destroyed) return;
  IBusPropList* items = ibus_prop_list_new();
  int separators = 0;
  for (const MenuItem& item : state.controller->menu().items) {
    if (item.separator) {
      const std::string key = std::string(kMenuProperty) + ".separator" + std::to_string(separators++);
      ibus_prop_list_append(items, ibus_property_new(key.c_str(), PROP_TYPE_SEPARATOR, nullptr, nullptr, nullptr,
                                                     TRUE, TRUE, PROP_STATE_UNCHECKED, nullptr));
      continue;
    }
    ibus_prop_list_append(items, ibus_property_new(item.action.c_str(), PROP_TYPE_NORMAL,
                                                   ibus_text_new_from_string(item.title.c_str()), nullptr, nullptr,
                                                   TRUE, TRUE, PROP_STATE_UNCHECKED, nullptr));
  }
  IBusPropList* top = ibus_prop_list_new();
  ibus_prop_list_append(top, ibus_property_new(kMenuProperty, PROP_TYPE_MENU, ibus_text_new_from_string("Norvanta"),
                                               nullptr, nullptr, TRUE, TRUE, PROP_STATE_UNCHECKED, items));
  ibus_engine_register_properties(state.engine, top);
}

}  // namespace platform

// The GObject types IBus instantiates: the engine of one input context, and the factory that
// makes engines when IBus asks for one by name.
extern "C" {

struct NorvantaIBusEngine {
  IBusEngine parent;
  std::shared_ptr<platform::IBusEngineState>* state;
};
struct NorvantaIBusEngineClass {
  IBusEngineClass parent;
};
struct NorvantaIBusFactory {
  IBusFactory parent;
};
struct NorvantaIBusFactoryClass {
  IBusFactoryClass parent;
};

G_DEFINE_TYPE(NorvantaIBusEngine, norvanta_ibus_engine, IBUS_TYPE_ENGINE)
G_DEFINE_TYPE(NorvantaIBusFactory, norvanta_ibus_factory, IBUS_TYPE_FACTORY)
}

namespace platform {

namespace {

using Impl = IBusInputMethodServer::Impl;

struct Served {
  std::shared_ptr<Impl> impl;
  std::shared_ptr<IBusEngineState> state;
  explicit operator bool() const { return impl && state; }
};

Served served(IBusEngine* engine) {
  auto* self = reinterpret_cast<NorvantaIBusEngine*>(engine);
  if (self->state == nullptr) return {};
  return {ibusServer().lock(), *self->state};
}

gboolean processKeyEvent(IBusEngine* engine, guint keyval, guint, guint state) {
  auto s = served(engine);
  if (!s) return FALSE;
  const auto key = ibus::keyEventFrom(keyval, state);
  if (!key) return FALSE;
  return s.impl->runAndWait(s.state, [impl = s.impl.get(), key = *key](IBusEngineState& st) {
    if (!st.controller) return false;
    return impl->serve(st, EventType::keyDown, [&] {
      InputEvent event{EventType::keyDown, key};
      return st.controller->handleEvent(&event, st.client.get());
    });
  }) ? TRUE : FALSE;
}

void activate(IBusEngine* engine, std::optional<std::string> program, std::optional<std::string> field) {
  auto s = served(engine);
  if (!s) return;
  // Asking once makes a client that can send its surrounding text start doing so.
  if (engine->client_capabilities & IBUS_CAP_SURROUNDING_TEXT) {
    guint cursor = 0, anchor = 0;
    IBusText* text = nullptr;
    ibus_engine_get_surrounding_text(engine, &text, &cursor, &anchor);
  }
  s.impl->post(s.state, [impl = s.impl.get(), program = std::move(program),
                          field = std::move(field)](IBusEngineState& st) {
    // IBus moves one engine from field to field: what was known of the last one goes, and a
    // field that said it holds a password still does when it comes back.
    if (field) {
      st.field = *field;
      st.program = program;
      st.secure = st.secureFields.count(*field) > 0;
    }
    st.surroundingKnown = false;
    st.surrounding.clear();
    st.cursorUnits = st.anchorUnits = 0;
    st.caret.reset();
    if (!st.controller) return;
    impl->serve(st, EventType::none, [&] {
      st.controller->activateServer(st.client.get());
      impl->registerMenu(st);
    });
  });
}

void focusIn(IBusEngine* engine) { activate(engine, std::nullopt, std::nullopt); }
void focusInId(IBusEngine* engine, const gchar* path, const gchar* client) {
  activate(engine, ibus::programNameFromClient(client ? client : ""), std::string(path ? path : ""));
}

// A controller call for the field `engine` serves, on the main queue after what came before.
void callController(IBusEngine* engine, EventType type,
                    std::function<void(Impl&, IBusEngineState&, InputMethodController&)> call) {
  auto s = served(engine);
  if (!s) return;
  s.impl->post(s.state, [impl = s.impl.get(), type, call = std::move(call)](IBusEngineState& st) {
    if (!st.controller) return;
    impl->serve(st, type, [&] { call(*impl, st, *st.controller); });
  });
}

void deactivate(IBusEngine* engine) {
  callController(engine, EventType::none, [](Impl&, IBusEngineState& st, InputMethodController& controller) {
    controller.deactivateServer(st.client.get());
  });
}
// IBus hands the engine to the next field before the engine hears that this one lost focus, and
// GTK's module commits the preedit itself before the reset a click sends: in commit mode IBus
// commits what the field shows, and the controller ends the composition (and learns it) without
// writing it again. A preedit still showing (a client that does not commit it) is taken down.
void finishCommittedByIBus(IBusEngine* engine) {
  callController(engine, EventType::none, [](Impl&, IBusEngineState& st, InputMethodController& controller) {
    const bool showing = !st.preedit.empty();
    st.committedByIBus = true;
    struct Back {
      IBusEngineState& state;
      ~Back() { state.committedByIBus = false; }
    } back{st};
    controller.commitComposition(st.client.get());
    if (showing && !st.destroyed) hidePreedit(st.engine);
  });
}
void focusOut(IBusEngine* engine) {
  finishCommittedByIBus(engine);
  deactivate(engine);
}
void focusOutId(IBusEngine* engine, const gchar*) { focusOut(engine); }

void reset(IBusEngine* engine) { finishCommittedByIBus(engine); }

void setContentType(IBusEngine* engine, guint purpose, guint) {
  auto s = served(engine);
  if (!s) return;
  s.impl->post(s.state, [secure = ibus::isSecurePurpose(purpose)](IBusEngineState& st) {
    st.secure = secure;
    if (secure) {
      st.secureFields.insert(st.field);
    } else {
      st.secureFields.erase(st.field);
    }
  });
}

void setCursorLocation(IBusEngine* engine, gint x, gint y, gint w, gint h) {
  auto s = served(engine);
  if (!s) return;
  s.impl->post(s.state, [rect = Rect{double(x), double(y), double(w), double(h)}](IBusEngineState& st) {
    st.caret = rect;
  });
}

void setSurroundingText(IBusEngine* engine, IBusText* text, guint cursor, guint anchor) {
  auto s = served(engine);
  if (s && text) {
    std::u16string surrounding = utf8ToUtf16(ibus_text_get_text(text));
    s.impl->post(s.state, [surrounding = std::move(surrounding), cursor, anchor](IBusEngineState& st) {
      st.surroundingKnown = true;
      st.cursorUnits = ibus::unitOffset(surrounding, cursor);
      st.anchorUnits = ibus::unitOffset(surrounding, anchor);
      st.surrounding = surrounding;
    });
  }
  if (auto chained = IBUS_ENGINE_CLASS(norvanta_ibus_engine_parent_class)->set_surrounding_text) {
    chained(engine, text, cursor, anchor);
  }
}

void pageOrClick(IBusEngine* engine, std::optional<bool> down, guint row) {
  callController(engine, down ? EventType::keyDown : EventType::leftMouseUp,
                 [down, row](Impl& impl, IBusEngineState& st, InputMethodController& controller) {
                   for (IBusCandidatePanel* panel : impl.panels) {
                     if (down) {
                       if (auto moved = panel->page(st, *down)) controller.candidateSelectionChanged(*moved);
                     } else if (auto chosen = panel->click(st, row)) {
                       controller.candidateSelected(chosen->first, chosen->second);
                     }
                   }
                 });
}
void pageUp(IBusEngine* engine) { pageOrClick(engine, false, 0); }
void pageDown(IBusEngine* engine) { pageOrClick(engine, true, 0); }
void candidateClicked(IBusEngine* engine, guint index, guint, guint) { pageOrClick(engine, std::nullopt, index); }

void propertyActivate(IBusEngine* engine, const gchar* name, guint) {
  if (name == nullptr) return;
  callController(engine, EventType::none,
                 [action = std::string(name)](Impl&, IBusEngineState&, InputMethodController& controller) {
                   for (const MenuItem& item : controller.menu().items) {
                     if (!item.separator && item.action == action) controller.performMenuAction(action);
                   }
                 });
}

void destroyEngine(IBusObject* object) {
  auto* self = reinterpret_cast<NorvantaIBusEngine*>(object);
  if (self->state != nullptr) {
    (*self->state)->destroyed = true;
    auto s = served(IBUS_ENGINE(object));
    if (s) {
      // The controller goes on the main queue, after what the engine asked before.
      s.impl->queue.post([weak = s.impl->self, state = s.state] {
        auto impl = weak.lock();
        if (!impl || !impl->engines.count(state.get())) return;
        if (state->controller) {
          impl->serve(*state, EventType::none, [&] { state->controller->deactivateServer(state->client.get()); });
        }
        state->controller.reset();
        impl->engines.erase(state.get());
      });
    }
    delete self->state;
    self->state = nullptr;
  }
  IBUS_OBJECT_CLASS(norvanta_ibus_engine_parent_class)->destroy(object);
}

IBusEngine* createEngine(IBusFactory* factory, const gchar* name) {
  auto impl = ibusServer().lock();
  if (!impl || name == nullptr || impl->options.engineName != name) return nullptr;
  const std::string path = "/org/freedesktop/IBus/Engine/Norvanta/" + std::to_string(impl->nextEngine++);
  // With a focus id, IBus says which program each text field belongs to.
  auto* engine = IBUS_ENGINE(g_object_new(norvanta_ibus_engine_get_type(), "engine-name", name, "object-path",
                                          path.c_str(), "connection",
                                          ibus_service_get_connection(IBUS_SERVICE(factory)), "has-focus-id", TRUE,
                                          nullptr));
  auto state = std::make_shared<IBusEngineState>(engine);
  reinterpret_cast<NorvantaIBusEngine*>(engine)->state = new std::shared_ptr<IBusEngineState>(state);
  impl->queue.post([weak = impl->self, state] {
    auto impl = weak.lock();
    if (!impl) return;
    impl->engines[state.get()] = state;
    state->client = std::make_unique<IBusTextClient>(*state);
    state->controller = impl->factory(impl->owner, state->client.get());
  });
  return engine;
}

}  // namespace

}  // namespace platform

extern "C" {

static void norvanta_ibus_engine_init(NorvantaIBusEngine* engine) { engine->state = nullptr; }

static void norvanta_ibus_engine_class_init(NorvantaIBusEngineClass* klass) {
  IBusEngineClass* engine = IBUS_ENGINE_CLASS(klass);
  engine->process_key_event = platform::processKeyEvent;
  engine->focus_in = platform::focusIn;
  engine->focus_in_id = platform::focusInId;
  engine->focus_out = platform::focusOut;
  engine->focus_out_id = platform::focusOutId;
  engine->disable = platform::deactivate;
  engine->reset = platform::reset;
  engine->set_content_type = platform::setContentType;
  engine->set_cursor_location = platform::setCursorLocation;
  engine->set_surrounding_text = platform::setSurroundingText;
  engine->page_up = platform::pageUp;
  engine->page_down = platform::pageDown;
  engine->candidate_clicked = platform::candidateClicked;
  engine->property_activate = platform::propertyActivate;
  IBUS_OBJECT_CLASS(klass)->destroy = platform::destroyEngine;
}

static void norvanta_ibus_factory_init(NorvantaIBusFactory*) {}

static void norvanta_ibus_factory_class_init(NorvantaIBusFactoryClass* klass) {
  IBUS_FACTORY_CLASS(klass)->create_engine = platform::createEngine;
}
}

namespace platform {

IBusInputMethodServer::IBusInputMethodServer(std::string connectionName, std::string bundleIdentifier)
    : InputMethodServer(std::move(connectionName), std::move(bundleIdentifier)) {}

std::unique_ptr<IBusInputMethodServer> IBusInputMethodServer::start(const std::string& connectionName,
                                                                    const std::string& bundleIdentifier,
                                                                    ControllerFactory factory, TaskQueue& mainQueue,
                                                                    SystemLog& log, Options options) {
  if (ibusServer().lock()) {
    log.write("IBus エンジンはすでに動いています");
    return nullptr;
  }
  std::unique_ptr<IBusInputMethodServer> server(new IBusInputMethodServer(connectionName, bundleIdentifier));
  auto impl = std::make_shared<Impl>(*server, mainQueue, log);
  impl->self = impl;
  impl->factory = std::move(factory);
  impl->options = std::move(options);
  // IBus places its panels itself next to the caret; a nominal screen as large as any keeps the
  // controller's placement arithmetic from moving them.
  impl->windows = std::make_unique<NominalWindowSystem>(
      Size{1 << 16, 1 << 16}, [raw = impl.get()] { return std::make_unique<IBusSuggestionPanel>(*raw); });
  server->impl_ = impl;
  ibusServer() = impl;

  // IBus lives on a thread and main context of its own, so its calls arrive whatever loop the
  // main queue runs in; the thread says whether the bus answered before it settles into its loop.
  // The thread shares the promise: on a failure this function returns while the thread may still
  // be inside set_value.
  auto started = std::make_shared<std::promise<std::string>>();
  auto result = started->get_future();
  impl->loop = std::make_unique<GLibLoopThread>([raw = impl.get(), started](GLibLoopThread& loop) {
    ibus_init();
    raw->bus = ibus_bus_new();
    if (!ibus_bus_is_connected(raw->bus)) {
      started->set_value("IBus デーモンに接続できません (ibus-daemon が動いていません)");
    } else {
      g_signal_connect(raw->bus, "disconnected", G_CALLBACK(+[](IBusBus*, gpointer data) {
                         auto* impl = static_cast<Impl*>(data);
                         if (impl->options.onDisconnected) impl->options.onDisconnected();
                       }),
                       raw);
      raw->ibusFactory = IBUS_FACTORY(g_object_new(norvanta_ibus_factory_get_type(), "object-path",
                                                   IBUS_PATH_FACTORY, "connection",
                                                   ibus_bus_get_connection(raw->bus), nullptr));
      const guint reply = ibus_bus_request_name(raw->bus, raw->options.componentName.c_str(), 0);
      if (reply != IBUS_BUS_REQUEST_NAME_REPLY_PRIMARY_OWNER && reply != IBUS_BUS_REQUEST_NAME_REPLY_ALREADY_OWNER) {
        started->set_value("IBus の名前 " + raw->options.componentName + " はすでに使われています");
      } else {
        started->set_value("");
        loop.serve();
      }
    }
    if (raw->ibusFactory) ibus_object_destroy(IBUS_OBJECT(raw->ibusFactory));
    g_clear_object(&raw->bus);
  });
  const std::string failure = result.get();
  if (!failure.empty()) {
    log.write(failure);
    return nullptr;
  }
  return server;
}

IBusInputMethodServer::~IBusInputMethodServer() {
  if (!impl_) return;
  // Each field's composition is committed and its learning saved, as when it loses focus.
  for (auto& entry : impl_->engines) {
    auto& state = entry.second;  // a named reference: lambdas cannot capture structured bindings everywhere
    if (state->controller) {
      impl_->serve(*state, EventType::none, [&] { state->controller->deactivateServer(state->client.get()); });
    }
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->finished.notify_all();
  }
  impl_->loop.reset();
  for (auto& [raw, state] : impl_->engines) state->controller.reset();
  impl_->engines.clear();
  ibusServer().reset();
}

std::unique_ptr<CandidatePanel> IBusInputMethodServer::makeCandidatePanel(int) {
  return std::make_unique<IBusCandidatePanel>(impl_);
}

WindowSystem& IBusInputMethodServer::windowSystem() { return *impl_->windows; }
EventType IBusInputMethodServer::currentEventType() const { return impl_->eventType; }

}  // namespace platform
