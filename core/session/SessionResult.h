// What one session call tells the host: whether it took the key, the edits, and the view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/session/CompositionView.h"
#include "core/session/TextEdit.h"

namespace vastrel {

struct SessionResult final {
  // False when the host must pass the key on to the client (after applying the commits).
  bool Consumed = false;
  std::vector<TextEdit> Commits;
  // Null when the composition view was hidden and no new one shown. Views are shared once built.
  std::shared_ptr<const CompositionView> View;

  // The compact UTF-8 JSON the host reads; its bytes are the contract between the two
  // programs. Written as UTF-8 directly: every key's answer is built this way.
  std::string ToJson() const;

  bool operator==(const SessionResult& other) const {
    return Consumed == other.Consumed && Commits == other.Commits &&
           (View == other.View || (View && other.View && *View == *other.View));
  }
};

// JSON string and string-array writers (UTF-8) with the escaping the host expects; a lone
// surrogate is written as U+FFFD.
void AppendString(std::string& builder, std::u16string_view text);
void AppendArray(std::string& builder, const std::vector<std::u16string>& items);

}  // namespace vastrel
