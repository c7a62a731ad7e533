/*
 * Reduces a tree of counts to a flat list of runs, which is what equality compares, so differently
 * nested counts can be equal. A zero count yields an empty list.
 */
#include "KanaKanjiEngine/Composition/ComposingCount.h"

namespace kanakanji {

std::vector<FlatComposingCount> ComposingCount::flattened() const {
  switch (kind_) {
    case Kind::inputCount:
      if (value_ == 0) return {};
      return {FlatComposingCount{FlatComposingCount::Kind::inputCount, value_}};
    case Kind::surfaceCount:
      if (value_ == 0) return {};
      return {FlatComposingCount{FlatComposingCount::Kind::surfaceCount, value_}};
    case Kind::composite: {
      std::vector<FlatComposingCount> l = lhs_->flattened();
      std::vector<FlatComposingCount> r = rhs_->flattened();
      // Both sides are already merged, so only the seam can need it: input 2 followed by input 1
      // and surface 3 becomes input 3, surface 3.
      if (!l.empty() && !r.empty() && l.back().kind == r.front().kind) {
        l.back().value += r.front().value;
        l.insert(l.end(), r.begin() + 1, r.end());
      } else {
        l.insert(l.end(), r.begin(), r.end());
      }
      return l;
    }
  }
  return {};
}

}  // namespace kanakanji
