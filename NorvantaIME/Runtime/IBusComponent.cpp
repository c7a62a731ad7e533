/*
 * Builds the component description that IBus reads as one XML string. The bundle supplies three
 * changing parts: its path for the command, its version, and its resources folder for the icon.
 * Each of these goes through escaped() on the way in, while the fixed text and the two name
 * constants are pasted as they stand. Nothing is written to disk here; the caller gets the string.
 */
#include "NorvantaIME/Runtime/IBusComponent.h"

namespace norvanta {

namespace {

// Replaces the four characters one by one in a single pass, so an ampersand it has just written is
// never escaped again: "R&D <x>" becomes "R&amp;D &lt;x&gt;".
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string ibusComponentXml(const platform::Bundle& bundle) {
  const std::string path = bundle.bundlePath();
  // A bundle without a version string still yields a filled version element, holding "0".
  const std::string version = bundle.stringValue("CFBundleShortVersionString").value_or("0");
  // IBus splits the command at spaces; a path with spaces is quoted the way its launcher reads.
  std::string program = path + "/Contents/MacOS/norvanta";
  // Only the program path goes inside the quotes; " --ibus" is appended after them and so stays a
  // separate argument.
  if (program.find(' ') != std::string::npos) program = "'" + program + "'";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<component>\n"
         "  <name>" + std::string(kIBusComponentName) + "</name>\n"
         "  <description>Norvanta: Japanese and English in one input mode</description>\n"
         "  <exec>" + escaped(program) + " --ibus</exec>\n"
         "  <version>" + escaped(version) + "</version>\n"
         "  <author>Norvanta</author>\n"
         "  <license>See NOTICE</license>\n"
         "  <homepage></homepage>\n"
         "  <textdomain>norvanta</textdomain>\n"
         "  <engines>\n"
         "    <engine>\n"
         "      <name>" + std::string(kIBusEngineName) + "</name>\n"
         "      <longname>Norvanta</longname>\n"
         "      <description>Romaji Japanese and English without switching modes</description>\n"
         "      <language>ja</language>\n"
         "      <license>See NOTICE</license>\n"
         "      <author>Norvanta</author>\n"
         "      <icon>" + escaped(bundle.resourcesPath() + "/norvanta.svg") + "</icon>\n"
         "      <layout>default</layout>\n"
         "      <symbol>あ</symbol>\n"
         "      <rank>0</rank>\n"
         "    </engine>\n"
         "  </engines>\n"
         "</component>\n";
}

}  // namespace norvanta
