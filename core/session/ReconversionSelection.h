// Text the client offers for reconversion, with its reading.
#pragma once

#include <string>

namespace vastrel {

struct ReconversionSelection final {
  std::u16string Text;
  std::u16string Reading;

  bool operator==(const ReconversionSelection&) const = default;
};

}  // namespace vastrel
