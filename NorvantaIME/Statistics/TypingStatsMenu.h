// The input menu's first lines about today's typing, built afresh each time the menu is built.
#pragma once

#include <string>
#include <vector>

#include "NorvantaIME/Statistics/TypingStatsSummary.h"
#include "platform/InputMethodMenu.h"

namespace norvanta {

class TypingStats;

struct TypingStatsMenu {
  struct Part {
    std::string text;
    bool bold = false;  // the numbers
    bool operator==(const Part&) const = default;
  };
  struct Line {
    std::string symbol;
    std::vector<Part> parts;
    // The parts joined, as a menu without fonts shows them.
    std::string title() const;
    bool operator==(const Line&) const = default;
  };

  // Today, streak and speed, switches saved, and the goal; lines without content are left out.
  static std::vector<Line> lines(const TypingStatsSummary& summary);
  // The lines of the service's figures now, each sending `action`; none while recording is off.
  static std::vector<platform::MenuItem> items(const TypingStats& stats, const std::string& action);
  static std::vector<platform::MenuItem> items(const std::string& action);
};

}  // namespace norvanta
