/*
 * Parses the two tokenizer JSON texts into lookup tables and checks them on the way. The pieces of
 * the vocabulary and the added tokens go through addPiece, which keeps piece and id one to one;
 * the byte tables are derived after that, when the number of ids is final. The names of the begin,
 * end and unknown tokens are resolved last, since they need the finished vocabulary. A rejection
 * throws a message naming the file, so no half-filled definition is returned.
 */
#include "CompactNGram/TokenizerDefinition.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace kanakanji {

namespace {

using nlohmann::json;

// Being noreturn, it can end a function that must return a value, and code after a failed check
// can rely on the condition.
[[noreturn]] void reject(const std::string& where, const std::string& what) {
  throw TokenizerDefinitionError("tokenizer definition " + where + ": " + what);
}

json parseJsonText(std::string_view text, const std::string& where) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    // The library's exception is turned into the definition error that callers catch, with its
    // text kept as the detail.
    reject(where, std::string("not valid JSON (") + e.what() + ")");
  }
}

std::string tokenName(const json& config, const char* key, const std::string& where) {
  if (!config.contains(key)) reject(where, std::string("\"") + key + "\" missing");
  const json& v = config.at(key);
  if (v.is_string()) return v.get<std::string>();
  // The name may be a plain text or an object whose "content" holds it, so "</s>" and {"content":
  // "</s>"} give the same result.
  if (v.is_object() && v.contains("content") && v.at("content").is_string()) return v.at("content").get<std::string>();
  reject(where, std::string("\"") + key + "\" is neither a text nor an object with \"content\"");
}

// "<0x41>" -> 0x41, or -1.
int byteTokenValue(const std::string& piece) {
  // The fixed length of 6 leaves exactly two digits at positions 3 and 4; "<0x041>" is therefore
  // an ordinary piece.
  if (piece.size() != 6 || piece.compare(0, 3, "<0x") != 0 || piece[5] != '>') return -1;
  int v = 0;
  for (int i = 3; i < 5; ++i) {
    const char c = piece[i];
    // Each digit moves the earlier one up four bits: for "<0x41>" the value goes from 4 to 64 and
    // then to 65.
    v <<= 4;
    if (c >= '0' && c <= '9') v |= c - '0';
    else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
    else return -1;
  }
  return v;
}

// Records a pair in both directions. The same pair may come twice, as when "<s>" with id 0 is in
// the vocabulary and again among the added tokens; a conflict in either direction is rejected.
void addPiece(TokenizerDefinition& d, const std::string& piece, int64_t id, const std::string& where) {
  // Ids are used as vector indexes, so the bound also limits how far a single id can stretch the
  // tables.
  if (id < 0 || id > 1'000'000) reject(where, "token id " + std::to_string(id) + " out of range");
  const auto i = static_cast<size_t>(id);
  // Both tables grow together, so an id valid for one is valid for the other. Skipped ids keep an
  // empty piece.
  if (d.pieceById.size() <= i) {
    d.pieceById.resize(i + 1);
    d.specialById.resize(i + 1, false);
  }
  auto [it, inserted] = d.idByPiece.emplace(piece, static_cast<int32_t>(id));
  // A failed emplace leaves the first id in the map, which is what the new id is compared with.
  if (!inserted && it->second != id) reject(where, "piece \"" + piece + "\" has two ids");
  if (!d.pieceById[i].empty() && d.pieceById[i] != piece) reject(where, "id " + std::to_string(id) + " has two pieces");
  d.pieceById[i] = piece;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TokenizerDefinitionError("tokenizer definition: cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  // A read error after a successful open would otherwise pass on a shortened text.
  if (in.bad()) throw TokenizerDefinitionError("tokenizer definition: cannot read " + path.string());
  return s.str();
}

}  // namespace

