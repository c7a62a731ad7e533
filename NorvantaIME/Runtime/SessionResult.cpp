/*
 * Turns the JSON text of a core reply into a SessionResult. A streaming reader fills the result
 * while the text is parsed; if it gives up, the text is parsed again into a document and walked
 * field by field to find the reason. The two ways share the same rules: unknown keys are ignored,
 * required fields must be present with the right type, and a null view, meaning or suggestion
 * counts as absent. A change to the accepted fields has to be made in both.
 */
#include "NorvantaIME/Runtime/SessionResult.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/Utf.h"

namespace norvanta {
namespace {

using nlohmann::json;

// Thrown by the document helpers and caught in decodeSessionResult, where its text becomes the
// error message.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A null is refused like a missing key. The returned reference points into the object and lasts as
// long as it does.
const json& required(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw DecodeError(std::string("missing key \"") + key + "\"");
  if (it->is_null()) throw DecodeError(std::string("null value for \"") + key + "\"");
  return *it;
}

bool boolAt(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_boolean()) throw DecodeError(std::string("\"") + key + "\" is not a boolean");
  return v.get<bool>();
}

int64_t intAt(const json& object, const char* key) {
  const json& v = required(object, key);
  // The parser stores non-negative integers as unsigned, so 3 takes this branch and -3 the signed
  // one below. 9223372036854775808 is one above the signed maximum and is refused, and 3.0 is a
  // float and no integer here.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
      throw DecodeError(std::string("\"") + key + "\" is out of range");
    }
    return static_cast<int64_t>(v.get<uint64_t>());
  }
  if (!v.is_number_integer()) throw DecodeError(std::string("\"") + key + "\" is not an integer");
  return v.get<int64_t>();
}

std::u16string stringOf(const json& v, const char* key) {
  if (!v.is_string()) throw DecodeError(std::string("\"") + key + "\" is not a string");
  return platform::utf8ToUtf16(v.get_ref<const std::string&>());
}

std::u16string stringAt(const json& object, const char* key) { return stringOf(required(object, key), key); }

// Missing and null both give an empty optional, but a value of another type is still an error.
std::optional<std::u16string> optionalStringAt(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return stringOf(*it, key);
}

std::vector<std::u16string> stringsAt(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_array()) throw DecodeError(std::string("\"") + key + "\" is not an array");
  std::vector<std::u16string> out;
  out.reserve(v.size());
  for (const json& item : v) out.push_back(stringOf(item, key));
  return out;
}

void requireObject(const json& v, const char* what) {
  if (!v.is_object()) throw DecodeError(std::string(what) + " is not an object");
}

// Fields are read in this order, so with several bad ones the first in the order is the one
// reported.
CompositionView decodeView(const json& v) {
  requireObject(v, "\"view\"");
  CompositionView view;
  view.text = stringAt(v, "text");
  view.converting = boolAt(v, "converting");
  view.selectedIndex = intAt(v, "selectedIndex");
  view.selectedClause = intAt(v, "selectedClause");
  view.hint = stringAt(v, "hint");
  view.candidates = stringsAt(v, "candidates");
  view.clauses = stringsAt(v, "clauses");
  view.meaning = optionalStringAt(v, "meaning");
  view.suggestion = optionalStringAt(v, "suggestion");
  return view;
}


// Reads the reply as it is parsed, without building a document: the way every key's answer
// comes in. It gives up (returns false) at the first thing that does not fit, and the caller
// then decodes the document for the reason, so both ways accept and reject the same replies.
class ReplyReader final {
 public:
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  // Filled in piece by piece, so it is complete only when the whole parse has succeeded; after a
  // failure it may hold half a reply.
  SessionResult result;

