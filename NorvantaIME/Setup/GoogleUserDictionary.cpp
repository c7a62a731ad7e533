/*
 * Turns the bytes of a Google Japanese Input dictionary file into reading and word pairs. Parsing
 * goes down three levels, from file to dictionary to entry; each puts a ProtobufReader over the
 * slice its parent read and steps over the fields it does not use. Damage at any level throws
 * Malformed, which parseGoogleUserDictionary turns into an ImportError, so a caller gets the pairs
 * of the whole file or none.
 */
#include "NorvantaIME/Setup/GoogleUserDictionary.h"

#include <string_view>

#include "platform/Utf.h"

namespace norvanta {

namespace {

constexpr uint32_t kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5;

std::u16string decodedText(std::span<const uint8_t> bytes) {
  return platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// One dictionary: its entries when it is in use, nothing otherwise.
ReadingWordPairs parseDictionary(std::span<const uint8_t> bytes, size_t entriesSoFar) {
  ProtobufReader reader(bytes);
  ReadingWordPairs pairs;
  // The flags may come after the entries in the bytes, so entries are collected first and the
  // decision waits for the end. A dictionary with neither flag counts as in use.
  bool keep = true, dropped = false;
  while (!reader.atEnd()) {
    const auto [field, wire] = reader.readTag();
    if (field == 2 && wire == kVarint) {
      keep = reader.readVarint() != 0;
    } else if (field == 5 && wire == kVarint) {
      dropped = reader.readVarint() != 0;
    } else if (field == 4 && wire == kLengthDelimited) {
      // entriesSoFar counts the pairs kept from earlier dictionaries, so the limit holds across
      // the file and not for each dictionary alone.
      if (auto pair = parseGoogleDictionaryEntry(reader.readLengthDelimited())) {
        // A list longer than any real dictionary is taken for damage, not read into memory.
        if (entriesSoFar + pairs.size() >= kMaxImportEntries) throw ProtobufReader::Malformed();
        pairs.push_back(std::move(*pair));
      }
    } else {
      reader.skipField(wire);
    }
  }
  if (!keep || dropped) pairs.clear();
  return pairs;
}

}  // namespace

// Each byte carries seven bits, lowest group first, and a set top bit says another byte follows.
// For AC 02 the result is 0x2C + (2 << 7) = 44 + 256 = 300.
uint64_t ProtobufReader::readVarint() {
  if (atEnd()) throw Malformed();
  uint64_t value = 0;
  for (unsigned k = 0; k < 10; ++k) {
    if (atEnd()) throw Malformed();
    const uint8_t byte = data_[position_++];
    // Bits beyond the 64th (of the tenth byte) fall off the shift.
    value |= static_cast<uint64_t>(byte & 0x7F) << (7 * k);
    if (byte < 0x80) return value;
  }
  throw Malformed();
}

std::span<const uint8_t> ProtobufReader::readLengthDelimited() {
  const uint64_t length = readVarint();
  // position_ never passes the end, so this cannot wrap. Comparing in 64 bits before the cast
  // stops a huge length from being cut down to one that seems to fit.
  const uint64_t remaining = data_.size() - position_;
  if (length > remaining) throw Malformed();
  const std::span<const uint8_t> slice(data_.data() + position_, static_cast<size_t>(length));
  position_ += static_cast<size_t>(length);
  return slice;
}

std::pair<uint32_t, uint32_t> ProtobufReader::readTag() {
  // The low three bits are the wire type and the rest is the field number: 0x12 is 18, so wire
  // type 2 and field 2.
  const uint64_t tag = readVarint();
  const uint64_t wire = tag & 7;
  const uint64_t field = tag >> 3;
  if (wire > 5 || field == 0 || field >= 2147483647u) throw Malformed();
  return {static_cast<uint32_t>(field), static_cast<uint32_t>(wire)};
}

void ProtobufReader::skipField(uint32_t wireType) {
  const size_t remaining = data_.size() - position_;
  switch (wireType) {
    case kVarint: readVarint(); return;
    case kFixed64:
      if (remaining < 8) throw Malformed();
      position_ += 8;
      return;
    case kLengthDelimited: readLengthDelimited(); return;
    case kFixed32:
      if (remaining < 4) throw Malformed();
      position_ += 4;
      return;
    default: throw Malformed();  // groups are not supported
  }
}

std::optional<std::pair<std::u16string, std::u16string>> parseGoogleDictionaryEntry(std::span<const uint8_t> bytes) {
  ProtobufReader reader(bytes);
  std::u16string reading, word;
  // These values hold when a field is absent. A repeated field overwrites the earlier one, so an
  // entry with kind 44 and then kind 3 is used.
  uint64_t kind = 1;
  bool removed = false;
  while (!reader.atEnd()) {
    const auto [field, wire] = reader.readTag();
    if (field == 1 && wire == kLengthDelimited) {
      reading = decodedText(reader.readLengthDelimited());
    } else if (field == 2 && wire == kLengthDelimited) {
      word = decodedText(reader.readLengthDelimited());
    } else if (field == 5 && wire == kVarint) {
      kind = reader.readVarint();
    } else if (field == 10 && wire == kVarint) {
      removed = reader.readVarint() != 0;
    } else {
      reader.skipField(wire);
    }
  }
  // Kind 44 marks a suppression entry: a word the user asked never to see, not one to add.
  if (reading.empty() || word.empty() || kind == 44 || removed) return std::nullopt;
  return std::pair{std::move(reading), std::move(word)};
}

ReadingWordPairs parseGoogleUserDictionary(std::span<const uint8_t> bytes) {
  ReadingWordPairs result;
  try {
    ProtobufReader root(bytes);
    while (!root.atEnd()) {
      const auto [field, wire] = root.readTag();
      if (field == 2 && wire == kLengthDelimited) {
        ReadingWordPairs pairs = parseDictionary(root.readLengthDelimited(), result.size());
        result.insert(result.end(), std::make_move_iterator(pairs.begin()), std::make_move_iterator(pairs.end()));
      } else {
        root.skipField(wire);
      }
    }
  } catch (const ProtobufReader::Malformed&) {
    throw ImportError::invalidFormat(u"Google 日本語入力のユーザー辞書の形式を読み取れませんでした。");
  }
  return result;
}

}  // namespace norvanta
