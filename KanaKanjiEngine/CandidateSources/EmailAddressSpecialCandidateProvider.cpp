#include "KanaKanjiEngine/CandidateSources/EmailAddressSpecialCandidateProvider.h"

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {

const std::vector<std::u16string_view>& EmailAddressSpecialCandidateProvider::domains() {
  // Two large international web-mail services and a large Japanese portal's mail first, then the
  // rest in code-point order: web-mail services, mobile carriers and internet providers.
  static const std::vector<std::u16string_view> list{
      u"@gmail.com",      u"@icloud.com",    u"@yahoo.co.jp",    u"@aol.com",        u"@au.com",
      u"@biglobe.ne.jp",  u"@docomo.ne.jp",  u"@ezweb.ne.jp",    u"@hotmail.co.jp",  u"@hotmail.com",
      u"@i.softbank.jp",  u"@live.jp",       u"@me.com",         u"@nifty.com",      u"@ocn.ne.jp",
      u"@outlook.com",    u"@outlook.jp",    u"@proton.me",      u"@softbank.ne.jp", u"@yahoo.com",
      u"@ymobile.ne.jp",
  };
  return list;
}

namespace {

// Printable ASCII and the right single quotation mark (which some keyboards type for an apostrophe).
// No control character: a line feed in a candidate would split the core's line-separated replies.
bool isLocalPartCharacter(char16_t c) { return (c >= 0x20 && c <= 0x7E) || c == 0x2019; }

}  // namespace

std::vector<Candidate> EmailAddressSpecialCandidateProvider::provideCandidates(const KanaKanjiConverter*,
                                                                               const ComposingText& inputData,
                                                                               const SpecialCandidateOptions&) const {
  const std::u16string_view target = inputData.convertTarget();
  const size_t at = target.find(u'@');
  if (at == std::u16string_view::npos) return {};
  const std::u16string_view localPart = target.substr(0, at);
  const std::u16string_view typedDomain = target.substr(at);  // with its "@"
  for (const char16_t c : localPart)
    if (!isLocalPartCharacter(c)) return {};
  const float baseValue = localPart.empty() ? -20 : -13;

  std::vector<Candidate> result;
  const std::u16string reading = special_candidate::katakanaReading(inputData);
  const auto count = special_candidate::inputElementCount(inputData);
  const auto& list = domains();
  for (size_t position = 0; position < list.size(); ++position) {
    if (!list[position].starts_with(typedDomain)) continue;
    // Addresses are the user's own words, not something to learn.
    const SpecialCandidateShape shape{baseValue - static_cast<float>(position), cid(CIDData::BOS),
                                      mid(MIDData::一般), false};
    std::u16string text(localPart);
    text.append(list[position]);
    result.push_back(makeSpecialCandidate(std::move(text), reading, count, shape));
  }
  return result;
}

}  // namespace kanakanji
