/*
 * Checks the order in which the paste rules apply and the exact shape of a Qt window class name.
 */
#include "core/config/PastePolicy.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

TEST(PastePolicy, ExclusionWinsThenPasteListThenQt) {
  Settings s;
  // both.exe stands in both lists to show which one wins, and the lists use different separators.
  s.PasteApps = u"Resolve.exe, both.exe";
  s.NoPasteApps = u"both.exe;qtnot.exe";
  const struct {
    std::u16string_view process;
    bool qt;
    bool expected;
  } cases[] = {
      {u"both.exe", true, false}, {u"RESOLVE.EXE", false, true}, {u"qtnot.exe", true, false},
      {u"other.exe", true, true}, {u"other.exe", false, false},  {u"", true, true},
      {u"", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(PastePolicy::ShouldPaste(s, c.process, c.qt), c.expected);
  // Default settings already list this application, in whatever case.
  EXPECT_TRUE(PastePolicy::ShouldPaste(Settings(), u"resolve.exe", false));
}

TEST(PastePolicy, QtWindowClasses) {
  for (auto yes : {u"Qt5QWindowIcon", u"Qt6110QWindow", u"Qt5"}) EXPECT_TRUE(PastePolicy::IsQtWindowClass(yes));
  // These fail on letter case, length or a missing digit.
  for (auto no : {u"QtWindow", u"QT5Window", u"qt5Window", u"Qt", u"Qtx", u""}) {
    EXPECT_FALSE(PastePolicy::IsQtWindowClass(no));
  }
  EXPECT_FALSE(PastePolicy::IsQtWindowClass(std::nullopt));
}

}  // namespace
}  // namespace vastrel
