// The menu an input controller offers under the input-method icon.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MenuItem {
  std::string title;  // UTF-8
  // The controller action the item sends; empty for a separator.
  std::string action;
  std::optional<std::string> imageName;
  bool separator = false;
  // Always empty: the menu has no key equivalents.
  std::string keyEquivalent;

  static MenuItem makeSeparator() {
    MenuItem item;
    item.separator = true;
    return item;
  }
  bool operator==(const MenuItem&) const = default;
};

struct Menu {
  std::vector<MenuItem> items;
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.separator ? std::string("-") : item.title);
    return out;
  }
};

}  // namespace platform
