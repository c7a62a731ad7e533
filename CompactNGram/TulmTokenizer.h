// The neural model's tokenizer, built from its packaged definition: encoding with a per-character
// fast path, decoding, and the sequence-start and sequence-end tokens.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CompactNGram/TokenizerDefinition.h"

namespace kanakanji {

inline constexpr const char* compactNGramBundleName = "NorvantaEngine_CompactNGram.bundle";

// The folder "tokenizer" of the module's resource bundle: first the bundle beside the application's
// resources, then the build tree's. None, with the two paths tried in the message, when neither has it.
std::optional<std::filesystem::path> tokenizerResourceFolder(std::string* errorMessage);
// The same search over two given places (for tests).
std::optional<std::filesystem::path> findTokenizerFolder(const std::filesystem::path& applicationResources,
                                                         const std::filesystem::path& buildFallback,
                                                         std::string* errorMessage);

class TulmTokenizer {
 public:
  static constexpr int vocabSize = 6000;

  TulmTokenizer(std::shared_ptr<const TokenizerDefinition> definition, bool enableFastTokenizerPath);
  // The packaged tokenizer. A missing bundle or file, or a definition outside the supported subset,
  // answers none with the reason in the message: the callers then go on without the model's help.
  static std::optional<TulmTokenizer> load(bool enableFastTokenizerPath, std::string* errorMessage);
  static std::optional<TulmTokenizer> loadFrom(const std::filesystem::path& folder, bool enableFastTokenizerPath,
                                               std::string* errorMessage);

  std::vector<int> encode(std::u16string_view text) const;
  std::vector<int> encodeSlow(std::u16string_view text) const;
  std::u16string decode(const std::vector<int>& tokens) const;
  int startTokenID() const { return definition_->bosId; }
  int endTokenID() const { return definition_->eosId; }
  // Tokens the definition holds (ids 0 ..< this); never more than vocabSize.
  int definedTokenCount() const { return static_cast<int>(definition_->pieceById.size()); }
  // Characters the fast path has seen; shared with every copy.
  size_t fastPathCacheSize() const { return fastPathState_->scalarTokenCache.size(); }
  bool fastPathEnabled() const { return fastPathState_->isEnabled; }

 private:
  struct FastTokenizerPathState {
    std::unordered_map<char32_t, std::vector<int>> scalarTokenCache;
    bool isEnabled = true;
  };
  void appendScalar(std::u16string_view scalar, std::vector<int>& out) const;

  std::shared_ptr<const TokenizerDefinition> definition_;
  std::shared_ptr<FastTokenizerPathState> fastPathState_;
};

}  // namespace kanakanji
