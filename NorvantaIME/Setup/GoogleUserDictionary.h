// The user dictionary file of Google Japanese Input ("user_dictionary.db"): a protocol-buffers
// message read by a small wire-format reader of our own that touches only the fields it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "NorvantaIME/Setup/ImportFileReader.h"

namespace norvanta {

class ProtobufReader final {
 public:
  // Any damage: a cut-off number or field, a length past the end, an unsupported wire type.
  struct Malformed final : std::exception {
    const char* what() const noexcept override { return "malformed protocol-buffers data"; }
  };

  explicit ProtobufReader(std::span<const uint8_t> data) : data_(data.begin(), data.end()) {}

  bool atEnd() const { return position_ >= data_.size(); }
  uint64_t readVarint();
  // A length, then that many bytes; the length is compared unsigned with what is left.
  std::span<const uint8_t> readLengthDelimited();
  // The next tag as (field number, wire type).
  std::pair<uint32_t, uint32_t> readTag();
  // Steps over a field this level does not use.
  void skipField(uint32_t wireType);

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

// (reading, word) of one entry, or nothing when the entry is not used. Throws Malformed.
std::optional<std::pair<std::u16string, std::u16string>> parseGoogleDictionaryEntry(std::span<const uint8_t> bytes);
// The pairs of the dictionaries in use, in file order, not normalised. Throws ImportError.
ReadingWordPairs parseGoogleUserDictionary(std::span<const uint8_t> bytes);

}  // namespace norvanta
