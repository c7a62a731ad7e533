/*
 * Feeds small JSON texts straight to the parser, without files: one definition that must be
 * accepted with its tables filled, and a table of definitions that must each be refused for a
 * given reason.
 */
#include "CompactNGram/TokenizerDefinition.h"

#include <gtest/gtest.h>

namespace kanakanji {
namespace tokenizer_definition_test {
namespace {

// Uses both accepted forms, a plain text for the begin token and an object for the end token.
const char* kConfig = R"({"bos_token": "<s>", "eos_token": {"content": "</s>"}})";

TEST(TokenizerDefinitionReader, ReadsTheSubsetItDocuments) {
  const char* def = R"({"added_tokens": [{"id": 0, "content": "<s>", "special": true},
                                         {"id": 1, "content": "</s>", "special": true}],
                        "normalizer": null,
                        "model": {"type": "BPE", "unk_token": "<unk>", "merges": [],
                                  "vocab": {"<s>": 0, "</s>": 1, "<unk>": 2, "a": 3, "あ": 4}}})";
  // Both special tokens appear in the vocabulary and among the added tokens with equal ids, so
  // this also covers the accepted repeat.
  const TokenizerDefinition d = parseTokenizerDefinition(kConfig, def, "t");
  EXPECT_EQ(d.bosId, 0);
  EXPECT_EQ(d.eosId, 1);
  EXPECT_EQ(d.unkId, 2);
  EXPECT_EQ(d.idByPiece.at("あ"), 4);
  EXPECT_EQ(d.pieceById[3], "a");
  EXPECT_TRUE(d.specialById[0]);
  EXPECT_FALSE(d.specialById[3]);
  EXPECT_TRUE(d.byteTokenIds.empty());
}

TEST(TokenizerDefinitionReader, RejectsWhatItDoesNotReadWithTheFieldNamed) {
  const std::string vocab = R"("vocab": {"<s>": 0, "</s>": 1, "<unk>": 2})";
  // Each case has to pass the checks that come before the one it aims at, since the parser stops
  // at its first rejection. In the last case "</s>" takes id 1 and "<unk>" then claims the same
  // id.
  const struct {
    std::string config, definition, expected;
  } cases[] = {
      {kConfig, "{", "not valid JSON"},
      {kConfig, R"({"model": {"type": "WordPiece", )" + vocab + "}}", "\"BPE\""},
      {kConfig, R"({"model": {"type": "BPE", "merges": ["a b"], "unk_token": "<unk>", )" + vocab + "}}", "merges"},
      {kConfig, R"({"pre_tokenizer": {"type": "Whitespace"}, "model": {"type": "BPE", )" + vocab + "}}",
       "pre_tokenizer"},
      {R"({"eos_token": "</s>"})", R"({"model": {"type": "BPE", "unk_token": "<unk>", )" + vocab + "}}", "bos_token"},
      {R"({"bos_token": "<bos>", "eos_token": "</s>"})",
       R"({"model": {"type": "BPE", "unk_token": "<unk>", )" + vocab + "}}", "<bos>"},
      {kConfig, R"({"model": {"type": "BPE", "byte_fallback": true, )" + vocab + "}}", "every byte"},
      {kConfig, R"({"model": {"type": "BPE", "vocab": {"<s>": 0, "</s>": 1}}})", "unknown token"},
      {kConfig, R"({"model": {"type": "BPE", "unk_token": "<unk>", "vocab": {"<s>": 0, "</s>": 1, "<unk>": 1}}})",
       "two pieces"},
  };
  for (const auto& c : cases) {
    try {
      parseTokenizerDefinition(c.config, c.definition, "where");
      // Reached only when nothing was thrown; the failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.definition;
    } catch (const TokenizerDefinitionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      // The parser puts the given location before the file name, so the slash shows that the
      // message names a file.
      EXPECT_NE(std::string(e.what()).find("where/"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tokenizer_definition_test
}  // namespace kanakanji
