/*
 * Rewrites JSON5 as plain JSON in one left-to-right pass, then lets nlohmann::json judge the
 * result. The main loop picks a branch from the next character, and the token methods advance the
 * shared position and hand finished text to one output routine, which also settles any comma still
 * waiting. The rewrite itself fails only on unterminated strings or comments and raw line breaks
 * in strings; other bad input is passed along for the parser to reject.
 */
#include "platform/Json5.h"

#include <cctype>
#include <cstdint>

namespace platform {
namespace {

// The cast matters because the cctype functions are undefined for negative values, which bytes
// above 127 become where char is signed.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool isIdentifierPart(char c) { return isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Good for one run, since position and output are never reset. It holds only a view, so the input
// text must outlive it.
class Rewriter {
 public:
  explicit Rewriter(std::string_view in) : in_(in) {}

  std::optional<std::string> run() {
    while (i_ < in_.size()) {
      const char c = in_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        out_ += ' ';  // keeps "1 2" two tokens, so plain JSON still rejects it
        ++i_;
      } else if (c == '/' && i_ + 1 < in_.size() && in_[i_ + 1] == '/') {
        while (i_ < in_.size() && in_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < in_.size() && in_[i_ + 1] == '*') {
        const size_t end = in_.find("*/", i_ + 2);
        if (end == std::string_view::npos) return std::nullopt;
        i_ = end + 2;
      } else if (c == ',') {
        if (pendingComma_) emit(",");  // a doubled comma stays and makes the JSON invalid
        pendingComma_ = true;
        ++i_;
      } else if (c == '"' || c == '\'') {
        if (!string(c)) return std::nullopt;
      } else if (isIdentifierStart(c)) {
        identifier();
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
        number();
      } else {
        emit(std::string(1, c));
        ++i_;
      }
    }
    // A comma after the last token goes back in, so "1," is still rejected.
    if (pendingComma_) out_ += ',';
    return out_;
  }

 private:
  // Takes whole tokens, since the held comma is dropped only when the next one is a closing
  // bracket: "[1,]" becomes "[1]", while "[1,2]" gets its comma back just before the 2.
  void emit(const std::string& token) {
    if (pendingComma_ && token != "}" && token != "]") out_ += ',';
    pendingComma_ = false;
    out_ += token;
  }

  // Expects the position on the opening quote and leaves it past the closing one. Nothing is
  // emitted on failure.
  bool string(char quote) {
    std::string s = "\"";
    ++i_;
    while (i_ < in_.size()) {
      const char c = in_[i_];
      if (c == quote) {
        ++i_;
        emit(s + "\"");
        return true;
      }
      if (c == '\\' && i_ + 1 < in_.size()) {
        const char e = in_[i_ + 1];
        if (e == '\n') {
          // An escaped line break continues the string and adds nothing to it.
          i_ += 2;
        } else if (e == '\r') {
          i_ += (i_ + 2 < in_.size() && in_[i_ + 2] == '\n') ? 3 : 2;
        } else if (e == '\'') {
          s += '\'';
          i_ += 2;
        } else if (e == 'x' && i_ + 3 < in_.size()) {
          s += "\\u00";
          s += in_.substr(i_ + 2, 2);
          i_ += 4;
        } else if (e == 'v') {
          s += "\\u000b";
          i_ += 2;
        } else if (e == '0') {
          s += "\\u0000";
          i_ += 2;
        } else {
          s += c;
          s += e;
          i_ += 2;
        }
        continue;
      }
      // Reached only inside single quotes, where a bare double quote is ordinary text but would
      // end the JSON string.
      if (c == '"') {
        s += "\\\"";
      } else if (c == '\n' || c == '\r') {
        return false;
      } else {
        s += c;
      }
      ++i_;
    }
    return false;
  }

  void identifier() {
    const size_t start = i_;
    while (i_ < in_.size() && isIdentifierPart(in_[i_])) ++i_;
    const std::string_view word = in_.substr(start, i_ - start);
    if (word == "true" || word == "false" || word == "null") {
      emit(std::string(word));
    } else if (word == "Infinity" || word == "NaN") {
      emit("null");
    } else {
      emit("\"" + std::string(word) + "\"");  // an unquoted key
    }
  }

  void number() {
    std::string sign;
    if (in_[i_] == '+' || in_[i_] == '-') {
      if (in_[i_] == '-') sign = "-";
      ++i_;
    }
    if (i_ < in_.size() && isIdentifierStart(in_[i_])) {
      const size_t start = i_;
      while (i_ < in_.size() && isIdentifierPart(in_[i_])) ++i_;
      const std::string_view word = in_.substr(start, i_ - start);
      // The sign is dropped for null, as "-null" is not JSON. Other words stay unquoted so that
      // the parser refuses them.
      emit((word == "Infinity" || word == "NaN") ? "null" : sign + std::string(word));
      return;
    }
    if (i_ + 1 < in_.size() && in_[i_] == '0' && (in_[i_ + 1] == 'x' || in_[i_ + 1] == 'X')) {
      i_ += 2;
      uint64_t value = 0;
      while (i_ < in_.size() && std::isxdigit(static_cast<unsigned char>(in_[i_]))) {
        // For 0x1F the value goes from 1 to 1 * 16 + 15 = 31, written in decimal.
        value = value * 16 + static_cast<uint64_t>(std::stoi(std::string(1, in_[i_]), nullptr, 16));
        ++i_;
      }
      emit(sign + std::to_string(value));
      return;
    }
    std::string digits;
    // A sign belongs to the number only right after the exponent letter, as in 1e-5.
    while (i_ < in_.size() && (std::isdigit(static_cast<unsigned char>(in_[i_])) || in_[i_] == '.' ||
                               in_[i_] == 'e' || in_[i_] == 'E' ||
                               ((in_[i_] == '+' || in_[i_] == '-') && !digits.empty() &&
                                (digits.back() == 'e' || digits.back() == 'E')))) {
      digits += in_[i_++];
    }
    // JSON needs a digit on both sides of the point: .5 becomes 0.5, and 5.e3 becomes 5.0e3.
    if (!digits.empty() && digits[0] == '.') digits.insert(0, "0");
    if (const size_t dot = digits.find('.');
        dot != std::string::npos && (dot + 1 == digits.size() || !std::isdigit(static_cast<unsigned char>(digits[dot + 1])))) {
      digits.insert(dot + 1, "0");
    }
    emit(sign + digits);
  }

  std::string_view in_;
  size_t i_ = 0;
  std::string out_;
  bool pendingComma_ = false;
};

}  // namespace

std::optional<std::string> json5ToJson(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Rewriter(text).run();
}

std::optional<nlohmann::json> parseJson5(std::string_view text) {
  auto plain = json5ToJson(text);
  if (!plain) return std::nullopt;
  // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
  auto parsed = nlohmann::json::parse(*plain, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace platform
