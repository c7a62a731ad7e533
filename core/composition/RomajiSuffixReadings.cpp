#include "core/composition/RomajiSuffixReadings.h"

#include <algorithm>

namespace vastrel {

size_t RomajiSuffixReadings::Reset(const RomajiDetector& romaji, std::u16string_view text) {
  size_t same = 0;
  if (romaji_ == &romaji && lookahead_ == romaji.TokenLookahead())
    same = static_cast<size_t>(std::mismatch(text.begin(), text.end(), text_.begin(), text_.end()).first - text.begin());
  romaji_ = &romaji;
  lookahead_ = romaji.TokenLookahead();
  text_.assign(text);
  // A kept step read the lookahead's letters from its place; they must all be unchanged.
  const size_t keep = same >= lookahead_ ? same - lookahead_ + 1 : 0;
  for (Mode* mode : {&word_, &fragment_}) {
    if (mode->Next.size() > keep) mode->Next.resize(keep);
    mode->Next.resize(text_.size() + 1, kUnknown);
    mode->Ends.assign(text_.size() + 1, -1);
  }
  wordEnds_.assign(text_.size() + 1, -1);
  return same;
}

// Within the lookahead of the end the reading is read whole: its unfinished tail depends on
// where the text ends.
RomajiSuffixReadings::End RomajiSuffixReadings::ReadToEnd(Mode& mode, size_t from, bool strictStart) const {
  const auto a = romaji_->Analyze(std::u16string_view(text_).substr(from), strictStart, mode.Composition);
  if (!a->IsValid) return End::Invalid;
  return a->Partial.empty() ? End::Complete : End::Partial;
}

// Farther from the end, the token at a place is the first token read from the lookahead's
// letters; a window that reads none there fails there in the whole text too, being longer
// than any unfinished tail.
int32_t RomajiSuffixReadings::Step(Mode& mode, size_t at, bool strictStart) const {
  const auto a = romaji_->Analyze(std::u16string_view(text_).substr(at, lookahead_), strictStart, mode.Composition);
  if (a->Tokens.empty()) return kFails;
  return static_cast<int32_t>(at + a->Tokens.front().Romaji.size());
}

RomajiSuffixReadings::End RomajiSuffixReadings::EndFrom(Mode& mode, size_t from) {
  const size_t n = text_.size();
  walk_.clear();
  size_t at = from;
  End end;
  while (true) {
    if (mode.Ends[at] >= 0) {
      end = static_cast<End>(mode.Ends[at]);
      break;
    }
    if (n - at <= lookahead_) {
      end = ReadToEnd(mode, at, false);
      walk_.push_back(at);
      break;
    }
    if (mode.Next[at] == kUnknown) mode.Next[at] = Step(mode, at, false);
    walk_.push_back(at);
    if (mode.Next[at] == kFails) {
      end = End::Invalid;
      break;
    }
    at = static_cast<size_t>(mode.Next[at]);
  }
  for (size_t p : walk_) mode.Ends[p] = static_cast<int8_t>(end);
  return end;
}

RomajiSuffixReadings::End RomajiSuffixReadings::WordEnd(size_t from) {
  if (wordEnds_[from] >= 0) return static_cast<End>(wordEnds_[from]);
  End end;
  // Only the first token is read with the word's start rules.
  if (text_.size() - from <= lookahead_) {
    end = ReadToEnd(word_, from, true);
  } else {
    const int32_t next = Step(word_, from, true);
    end = next == kFails ? End::Invalid : EndFrom(word_, static_cast<size_t>(next));
  }
  wordEnds_[from] = static_cast<int8_t>(end);
  return end;
}

RomajiSuffixReadings::End RomajiSuffixReadings::FragmentEnd(size_t from) { return EndFrom(fragment_, from); }

}  // namespace vastrel
