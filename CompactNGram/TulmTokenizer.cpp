/*
 * Finds the tokenizer folder, loads its definition and converts between UTF-16 text and token ids.
 * Encoding works on one Unicode scalar at a time: a scalar is looked up as a piece, and failing
 * that becomes its UTF-8 bytes or the unknown token. The fast path keeps the ids of scalars
 * already met and gets new ones from the slow path, so both give the same tokens. Decoding gathers
 * bytes over the whole sequence before it converts them back.
 */
#include "CompactNGram/TulmTokenizer.h"

#include <system_error>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {

namespace {

namespace fs = std::filesystem;

fs::path applicationResourcesOfProcess() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty path, and the search goes on to the build fallback.
  if (ec) return {};
  // <bundle>/Contents/MacOS/<program> -> <bundle>/Contents/Resources
  return exe.parent_path().parent_path() / "Resources";
}

// Each scalar of UTF-16 text as its code units (a lone surrogate stands alone; it encodes as U+FFFD).
template <class F>
void forEachScalar(std::u16string_view text, F&& f) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // A high surrogate pairs only with a low one directly after it; the length test keeps the
    // look-ahead inside the text.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      f(text.substr(i, 2), 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      // Skips the low half, which would otherwise be visited again as a lone surrogate.
      ++i;
    } else {
      f(text.substr(i, 1), (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : static_cast<char32_t>(u));
    }
  }
}

}  // namespace

std::optional<fs::path> findTokenizerFolder(const fs::path& applicationResources, const fs::path& buildFallback,
                                            std::string* errorMessage) {
  const fs::path first = applicationResources / compactNGramBundleName;
  const fs::path second = buildFallback / compactNGramBundleName;
  // The application's own bundle comes first, so the build fallback matters only when that one has
  // no tokenizer folder.
  for (const fs::path& bundle : {first, second}) {
    std::error_code ec;
    const fs::path folder = bundle / "Resources" / "tokenizer";
    if (fs::is_directory(folder, ec)) return folder;
  }
  // Both places tried are named, and the message is written only when the caller passed somewhere
  // to put it.
  if (errorMessage) *errorMessage = "could not load resource bundle: from " + first.string() + " or " + second.string();
  return std::nullopt;
}

std::optional<fs::path> tokenizerResourceFolder(std::string* errorMessage) {
#ifdef NORVANTA_COMPACTNGRAM_BUNDLE_FALLBACK
  const fs::path fallback = NORVANTA_COMPACTNGRAM_BUNDLE_FALLBACK;
#else
  const fs::path fallback;
#endif
  return findTokenizerFolder(applicationResourcesOfProcess(), fallback, errorMessage);
}

TulmTokenizer::TulmTokenizer(std::shared_ptr<const TokenizerDefinition> definition, bool enableFastTokenizerPath)
    : definition_(std::move(definition)), fastPathState_(std::make_shared<FastTokenizerPathState>()) {
  fastPathState_->isEnabled = enableFastTokenizerPath;
}

std::optional<TulmTokenizer> TulmTokenizer::loadFrom(const fs::path& folder, bool enableFastTokenizerPath,
                                                     std::string* errorMessage) {
  try {
    auto definition = std::make_shared<TokenizerDefinition>(readTokenizerDefinition(folder));
    // The size is the highest id plus one, so unused ids count too. The limit keeps each id a
    // valid index into a distribution of vocabSize entries.
    if (definition->pieceById.size() > static_cast<size_t>(vocabSize)) {
      throw TokenizerDefinitionError("tokenizer definition " + folder.string() + ": " +
                                     std::to_string(definition->pieceById.size()) + " tokens, more than " +
                                     std::to_string(vocabSize));
    }
    return TulmTokenizer(std::move(definition), enableFastTokenizerPath);
  } catch (const TokenizerDefinitionError& e) {
    if (errorMessage) *errorMessage = e.what();
    return std::nullopt;
  }
}

std::optional<TulmTokenizer> TulmTokenizer::load(bool enableFastTokenizerPath, std::string* errorMessage) {
  const auto folder = tokenizerResourceFolder(errorMessage);
  // The folder search has already written the reason, so nothing is added here.
  if (!folder) return std::nullopt;
  return loadFrom(*folder, enableFastTokenizerPath, errorMessage);
}

void TulmTokenizer::appendScalar(std::u16string_view scalar, std::vector<int>& out) const {
  const std::string piece = toUtf8(scalar);
  const auto it = definition_->idByPiece.find(piece);
  // A special token is never produced from text, even when its piece is a single character. The
  // text "<s>" is looked up as "<", "s" and ">", not as the begin token.
  if (it != definition_->idByPiece.end() && !definition_->specialById[static_cast<size_t>(it->second)]) {
    out.push_back(it->second);
  } else if (!definition_->byteTokenIds.empty()) {
    // A missing "あ" becomes three tokens, for the bytes E3 81 82. The cast matters where char is
    // signed, since E3 would otherwise index with a negative number.
    for (const char b : piece) out.push_back(definition_->byteTokenIds[static_cast<unsigned char>(b)]);
  } else {
    out.push_back(definition_->unkId);
  }
}

std::vector<int> TulmTokenizer::encodeSlow(std::u16string_view text) const {
  std::vector<int> out;
  // One token per code unit is only a first guess; byte fallback can need more, and the vector
  // then grows.
  out.reserve(text.size());
  forEachScalar(text, [&](std::u16string_view units, char32_t) { appendScalar(units, out); });
  return out;
}

std::vector<int> TulmTokenizer::encode(std::u16string_view text) const {
  if (!fastPathState_->isEnabled) return encodeSlow(text);
  std::vector<int> out;
  out.reserve(text.size());
  auto& cache = fastPathState_->scalarTokenCache;
  forEachScalar(text, [&](std::u16string_view units, char32_t c) {
    auto it = cache.find(c);
    // A new scalar is encoded once on its own and stored. Lone surrogates share the entry of
    // U+FFFD, the key they are reported under.
    if (it == cache.end()) it = cache.emplace(c, encodeSlow(units)).first;
    // One scalar may stand for several ids, so the whole stored list is appended.
    out.insert(out.end(), it->second.begin(), it->second.end());
  });
  return out;
}

std::u16string TulmTokenizer::decode(const std::vector<int>& tokens) const {
  std::string bytes;
  for (const int id : tokens) {
    if (id < 0 || static_cast<size_t>(id) >= definition_->pieceById.size()) continue;  // not ours to render
    const int16_t b = definition_->byteOfId[static_cast<size_t>(id)];
    // A byte token adds its raw byte, not its "<0xNN>" spelling.
    if (b >= 0) bytes += static_cast<char>(b);
    else bytes += definition_->pieceById[static_cast<size_t>(id)];
  }
  // Converting only at the end lets a character spread over several byte tokens come together;
  // token by token, each part would be invalid UTF-8.
  return toUtf16(bytes);
}

}  // namespace kanakanji
