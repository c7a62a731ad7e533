#include "core/dictionaries/MisspellingDictionary.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <exception>

#include "core/session/Log.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using namespace dictionary_text;

char16_t Enlarge(char16_t c) {
  switch (c) {
    case u'ァ': return u'ア';
    case u'ィ': return u'イ';
    case u'ゥ': return u'ウ';
    case u'ェ': return u'エ';
    case u'ォ': return u'オ';
    case u'ャ': return u'ヤ';
    case u'ュ': return u'ユ';
    case u'ョ': return u'ヨ';
    case u'ヮ': return u'ワ';
    default: return c;
  }
}

}  // namespace

// The shape of each code unit on its own: a window's shape is the concatenation of
// these, because decomposition never joins characters and the marks are dropped.
std::u16string MisspellingDictionary::UnitShape(char16_t c) {
  if (IsSurrogate(c)) return std::u16string(1, c);
  // The kana are shaped once: a search shapes the units near the end of the reading at every key.
  constexpr char16_t kFirstKana = 0x3040, kKanaCount = 0xC0;
  static const std::vector<std::u16string> kana = [] {
    std::vector<std::u16string> shapes;
    for (char16_t k = kFirstKana; k < kFirstKana + kKanaCount; ++k)
      shapes.push_back(MisspellingDictionary::Shape(std::u16string_view(&k, 1)));
    return shapes;
  }();
  if (c >= kFirstKana && c < kFirstKana + kKanaCount) return kana[c - kFirstKana];
  return MisspellingDictionary::Shape(std::u16string_view(&c, 1));
}

namespace {

// Lengths of 64 units or more share the last bit, so the test only ever says "maybe".
uint64_t LengthBit(size_t length) { return uint64_t{1} << std::min<size_t>(length, 63); }
bool HasLength(uint64_t mask, size_t length) { return (mask & LengthBit(length)) != 0; }

}  // namespace

std::string Misspelling::ToString() const {
  return "Misspelling { Start = " + std::to_string(Start) + ", Length = " + std::to_string(Length) +
         ", Wrong = " + ToUtf8(Wrong) + ", Right = " + ToUtf8(Right) + " }";
}

MisspellingDictionary MisspellingDictionary::Load(const std::optional<std::filesystem::path>& userDirectory,
                                                  const PackagedReader& packaged) {
  MisspellingDictionary d;
  d.AddText(packaged("misspellings.txt"));
  if (!userDirectory) return d;
  try {
    if (auto text = ReadUserFile(*userDirectory, "misspellings.txt")) d.AddText(*text);
  } catch (const std::exception& e) {
    Log::Warn(std::string("ユーザーの書き間違い辞書を読めませんでした: ") + e.what());
  }
  return d;
}

void MisspellingDictionary::AddText(std::u16string_view text) {
  for (auto raw : Split(text, u'\n')) {
    std::vector<std::u16string_view> pieces;
    for (auto p : Split(StripComment(raw), u'\t'))
      if (auto t = Trim(p); !t.empty()) pieces.push_back(t);
    if (pieces.size() == 1)
      AddRight(ToKatakana(pieces[0]));
    else if (pieces.size() >= 2)
      Add(ToKatakana(pieces[0]), ToKatakana(pieces[1]));
  }
}

void MisspellingDictionary::Add(std::u16string_view wrong, std::u16string_view right) {
  if (wrong.empty() || right.empty() || wrong == right) return;
  if (const size_t* index = wrongIndex_.Find(wrong)) {
    wrong_[*index].second = std::u16string(right);
  } else {
    wrongIndex_.Emplace(wrong, wrong_.size());
    wrong_.emplace_back(std::u16string(wrong), std::u16string(right));
    if (auto at = std::lower_bound(wrongLengths_.begin(), wrongLengths_.end(), wrong.size());
        at == wrongLengths_.end() || *at != wrong.size())
      wrongLengths_.insert(at, wrong.size());
  }
  AddRight(right);
}

void MisspellingDictionary::AddRight(std::u16string_view right) {
  if (right.empty() || !right_.Insert(right)) return;
  rightList_.emplace_back(right);
  longestRight_ = std::max(longestRight_, right.size());
  rightLengths_ |= LengthBit(right.size());
  if (right.size() >= FuzzyMinimumLength) {
    auto shape = Shape(right);
    shapeLengths_ |= LengthBit(shape.size());
    rightByShape_.Emplace(shape, {}).first->emplace_back(right);
  }
}

std::u16string MisspellingDictionary::Shape(std::u16string_view katakana) {
  std::u16string d = Nfd(katakana);
  std::u16string out;
  out.reserve(d.size());
  for (size_t i = 0; i < d.size();) {
    size_t n = 1;
    char32_t c = ScalarAt(d, i, &n);
    if (GeneralCategory(c) != U_NON_SPACING_MARK && c != U'ッ' && c != U'ー') {
      if (n == 1)
        out.push_back(Enlarge(d[i]));
      else
        out.append(d, i, n);
    }
    i += n;
  }
  return out;
}

