// Rule-made candidates (years, numbers, times, code points, the version, e-mail addresses, letter
// styles): the provider interface, the shared candidate shape and the default provider list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Candidate.h"

namespace kanakanji {

class KanaKanjiConverter;

// The few request options the providers read. The converter's request options fill it; the version
// text is absent when the host sets none.
struct SpecialCandidateOptions {
  struct Metadata {
    std::u16string versionString;
  };
  std::optional<Metadata> metadata;
};

class SpecialCandidateProvider;
using SpecialCandidateProviderList = std::vector<std::shared_ptr<const SpecialCandidateProvider>>;

class SpecialCandidateProvider {
 public:
  virtual ~SpecialCandidateProvider() = default;

  // Pure: reads the reading (`inputData.convertTarget()`) and the number of input elements, touches no
  // state and never fails; an input the rule does not accept gives an empty list. No provider uses
  // `converter`, so it may be null.
  virtual std::vector<Candidate> provideCandidates(const KanaKanjiConverter* converter, const ComposingText& inputData,
                                                   const SpecialCandidateOptions& options) const = 0;

  // Fresh instances under short names, for writing provider lists.
  static std::shared_ptr<const SpecialCandidateProvider> calendar();
  static std::shared_ptr<const SpecialCandidateProvider> emailAddress();
  static std::shared_ptr<const SpecialCandidateProvider> typography();
  static std::shared_ptr<const SpecialCandidateProvider> unicode();
  static std::shared_ptr<const SpecialCandidateProvider> version();
  static std::shared_ptr<const SpecialCandidateProvider> timeExpression();
  static std::shared_ptr<const SpecialCandidateProvider> commaSeparatedNumber();
};

// The process-wide default list: calendar, emailAddress, unicode, version, timeExpression,
// commaSeparatedNumber (typography only for callers that list it). Built once on first use; the
// setter replaces it for every later request.
SpecialCandidateProviderList defaultSpecialCandidateProviders();
void setDefaultSpecialCandidateProviders(SpecialCandidateProviderList providers);

// Asks each provider in list order and appends what it returns, in the order returned.
std::vector<Candidate> provideSpecialCandidates(const SpecialCandidateProviderList& providers,
                                                const KanaKanjiConverter* converter, const ComposingText& inputData,
                                                const SpecialCandidateOptions& options);

// The shape every provider candidate shares: one dictionary element whose word is the text and whose
// base value is the value, no actions, inputable, the last meaning id that of the element.
struct SpecialCandidateShape {
  float value;
  int cid;  // both the left and the right context id
  int mid;
  bool isLearningTarget;
};
Candidate makeSpecialCandidate(std::u16string text, std::u16string ruby, ComposingCount composingCount,
                               const SpecialCandidateShape& shape);

// Helpers the provider rules share.
namespace special_candidate {

// The number of input elements, as the composing count of most providers.
ComposingCount inputElementCount(const ComposingText& inputData);
// The katakana form of the reading, in NFC so that canonically equivalent readings match alike.
std::u16string katakanaReading(const ComposingText& inputData);
// The platform's decimal integer parse: an optional "+" or "-", then one or more ASCII digits;
// absent on anything else or on overflow.
std::optional<long long> parseDecimal(std::u16string_view text);
// The same with hexadecimal digits 0-9, A-F, a-f.
std::optional<long long> parseHexadecimal(std::u16string_view text);
bool isAsciiDigits(std::u16string_view text);
void appendScalar(std::u16string& out, char32_t scalar);

}  // namespace special_candidate

}  // namespace kanakanji