  bool null() {
    if (skipping()) return true;
    if (frames_.empty()) return false;  // the reply is not an object
    const Field f = take();
    if (f == Field::other) return true;
    // Null is accepted only for the optional fields, and clears them, so a later null overrides an
    // earlier value under the same key. They are not marked as seen because no object requires
    // them.
    if (frame() == Frame::reply && f == Field::view) {
      result.view.reset();
      return true;
    }
    if (frame() == Frame::view && (f == Field::meaning || f == Field::suggestion)) {
      (f == Field::meaning ? view().meaning : view().suggestion).reset();
      return true;
    }
    return false;
  }
  bool boolean(bool value) {
    if (skipping()) return true;
    if (frames_.empty()) return false;  // the reply is not an object
    const Field f = take();
    if (f == Field::other) return true;
    if (f == Field::consumed && frame() == Frame::reply) {
      result.consumed = value;
    } else if (f == Field::converting && frame() == Frame::view) {
      view().converting = value;
    } else {
      return false;
    }
    return mark(f);
  }
  bool number_integer(int64_t value) { return integer(value); }
  bool number_unsigned(uint64_t value) {
    if (skipping()) return true;
    // A number too large for int64_t is tolerated only under an unknown key, whose value does not
    // matter.
    if (value > static_cast<uint64_t>(INT64_MAX)) return !frames_.empty() && take() == Field::other;
    return integer(static_cast<int64_t>(value));
  }
  bool number_float(double, const string_t&) { return skipping() || (!frames_.empty() && take() == Field::other); }
  bool binary(binary_t&) { return false; }
  bool string(string_t& value) {
    if (skipping()) return true;
    if (frames_.empty()) return false;  // the reply is not an object
    // Array elements have no key, so this comes before take(), which would yield `none` here.
    if (frame() == Frame::strings) {
      strings_->push_back(platform::utf8ToUtf16(value));
      return true;
    }
    const Field f = take();
    if (f == Field::other) return true;
    std::u16string* target = nullptr;
    if (frame() == Frame::commit && f == Field::text) {
      target = &result.commits.back().text;
    } else if (frame() == Frame::view) {
      CompositionView& v = view();
      if (f == Field::text) target = &v.text;
      if (f == Field::hint) target = &v.hint;
      if (f == Field::meaning) target = &v.meaning.emplace();
      if (f == Field::suggestion) target = &v.suggestion.emplace();
    }
    // No target means a string where another type belongs, such as "consumed": "x".
    if (target == nullptr) return false;
    *target = platform::utf8ToUtf16(value);
    return mark(f);
  }
  bool start_object(std::size_t) {
    // An object under an unknown key is passed over whole, whatever it contains.
    if (skipping() || (!frames_.empty() && pending_ == Field::other)) return skip();
    if (frames_.empty()) return push(Frame::reply);
    if (frame() == Frame::commits) {
      result.commits.emplace_back();
      return push(Frame::commit);
    }
    const Field f = take();
    if (frame() != Frame::reply || f != Field::view) return false;
    // Must come before the push: mark() writes to the innermost frame's bits, which after the push
    // would be those of the view and not of the reply.
    mark(f);
    result.view.emplace();
    return push(Frame::view);
  }
  bool end_object() {
    if (skipping()) return unskip();
    // An object may close only when its required bits are all set. For the reply these are 2 and
    // 4, together 6; with only "consumed" seen, 2 & 6 is 2 and the reply is refused.
    const unsigned required = requiredIn(frame());
    if ((seen_.back() & required) != required) return false;
    return pop();
  }
  bool start_array(std::size_t) {
    if (skipping() || (!frames_.empty() && pending_ == Field::other)) return skip();
    // Refuses an array as the whole reply and arrays directly inside another known array.
    if (frames_.empty() || frame() == Frame::strings || frame() == Frame::commits) return false;
    const Field f = take();
    if (frame() == Frame::reply && f == Field::commits) {
      mark(f);
      // Clearing makes a repeated key replace the earlier list, as the last value wins in a parsed
      // document too.
      result.commits.clear();
      return push(Frame::commits);
    }
    if (frame() == Frame::view && (f == Field::candidates || f == Field::clauses)) {
      mark(f);
      // Points into the open view, which stays in place while the array is being read.
      strings_ = f == Field::candidates ? &view().candidates : &view().clauses;
      strings_->clear();
      return push(Frame::strings);
    }
    return false;
  }
  bool end_array() { return skipping() ? unskip() : pop(); }
  bool key(string_t& name) {
    if (skipping()) return true;
    // The name is looked up for the current kind of object, so "text" is known in a commit and in
    // a view but not in the reply itself.
    pending_ = fieldNamed(frame(), name);
    return true;
  }
  // The details are dropped because the second parse in decodeSessionResult settles what is
  // reported.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  enum class Frame : uint8_t { reply, commits, commit, view, strings };
  // `other` is a key that is not known here, while `none` means that no key is waiting. The values
  // also serve as bit positions, so they must stay below the width of unsigned.
  enum class Field : uint8_t {
    other, consumed, commits, view, deleteBefore, text, converting, selectedIndex, selectedClause,
    hint, candidates, clauses, meaning, suggestion, none
  };

  static constexpr unsigned bit(Field f) { return 1u << static_cast<unsigned>(f); }