std::u16string MisspellingDictionary::ToKatakana(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= 0x3041 && c <= 0x3096) c = static_cast<char16_t>(c + 0x60);
  return out;
}

bool MisspellingDictionary::IsInsideRight(std::u16string_view text, size_t start, size_t length) const {
  for (const auto& r : rightList_) {
    if (r.size() <= length || r.size() > text.size()) continue;
    // Occurrences that can cover [start, start + length) begin in this range.
    size_t from = start + length >= r.size() ? start + length - r.size() : 0;
    for (size_t p = text.find(r, from); p != std::u16string_view::npos && p <= start; p = text.find(r, p + 1))
      if (p + r.size() >= start + length) return true;
  }
  return false;
}

std::optional<Misspelling> MisspellingDictionary::Find(std::u16string_view reading, Progress* progress) const {
  const std::u16string k = ToKatakana(reading);
  Progress fresh;
  Progress& p = progress != nullptr ? *progress : fresh;
  // What holds for the beginning the readings share holds again: the wrong spellings that
  // end inside it, and the windows cleared with every right word that could cover them.
  const size_t shared = static_cast<size_t>(
      std::mismatch(k.begin(), k.end(), p.Reading.begin(), p.Reading.end()).first - k.begin());
  const size_t longestWrong = wrongLengths_.empty() ? 0 : wrongLengths_.back();
  // A start counts as scanned or cleared only once all its windows were seen, and a longer
  // reading only adds occurrences of right words. A changed reading may lose the occurrences
  // that reached past the shared beginning, and the windows that reach into the change are new.
  if (shared < p.Reading.size()) {
    p.WrongScanned = std::min(p.WrongScanned, shared >= longestWrong ? shared - longestWrong + 1 : 0);
    const size_t reach = std::max(MaxWindow, longestRight_);
    p.FuzzyClear = std::min(p.FuzzyClear, shared > reach ? shared - reach : 0);
  }
  p.Reading = k;
  std::erase_if(p.Wrong, [&](const auto& hit) { return hit.second >= p.WrongScanned; });

  // Starts are scanned in order, so a wrong spelling's first occurrence is the one kept.
  for (size_t s = p.WrongScanned; s < k.size(); ++s)
    for (size_t length : wrongLengths_) {
      if (s + length > k.size()) break;
      const size_t* index = wrongIndex_.Find(std::u16string_view(k).substr(s, length));
      if (index == nullptr) continue;
      if (std::none_of(p.Wrong.begin(), p.Wrong.end(), [&](const auto& hit) { return hit.first == *index; }))
        p.Wrong.emplace_back(*index, s);
    }
  p.WrongScanned = std::max(p.WrongScanned, k.size() >= longestWrong ? k.size() - longestWrong + 1 : 0);

  // Insertion order decides ties, as the list is read.
  std::vector<std::pair<size_t, size_t>> found = p.Wrong;
  std::sort(found.begin(), found.end());
  const std::pair<std::u16string, std::u16string>* accepted = nullptr;
  size_t acceptedAt = 0;
  for (const auto& [index, i] : found) {
    const auto& pair = wrong_[index];
    if (accepted && pair.first.size() <= accepted->first.size()) continue;
    if (IsInsideRight(k, i, pair.first.size())) continue;
    accepted = &pair;
    acceptedAt = i;
  }
  if (accepted)
    return Misspelling{static_cast<int>(acceptedAt), static_cast<int>(accepted->first.size()), accepted->first,
                       accepted->second};
  if (rightByShape_.empty() || k.size() < MinWindow) return std::nullopt;

  // The shape of k unit by unit from the first window not yet cleared, concatenated: the
  // shape of any window is then one contiguous slice, found without building a string.
  const size_t first = std::min(p.FuzzyClear, k.size());
  std::u16string shapes;
  std::vector<size_t> offsets;
  offsets.reserve(k.size() - first + 1);
  for (size_t i = first; i < k.size(); ++i) {
    offsets.push_back(shapes.size());
    shapes.append(UnitShape(k[i]));
  }
  offsets.push_back(shapes.size());
  const std::u16string_view allShapes(shapes);
  for (size_t s = p.FuzzyClear; s < k.size(); ++s) {
    for (size_t n = std::min(MaxWindow, k.size() - s); n >= MinWindow; --n) {
      std::u16string_view w(k.data() + s, n);
      if (HasLength(rightLengths_, n) && right_.Contains(w)) break;
      const size_t shapeLength = offsets[s + n - first] - offsets[s - first];
      if (!HasLength(shapeLengths_, shapeLength)) continue;
      const auto* rights = rightByShape_.Find(allShapes.substr(offsets[s - first], shapeLength));
      if (rights == nullptr) continue;
      if (IsInsideRight(k, s, n)) continue;
      return Misspelling{static_cast<int>(s), static_cast<int>(n), std::u16string(w), rights->front()};
    }
    // A start that had all its windows found nothing, and finds nothing in a longer reading.
    if (p.FuzzyClear == s && s + MaxWindow <= k.size()) p.FuzzyClear = s + 1;
  }
  return std::nullopt;
}

}  // namespace vastrel
