/*
 * Checks the generated XML by searching it for whole elements, using a fake bundle whose path each
 * test chooses. One test takes a plain path, the other a path with spaces and XML characters.
 * Layout and element order are not checked.
 */
#include "NorvantaIME/Runtime/IBusComponent.h"

#include <gtest/gtest.h>

namespace norvanta {
namespace {

platform::FakeBundle bundleAt(std::string path) {
  platform::FakeBundle bundle;
  bundle.path = std::move(path);
  bundle.info["CFBundleShortVersionString"] = std::string("1.2.3");
  return bundle;
}

TEST(IBusComponentTest, NamesTheEngineItsIconAndTheCommandIBusStarts) {
  const std::string xml = ibusComponentXml(bundleAt("/home/u/Apps/Norvanta.app"));
  for (const char* part : {"<name>org.freedesktop.IBus.Norvanta</name>",
                           "<exec>/home/u/Apps/Norvanta.app/Contents/MacOS/norvanta --ibus</exec>",
                           "<version>1.2.3</version>", "<name>norvanta</name>", "<language>ja</language>",
                           "<icon>/home/u/Apps/Norvanta.app/Contents/Resources/norvanta.svg</icon>"}) {
    // On failure the missing element and the whole document are printed, and the loop goes on to
    // the remaining elements.
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  }
}

TEST(IBusComponentTest, PathsAreEscapedAndQuotedForTheLauncher) {
  const std::string xml = ibusComponentXml(bundleAt("/home/u/R&D <x>/Norvanta.app"));
  // The space in the path brings the quotes, and the escaping applies inside them.
  EXPECT_NE(xml.find("<exec>'/home/u/R&amp;D &lt;x&gt;/Norvanta.app/Contents/MacOS/norvanta' --ibus</exec>"),
            std::string::npos)
      << xml;
  // The icon path is escaped but never quoted, since it is a file name and not a command.
  EXPECT_NE(xml.find("<icon>/home/u/R&amp;D &lt;x&gt;/Norvanta.app/Contents/Resources/norvanta.svg</icon>"),
            std::string::npos)
      << xml;
}

}  // namespace
}  // namespace norvanta