  static unsigned requiredIn(Frame frame) {
    switch (frame) {
      case Frame::reply: return bit(Field::consumed) | bit(Field::commits);
      case Frame::commit: return bit(Field::deleteBefore) | bit(Field::text);
      // The view's meaning and suggestion are left out because they may be missing.
      case Frame::view:
        return bit(Field::text) | bit(Field::converting) | bit(Field::selectedIndex) | bit(Field::selectedClause) |
               bit(Field::hint) | bit(Field::candidates) | bit(Field::clauses);
      default: return 0;
    }
  }

  static Field fieldNamed(Frame frame, std::string_view name) {
    struct Named {
      Frame frame;
      std::string_view name;
      Field field;
    };
    static constexpr Named kFields[] = {
        {Frame::reply, "consumed", Field::consumed}, {Frame::reply, "commits", Field::commits},
        {Frame::reply, "view", Field::view}, {Frame::commit, "deleteBefore", Field::deleteBefore},
        {Frame::commit, "text", Field::text}, {Frame::view, "text", Field::text},
        {Frame::view, "converting", Field::converting}, {Frame::view, "selectedIndex", Field::selectedIndex},
        {Frame::view, "selectedClause", Field::selectedClause}, {Frame::view, "hint", Field::hint},
        {Frame::view, "candidates", Field::candidates}, {Frame::view, "clauses", Field::clauses},
        {Frame::view, "meaning", Field::meaning}, {Frame::view, "suggestion", Field::suggestion}};
    for (const Named& n : kFields)
      if (n.frame == frame && n.name == name) return n.field;
    return Field::other;
  }

  bool integer(int64_t value) {
    if (skipping()) return true;
    if (frames_.empty()) return false;  // the reply is not an object
    const Field f = take();
    if (f == Field::other) return true;
    if (frame() == Frame::commit && f == Field::deleteBefore) {
      result.commits.back().deleteBefore = value;
    } else if (frame() == Frame::view && f == Field::selectedIndex) {
      view().selectedIndex = value;
    } else if (frame() == Frame::view && f == Field::selectedClause) {
      view().selectedClause = value;
    } else {
      return false;
    }
    return mark(f);
  }

  // The key whose value comes next, used once; `none` inside arrays and at the top.
  Field take() {
    const Field f = pending_;
    pending_ = Field::none;
    return f;
  }
  // Always returns true, so that handlers can end with it.
  bool mark(Field f) {
    seen_.back() |= bit(f);
    return true;
  }
  Frame frame() const { return frames_.back(); }
  CompositionView& view() { return *result.view; }
  // Keeps frames_ and seen_ the same length, as pop() does; both are read through back(), so they
  // must grow and shrink together.
  bool push(Frame f) {
    frames_.push_back(f);
    seen_.push_back(0);
    pending_ = Field::none;
    return true;
  }
  bool pop() {
    frames_.pop_back();
    seen_.pop_back();
    pending_ = Field::none;
    return true;
  }
  bool skipping() const { return skipDepth_ > 0; }
  // Counts nesting inside an ignored value: for "x": {"a": [1]} the depth goes 1, 2, 1, 0, and at
  // 0 normal reading resumes.
  bool skip() {
    pending_ = Field::none;
    ++skipDepth_;
    return true;
  }
  bool unskip() {
    --skipDepth_;
    return true;
  }

  std::vector<Frame> frames_;
  std::vector<unsigned> seen_;
  Field pending_ = Field::none;
  std::vector<std::u16string>* strings_ = nullptr;
  size_t skipDepth_ = 0;
};

}  // namespace

// On failure returns nothing and, if `error` is not null, writes the reason there; on success
// `error` is left untouched.
std::optional<SessionResult> decodeSessionResult(std::string_view text, std::string* error) {
  ReplyReader reader;
  if (json::sax_parse(text.begin(), text.end(), &reader)) return std::move(reader.result);
  // The last argument turns exceptions off, so broken JSON gives a discarded value instead.
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) {
    if (error != nullptr) *error = "the reply is not JSON";
    return std::nullopt;
  }
  try {
    requireObject(document, "the reply");
    SessionResult result;
    result.consumed = boolAt(document, "consumed");
    const json& commits = required(document, "commits");
    if (!commits.is_array()) throw DecodeError("\"commits\" is not an array");
    for (const json& c : commits) {
      requireObject(c, "a commit");
      result.commits.push_back(TextEdit{intAt(c, "deleteBefore"), stringAt(c, "text")});
    }
    if (auto it = document.find("view"); it != document.end() && !it->is_null()) result.view = decodeView(*it);
    // Reached if the document fits after all although the reader gave up; the reply is then still
    // accepted.
    return result;
  } catch (const DecodeError& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace norvanta
