// The console session over the engine's packaged dictionary.
#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"
#include "KanaKanjiEngine/Console/BrindoSession.h"

namespace kanakanji {

// Each call builds a converter and dictionary store of its own, so sessions made here do not share
// them; preloadDictionary goes to the store and the other arguments go on to the session.
BrindoSession BrindoSession::withDefaultDictionary(ConvertRequestOptions requestOptions, bool preloadDictionary,
                                                   InputStyle inputStyle, int64_t displayTopN, bool debugPossibleNexts,
                                                   const std::vector<InputUserDictionaryItem>& userDictionaryItems) {
  // The session takes over this shared pointer by move, so no other owner remains here.
  auto converter = std::make_shared<KanaKanjiConverter>(DicdataStore::withDefaultDictionary(preloadDictionary));
  return BrindoSession(std::move(converter), std::move(requestOptions), std::move(inputStyle), displayTopN, "main",
                       debugPossibleNexts, userDictionaryItems);
}

}  // namespace kanakanji
