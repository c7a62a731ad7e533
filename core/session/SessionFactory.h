// Builds the session behind each new handle from the parts the interface chose.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/IWordChecker.h"
#include "core/session/IKanjiConverter.h"
#include "core/session/ISession.h"

namespace vastrel {

using CandidateSource = std::function<std::vector<std::u16string>(std::u16string_view reading)>;

struct SessionParts {
  std::shared_ptr<IKanjiConverter> Converter;
  CandidateSource MoreCandidates;
  std::shared_ptr<IWordChecker> WordChecker;  // null: the built-in one
  bool AutoSpacing = true;                    // automatic spacing around English
};

class SessionFactory final {
 public:
  using Builder = std::function<std::shared_ptr<ISession>(SessionParts)>;

  SessionFactory() = delete;

  // A new session; throws when it cannot be built.
  static std::shared_ptr<ISession> Create(SessionParts parts);
  // Replaces the builder (an empty one restores the default); for tests and embedders.
  static void SetBuilder(Builder builder);
};

}  // namespace vastrel
