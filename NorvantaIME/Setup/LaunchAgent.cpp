/*
 * Turns a bundle path into the text of a login service, once as an XML property list and once as a
 * systemd unit. Both functions only return the text and write no file. The list leaves escaping to
 * libplist, while the unit is joined by hand and so has to escape the path itself.
 */
#include "NorvantaIME/Setup/LaunchAgent.h"

#include <plist/plist.h>

#include <cstdlib>

namespace norvanta {

std::string launchAgentPropertyList(const std::string& bundlePath) {
  plist_t agent = plist_new_dict();
  // Keys in sorted order, as the platform's own serialiser writes them.
  plist_dict_set_item(agent, "Label", plist_new_string(kLaunchAgentLabel));
  plist_dict_set_item(agent, "LimitLoadToSessionType", plist_new_string("Aqua"));
  plist_dict_set_item(agent, "ProcessType", plist_new_string("Interactive"));
  plist_t arguments = plist_new_array();
  for (const char* word : {"/usr/bin/open", "-g", "-j"}) plist_array_append_item(arguments, plist_new_string(word));
  plist_array_append_item(arguments, plist_new_string(bundlePath.c_str()));
  // The dictionary takes ownership of the array, as the array did of its strings, so the one
  // plist_free below releases the whole tree.
  plist_dict_set_item(agent, "ProgramArguments", arguments);
  plist_dict_set_item(agent, "RunAtLoad", plist_new_bool(1));
  plist_dict_set_item(agent, "StartInterval", plist_new_uint(60));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(agent, &xml, &length);
  // A conversion that leaves xml null gives an empty string; the copy is made before the buffer is
  // freed.
  std::string bytes = xml != nullptr ? std::string(xml, length) : std::string();
  std::free(xml);
  plist_free(agent);
  return bytes;
}

std::optional<std::string> userServiceUnit(const std::string& bundlePath) {
  // Quoted for systemd: a blank, quote or backslash stays part of the one path, and "%" and
  // "$" are not expanded.
  std::string program = "\"";
  for (const char ch : bundlePath + "/Contents/MacOS/norvanta") {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xE3 would be negative,
    // count as below 0x20 and get the path refused.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    if (ch == '"' || ch == '\\') program += '\\';
    if (ch == '%') program += '%';
    if (ch == '$') program += '$';
    program += ch;
  }
  program += '"';
  return "[Unit]\n"
         "Description=Norvanta input method\n"
         "\n"
         "[Service]\n"
         "ExecStart=" +
         program +
         "\n"
         "Restart=always\n"
         "RestartSec=60\n"
         "\n"
         "[Install]\n"
         "WantedBy=default.target\n";
}

}  // namespace norvanta
