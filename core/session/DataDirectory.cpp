/*
 * Resolves the folder for the core's files by trying environment variables first and the user's
 * home second, and returns the path without creating it or checking that it exists. The
 * environment is read again on each call, so a variable changed while the program runs affects the
 * next result.
 */
#include "core/session/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vastrel {
namespace {

// Treats an unset variable and an empty one alike, so callers need just one empty() test.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path Home() {
  if (auto home = Env("HOME"); !home.empty()) return home;
  // Covers processes started without HOME, by asking the user database for the real user id's
  // entry.
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/tmp";
}

}  // namespace

std::filesystem::path CoreDataDirectory() {
  if (auto dir = Env("VASTREL_DATA_DIR"); !dir.empty()) return dir;
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  std::filesystem::path base = Env("XDG_DATA_HOME");
  // With HOME=/home/u and no XDG_DATA_HOME, the base becomes /home/u/.local/share.
  if (base.empty() || base.is_relative()) base = Home() / ".local" / "share";
  return base / "Norvanta";
}

}  // namespace vastrel
