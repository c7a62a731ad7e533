#include "core/support/LenientJson.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Builds the key-ordered tree from parse events. The library's own builder looks every key up in its
// object before adding it, which for the key-ordered tree is a linear search: a file with
// many keys then took quadratic time. Here each open object keeps a hash index of its keys,
// so a read grows with the file. A repeated key keeps its first place and takes the later
// value, as the library's builder does.
template <typename Json>
class TreeBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  bool null() { return Put(nullptr) != nullptr; }
  bool boolean(bool v) { return Put(v) != nullptr; }
  bool number_integer(number_integer_t v) { return Put(v) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return Put(v) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return Put(v) != nullptr; }
  bool string(string_t& v) { return Put(std::move(v)) != nullptr; }
  bool binary(binary_t&) { return false; }  // JSON text holds none

  bool start_object(std::size_t) {
    Json* node = Put(Json::object());
    open_.push_back({node, {}, 0});
    return true;
  }
  bool key(string_t& k) {
    Frame& f = open_.back();
    auto& entries = static_cast<Entries&>(f.node->template get_ref<typename Json::object_t&>());
    const auto [at, fresh] = f.keys.try_emplace(k, entries.size());
    if (fresh) entries.emplace_back(std::move(k), nullptr);
    f.slot = at->second;
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Json* node = Put(Json::array());
    open_.push_back({node, {}, 0});
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    errorPosition_ = position;
    return false;
  }

  Json& Root() { return root_; }
  const std::string& Error() const { return error_; }
  size_t ErrorPosition() const { return errorPosition_; }

 private:
  using Entries = std::vector<std::pair<const std::string, Json>>;
  struct Frame {
    Json* node;
    std::unordered_map<std::string, size_t> keys;  // objects only
    size_t slot;  // the entry the next value of an object goes to
  };

  // Places a value where the parse stands; only the innermost open container grows, so the
  // pointers to the outer ones stay valid.
  template <typename V>
  Json* Put(V&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<V>(value));
      return &root_;
    }
    Frame& f = open_.back();
    if (f.node->is_array()) {
      auto& items = f.node->template get_ref<typename Json::array_t&>();
      items.emplace_back(std::forward<V>(value));
      return &items.back();
    }
    auto& entries = static_cast<Entries&>(f.node->template get_ref<typename Json::object_t&>());
    Json& slot = entries[f.slot].second;
    slot = Json(std::forward<V>(value));
    return &slot;
  }

  Json root_;
  std::vector<Frame> open_;
  std::string error_;
  size_t errorPosition_ = 0;
};

template <typename Json>
std::optional<Json> Parse(std::string_view text, std::string* error) {
  const std::string clean = StripJsonExtensions(DecodeTextUtf8(text));
  try {
    if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
      TreeBuilder<Json> builder;
      if (Json::sax_parse(clean, &builder)) return std::move(builder.Root());
      if (error) *error = builder.Error();
    } else {
      return Json::parse(clean);  // its objects are sorted maps: no quadratic look-up
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

}  // namespace

std::optional<nlohmann::ordered_json> ParseOrderedJsonStrict(std::string_view text, std::string* error,
                                                             size_t* errorPosition) {
  TreeBuilder<nlohmann::ordered_json> builder;
  if (nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                        true, false)) {
    return std::move(builder.Root());
  }
  if (error) *error = builder.Error();
  if (errorPosition) *errorPosition = builder.ErrorPosition();
  return std::nullopt;
}

std::string StripJsonExtensions(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  const size_t n = in.size();
  // Index in `out` of the last comma outside strings, not yet followed by a value.
  std::string::size_type pendingComma = std::string::npos;
  while (i < n) {
    char c = in[i];
    if (c == '"') {
      pendingComma = std::string::npos;
      out.push_back(c);
      ++i;
      while (i < n) {
        char d = in[i++];
        out.push_back(d);
        if (d == '\\' && i < n) {
          out.push_back(in[i++]);
        } else if (d == '"') {
          break;
        }
      }
      continue;
    }
    if (c == '/' && i + 1 < n && in[i + 1] == '/') {
      while (i < n && in[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && in[i + 1] == '*') {
      size_t end = in.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      out.push_back(' ');
      continue;
    }
    if (c == ',') {
      pendingComma = out.size();
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '}' || c == ']') {
      if (pendingComma != std::string::npos) out[pendingComma] = ' ';
      pendingComma = std::string::npos;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      pendingComma = std::string::npos;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::optional<nlohmann::json> ParseJsonLenient(std::string_view text, std::string* error) {
  return Parse<nlohmann::json>(text, error);
}

std::optional<nlohmann::ordered_json> ParseOrderedJsonLenient(std::string_view text, std::string* error) {
  return Parse<nlohmann::ordered_json>(text, error);
}

void CheckSettingsFileSize(std::string_view text, std::string_view name) {
  if (text.size() <= MaxSettingsFileBytes) return;
  throw std::length_error(std::string(name) + " が大きすぎるので読みません (" + std::to_string(text.size()) +
                          " バイト、上限 " + std::to_string(MaxSettingsFileBytes) + " バイト)");
}

}  // namespace vastrel
