/*
 * Checks the exact text both service builders return, first for a plain path and then for paths
 * holding characters that XML or systemd would read as syntax. The builders depend on nothing but
 * their argument, so the tests need no fakes and can run in any order.
 */
#include "NorvantaIME/Setup/LaunchAgent.h"

#include <gtest/gtest.h>

namespace norvanta {
namespace {

TEST(LaunchAgentTest, PropertyListByteForByte) {
  // The whole text is compared, so a change in key order, tab indentation or the final newline
  // fails here, even if the list still means the same.
  EXPECT_EQ(launchAgentPropertyList("/Users/bob/Applications/Norvanta.app"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>Label</key>\n"
            "\t<string>jp.co.kelmo.Norvanta.launcher</string>\n"
            "\t<key>LimitLoadToSessionType</key>\n"
            "\t<string>Aqua</string>\n"
            "\t<key>ProcessType</key>\n"
            "\t<string>Interactive</string>\n"
            "\t<key>ProgramArguments</key>\n"
            "\t<array>\n"
            "\t\t<string>/usr/bin/open</string>\n"
            "\t\t<string>-g</string>\n"
            "\t\t<string>-j</string>\n"
            "\t\t<string>/Users/bob/Applications/Norvanta.app</string>\n"
            "\t</array>\n"
            "\t<key>RunAtLoad</key>\n"
            "\t<true/>\n"
            "\t<key>StartInterval</key>\n"
            "\t<integer>60</integer>\n"
            "</dict>\n"
            "</plist>\n");
}

// A path is text inside the list, never markup of its own.
TEST(LaunchAgentTest, PathsAreEscaped) {
  // Unescaped, this path would close its own string element and add a true element after it.
  const std::string xml = launchAgentPropertyList("/tmp/a&b</string><true/>.app");
  EXPECT_NE(xml.find("<string>/tmp/a&amp;b&lt;/string&gt;&lt;true/&gt;.app</string>"), std::string::npos) << xml;
}

TEST(LaunchAgentTest, UserServiceUnit) {
  // The optional is compared with the text directly, so a refused path fails here as well.
  EXPECT_EQ(userServiceUnit("/home/bob/Apps/Norvanta.app"),
            "[Unit]\n"
            "Description=Norvanta input method\n"
            "\n"
            "[Service]\n"
            "ExecStart=\"/home/bob/Apps/Norvanta.app/Contents/MacOS/norvanta\"\n"
            "Restart=always\n"
            "RestartSec=60\n"
            "\n"
            "[Install]\n"
            "WantedBy=default.target\n");
  // Blanks, quotes, specifiers and variables stay part of the one path.
  const auto odd = userServiceUnit("/home/bob/My \"Apps\" 100% $HOME\\x.app");
  // Stops the test on a refused path, since the next check dereferences the result.
  ASSERT_TRUE(odd);
  // Read without the C++ escapes, each quote and backslash has gained a backslash, "100%" has
  // become "100%%" and "$HOME" has become "$$HOME".
  EXPECT_NE(odd->find("ExecStart=\"/home/bob/My \\\"Apps\\\" 100%% $$HOME\\\\x.app/Contents/MacOS/norvanta\"\n"),
            std::string::npos)
      << *odd;
  // A line break would add lines of its own to the unit.
  EXPECT_EQ(userServiceUnit("/home/bob/x\nExecStartPre=/bin/rm -rf ~.app"), std::nullopt);
  // A tab (0x09) adds no line but is refused too, because the limit is every byte below 0x20.
  EXPECT_EQ(userServiceUnit("/home/bob/x\t.app"), std::nullopt);
}

}  // namespace
}  // namespace norvanta
