/*
 * Checks the dictionary parser from both sides: encoded fixture files show which entries are
 * taken, and hand-built bytes cover field rules and damage. Wire builds messages from the inside
 * out, since a message can only be written once the length of its content is known. Damage has to
 * end in the one ImportError, wherever in the nesting it sits.
 */
#include "NorvantaIME/Setup/GoogleUserDictionary.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Setup/testdata/ImportFixtures.h"

namespace norvanta {
namespace {

// A tiny writer for the cases a real encoder cannot make (damage, repeated fields).
struct Wire {
  std::vector<uint8_t> bytes;
  Wire& varint(uint64_t v) {
    // The body runs at least once, so 0 still gives one byte. For 300 the first pass writes 0x2C
    // with the top bit set, AC, and the second writes 02.
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      bytes.push_back(static_cast<uint8_t>(b | (v ? 0x80 : 0)));
    } while (v);
    return *this;
  }
  // The field number is widened before the shift, so a large one does not lose its upper bits.
  Wire& tag(uint32_t field, uint32_t wire) { return varint((uint64_t{field} << 3) | wire); }
  Wire& text(uint32_t field, std::string_view s) {
    tag(field, 2).varint(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Wire& message(uint32_t field, const Wire& inner) {
    tag(field, 2).varint(inner.bytes.size());
    bytes.insert(bytes.end(), inner.bytes.begin(), inner.bytes.end());
    return *this;
  }
  Wire& raw(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
};

// Wraps the entry as field 4 of a dictionary that is field 2 of the file. Neither dictionary flag
// is written, so the entry's own fields alone decide the outcome.
Wire dictionaryOf(const Wire& entry) { return Wire().message(2, Wire().message(4, entry)); }

TEST(GoogleUserDictionaryTest, EncodedFixturesGiveTheEntriesInUse) {
  EXPECT_EQ(parseGoogleUserDictionary(importFixtureBytes("google_dictionaries.pb")),
            (ReadingWordPairs{{u"よみ", u"読み"}, {u"にほん", u"日本"}, {u"てすと", u"テスト"}}));
  EXPECT_EQ(parseGoogleUserDictionary(importFixtureBytes("google_only_other_fields.pb")), ReadingWordPairs{});
  EXPECT_EQ(parseGoogleUserDictionary({}), ReadingWordPairs{});
}

TEST(GoogleUserDictionaryTest, EntryFieldsDecideWhetherItIsUsed) {
  // The repeated readings and kinds show that the last value wins. In the last case field 5 comes
  // with wire type 2, so it must be skipped and not read as the kind, and the invalid UTF-8 byte
  // becomes U+FFFD instead of failing the read.
  const std::pair<Wire, ReadingWordPairs> cases[] = {
      {dictionaryOf(Wire().text(1, "a").text(1, "よみ").text(2, "読み")), {{u"よみ", u"読み"}}},
      {dictionaryOf(Wire().text(1, "よみ").text(2, "読み").tag(5, 0).varint(44)), {}},
      {dictionaryOf(Wire().text(1, "よみ").text(2, "読み").tag(5, 0).varint(44).tag(5, 0).varint(3)),
       {{u"よみ", u"読み"}}},
      {dictionaryOf(Wire().text(1, "よみ").text(2, "読み").tag(10, 0).varint(1)), {}},
      // An unknown field of every wire type is stepped over, also a used number with another type.
      {dictionaryOf(Wire().tag(7, 1).raw({1, 2, 3, 4, 5, 6, 7, 8}).tag(8, 5).raw({1, 2, 3, 4}).tag(5, 2).varint(0)
                        .text(1, "よみ").text(2, "\xFF")),
       {{u"よみ", u"\uFFFD"}}},
  };
  for (const auto& [wire, pairs] : cases) EXPECT_EQ(parseGoogleUserDictionary(wire.bytes), pairs);
}

TEST(GoogleUserDictionaryTest, TenByteVarintKeepsBitSixtyThree) {
  // Nine bytes carry only zero bits, and the tenth puts its lowest bit at position 9 * 7 = 63. The
  // reader copies its input, so the temporary vector may go away.
  ProtobufReader reader(std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
  EXPECT_EQ(reader.readVarint(), uint64_t{1} << 63);
}

TEST(GoogleUserDictionaryTest, DamagedDataFailsTheWholeRead) {
  const auto fixture = importFixtureBytes("google_dictionaries.pb");
  const std::vector<uint8_t> cases[] = {
      {0x12, 0x05, 0x01},                                   // a length past the end
      {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},  // a huge length
      {0x08, 0x80},                                         // a varint cut off
      {0x08, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},  // eleven bytes
      {0x09, 1, 2, 3},                                      // fixed 64 with 3 bytes left
      {0x0D, 1, 2},                                         // fixed 32 with 2 bytes left
      {0x00, 0x01},                                         // field number 0
      {0x0B},                                               // a group
      {0x0C},                                               // a group's end
      {0x0E},                                               // wire type 6
      Wire().message(2, Wire().message(4, Wire().raw({0x0A, 0x09, 'x'}))).bytes,  // damage inside an entry
      std::vector<uint8_t>(fixture.begin(), fixture.begin() + static_cast<long>(fixture.size()) - 3),  // truncated
  };
  // A case that parses without throwing is reported with its byte count, which helps to find it in
  // the list.
  for (const auto& bytes : cases) {
    try {
      parseGoogleUserDictionary(bytes);
      ADD_FAILURE() << bytes.size();
    } catch (const ImportError& error) {
      EXPECT_EQ(error, ImportError::invalidFormat(u"Google 日本語入力のユーザー辞書の形式を読み取れませんでした。"));
    }
  }
}

}  // namespace
}  // namespace norvanta
