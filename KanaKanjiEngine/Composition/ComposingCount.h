// How much of a composing text a candidate consumes from the front: input elements,
// converted characters, or one part followed by another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kanakanji {

// The normalised form used to compare counts: one run of one kind.
struct FlatComposingCount {
  enum class Kind : uint8_t { inputCount, surfaceCount };
  Kind kind;
  int value;
  friend bool operator==(const FlatComposingCount&, const FlatComposingCount&) = default;
};

class ComposingCount final {
 public:
  enum class Kind : uint8_t { inputCount, surfaceCount, composite };

  static ComposingCount inputCount(int n) { return ComposingCount(Kind::inputCount, n, nullptr, nullptr); }
  static ComposingCount surfaceCount(int n) { return ComposingCount(Kind::surfaceCount, n, nullptr, nullptr); }
  static ComposingCount composite(ComposingCount lhs, ComposingCount rhs) {
    return ComposingCount(Kind::composite, 0, std::make_shared<const ComposingCount>(std::move(lhs)),
                          std::make_shared<const ComposingCount>(std::move(rhs)));
  }

  Kind kind() const { return kind_; }
  int value() const { return value_; }  // for inputCount and surfaceCount
  const ComposingCount& lhs() const { return *lhs_; }
  const ComposingCount& rhs() const { return *rhs_; }

  // Zero counts vanish and adjacent runs of one kind merge.
  std::vector<FlatComposingCount> flattened() const;
  friend bool operator==(const ComposingCount& a, const ComposingCount& b) { return a.flattened() == b.flattened(); }
  friend bool operator!=(const ComposingCount& a, const ComposingCount& b) { return !(a == b); }

 private:
  ComposingCount(Kind kind, int value, std::shared_ptr<const ComposingCount> lhs,
                 std::shared_ptr<const ComposingCount> rhs)
      : kind_(kind), value_(value), lhs_(std::move(lhs)), rhs_(std::move(rhs)) {}
  Kind kind_;
  int value_;
  std::shared_ptr<const ComposingCount> lhs_;
  std::shared_ptr<const ComposingCount> rhs_;
};

}  // namespace kanakanji