TokenizerDefinition parseTokenizerDefinition(std::string_view configJson, std::string_view definitionJson,
                                             const std::string& where) {
  const std::string configWhere = where + "/tokenizer_config.json";
  const std::string defWhere = where + "/tokenizer.json";
  const json config = parseJsonText(configJson, configWhere);
  const json def = parseJsonText(definitionJson, defWhere);
  if (!config.is_object()) reject(configWhere, "not an object");
  if (!def.is_object()) reject(defWhere, "not an object");
  for (const char* unsupported : {"normalizer", "pre_tokenizer"}) {
    // An explicit null counts as absent. A real normalizer or pre-tokenizer would change how text
    // is split, which these tables cannot express.
    if (def.contains(unsupported) && !def.at(unsupported).is_null()) {
      reject(defWhere, std::string("\"") + unsupported + "\" is not supported");
    }
  }
  if (!def.contains("model") || !def.at("model").is_object()) reject(defWhere, "\"model\" missing");
  const json& model = def.at("model");
  if (model.value("type", std::string()) != "BPE") reject(defWhere, "model \"type\" must be \"BPE\"");
  // Encoding here looks up single characters and never joins pieces, so a definition with merge
  // rules is refused rather than encoded differently.
  if (model.contains("merges") && !(model.at("merges").is_array() && model.at("merges").empty())) {
    reject(defWhere, "model \"merges\" must be empty");
  }
  if (!model.contains("vocab") || !model.at("vocab").is_object()) reject(defWhere, "model \"vocab\" missing");

  TokenizerDefinition d;
  for (const auto& [piece, id] : model.at("vocab").items()) {
    if (!id.is_number_integer()) reject(defWhere, "id of \"" + piece + "\" is not an integer");
    addPiece(d, piece, id.get<int64_t>(), defWhere);
  }
  if (def.contains("added_tokens")) {
    if (!def.at("added_tokens").is_array()) reject(defWhere, "\"added_tokens\" is not a list");
    for (const json& t : def.at("added_tokens")) {
      if (!t.is_object() || !t.contains("id") || !t.at("id").is_number_integer() || !t.contains("content") ||
          !t.at("content").is_string()) {
        reject(defWhere, "an added token lacks \"id\" or \"content\"");
      }
      const int64_t id = t.at("id").get<int64_t>();
      addPiece(d, t.at("content").get<std::string>(), id, defWhere);
      // The flag can be set by index because addPiece has just grown the table to cover this id.
      if (t.value("special", false)) d.specialById[static_cast<size_t>(id)] = true;
    }
  }
  // Sized only now that no more pieces can be added; without byte fallback the entries all stay
  // -1, and a piece such as "<0x41>" is plain text.
  d.byteOfId.assign(d.pieceById.size(), -1);
  if (model.value("byte_fallback", false)) {
    d.byteTokenIds.assign(256, -1);
    for (size_t id = 0; id < d.pieceById.size(); ++id) {
      const int b = byteTokenValue(d.pieceById[id]);
      if (b < 0) continue;
      // "<0x4a>" and "<0x4A>" both mean 74: the higher id is kept for encoding, while both ids
      // decode to that byte.
      d.byteTokenIds[static_cast<size_t>(b)] = static_cast<int32_t>(id);
      d.byteOfId[id] = static_cast<int16_t>(b);
    }
    for (int b = 0; b < 256; ++b) {
      // Encoding indexes this table with whatever bytes a character has, so a gap would put -1
      // among the tokens.
      if (d.byteTokenIds[static_cast<size_t>(b)] < 0) reject(defWhere, "byte fallback without a token for every byte");
    }
  }
  const auto idOf = [&](const std::string& name, const std::string& w) {
    auto it = d.idByPiece.find(name);
    if (it == d.idByPiece.end()) reject(w, "token \"" + name + "\" is not in the vocabulary");
    return it->second;
  };
  d.bosId = idOf(tokenName(config, "bos_token", configWhere), configWhere);
  d.eosId = idOf(tokenName(config, "eos_token", configWhere), configWhere);
  // An absent or null unknown token leaves unkId at -1, but a name that is given must be in the
  // vocabulary.
  if (model.contains("unk_token") && model.at("unk_token").is_string()) {
    d.unkId = idOf(model.at("unk_token").get<std::string>(), defWhere);
  }
  // A character outside the vocabulary needs one of the two; with neither, encoding could only
  // emit -1.
  if (d.byteTokenIds.empty() && d.unkId < 0) reject(defWhere, "neither byte fallback nor an unknown token");
  return d;
}

TokenizerDefinition readTokenizerDefinition(const std::filesystem::path& folder) {
  return parseTokenizerDefinition(slurp(folder / "tokenizer_config.json"), slurp(folder / "tokenizer.json"),
                                  folder.string());
}

}  // namespace kanakanji
