// The tokenizer definition pair read from its two JSON files: the vocabulary, the special tokens and
// the byte fallback. Only a subset of the JSON tokenizer format is read (see readTokenizerDefinition).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kanakanji {

class TokenizerDefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TokenizerDefinition {
  std::unordered_map<std::string, int32_t> idByPiece;  // UTF-8 piece -> id (byte tokens included)
  std::vector<std::string> pieceById;                  // id -> UTF-8 piece ("" for unused ids)
  std::vector<bool> specialById;
  std::vector<int32_t> byteTokenIds;  // 256 ids of the "<0xNN>" tokens, or empty without byte fallback
  std::vector<int16_t> byteOfId;      // id -> byte value of a byte token, -1 otherwise
  int32_t bosId = -1;
  int32_t eosId = -1;
  int32_t unkId = -1;
};

// The subset read: tokenizer.json holds "added_tokens" (objects with "id", "content", "special"),
// "normalizer" and "pre_tokenizer" absent or null, and "model" of "type" "BPE" with "vocab" (piece to
// id), "merges" empty, "byte_fallback" and "unk_token"; tokenizer_config.json names "bos_token" and
// "eos_token" (a text, or an object with "content"), both of which must be in the vocabulary.
// Anything outside the subset is rejected with a message that names the file and the field.
TokenizerDefinition parseTokenizerDefinition(std::string_view configJson, std::string_view definitionJson,
                                             const std::string& where);
// Reads "tokenizer_config.json" and "tokenizer.json" from the folder.
TokenizerDefinition readTokenizerDefinition(const std::filesystem::path& folder);

}  // namespace kanakanji
