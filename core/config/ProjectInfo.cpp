/*
 * Gathers what a problem report carries and builds the addresses it is sent to. The version comes
 * from a build-time macro, the system facts from uname, compiler macros and locale variables.
 * Environment joins these with a few settings into one text, and the address builders
 * percent-encode such values into query fields. Nothing is cached, so each call reads the system
 * again.
 */
#include "core/config/ProjectInfo.h"

#include <fmt/format.h>
#include <sys/utsname.h>

#include <charconv>
#include <cstdlib>

#include "core/support/Utf.h"

#ifndef VASTREL_INFORMATIONAL_VERSION
// A build that defines no version leaves this empty, and CoreVersion then returns "?".
#define VASTREL_INFORMATIONAL_VERSION ""
#endif
#ifndef VASTREL_SOURCE_URL
#define VASTREL_SOURCE_URL "https://github.com/norvanta/norvanta"
#endif

namespace vastrel {
namespace {

std::u16string U(std::string_view utf8) { return ToUtf16(utf8); }

std::u16string ArchitectureName(std::string_view machine) {
  if (machine == "x86_64" || machine == "amd64") return u"X64";
  if (machine == "aarch64" || machine == "arm64") return u"Arm64";
  // Accepts any second character, so i386 and i686 both become X86.
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return u"X86";
  // Has to follow the Arm64 test, since "arm64" starts with "arm" too; "armv7l" ends up here.
  if (machine.rfind("arm", 0) == 0) return u"Arm";
  return U(machine);
}

// "ja_JP.UTF-8" becomes "ja-JP"; the C locale names no language.
std::u16string LanguageTag() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the next one in locale precedence is asked.
    if (!value || !*value) continue;
    std::string tag(value);
    tag = tag.substr(0, tag.find_first_of(".@"));
    // Ends the search instead of trying the next name: LC_ALL=C with LANG=ja_JP.UTF-8 gives no
    // language. The cut above has already turned "C.UTF-8" into "C".
    if (tag == "C" || tag == "POSIX") return u"";
    for (char& c : tag) {
      if (c == '_') c = '-';
    }
    return U(tag);
  }
  return u"";
}

}  // namespace

std::u16string ProjectInfo::SourceUrl() { return U(VASTREL_SOURCE_URL); }

std::u16string ProjectInfo::CoreVersionFrom(std::optional<std::string_view> informational) {
  if (!informational || informational->empty()) return u"?";
  // Without a "+", find returns npos and substr keeps the whole text.
  return U(informational->substr(0, informational->find('+')));
}

std::u16string ProjectInfo::CoreVersion() { return CoreVersionFrom(std::string_view(VASTREL_INFORMATIONAL_VERSION)); }

bool ProjectInfo::IsPublicRelease(std::optional<std::u16string_view> version) {
  if (!version) return false;
  const std::string text = ToUtf8(*version);
  int parts = 0;
  int first = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part = std::string_view(text).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    int value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character it cannot use, so "1.2a" is caught by the end check.
    // It accepts a minus sign, hence the test for negative values, and it reports numbers too
    // large for int. An empty part refuses "1..2" and a trailing dot.
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() || value < 0) return false;
    if (parts == 0) first = value;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts >= 2 && parts <= 4 && first > 0;
}

// The arguments do not affect the result, which is the form chooser page; GitHubReportUrl is the
// one that fills in fields.
std::u16string ProjectInfo::ReportUrl(std::u16string_view, std::u16string_view, std::u16string_view) {
  return SourceUrl() + u"/issues/new/choose";
}

std::u16string ProjectInfo::Encode(std::u16string_view text) {
  std::u16string out;
  // Works on UTF-8 bytes, so one character can give several escapes: 日 becomes %E6%97%A5. The
  // unsigned type keeps bytes above 0x7F from formatting as negative numbers.
  for (unsigned char byte : ToUtf8(text)) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~') {
      out.push_back(byte);
    } else {
      out += U(fmt::format("%{:02X}", byte));
    }
  }
  return out;
}

std::u16string ProjectInfo::GitHubReportUrl(std::u16string_view templateName, std::u16string_view os,
                                            std::u16string_view version, std::u16string_view environment) {
  return SourceUrl() + u"/issues/new?template=" + Encode(templateName) + u"&os=" + Encode(os) + u"&version=" +
         Encode(version) + u"&environment=" + Encode(environment);
}

std::u16string ProjectInfo::MisdetectionReportUrl(const MisdetectionReport& r, std::u16string_view os,
                                                  std::u16string_view version, std::u16string_view environment) {
  // Adds its fields after the common ones. Shown is sent as "actual" and Corrected as "expected",
  // while Typed appears both in the title and in its own field.
  return GitHubReportUrl(u"2-misdetection.yml", os, version, environment) + u"&title=" +
         Encode(u"[誤判定] " + r.Typed) + u"&kind=" + Encode(r.Kind) + u"&typed=" + Encode(r.Typed) + u"&actual=" +
         Encode(r.Shown) + u"&expected=" + Encode(r.Corrected) + u"&key=" + Encode(r.LastKey) + u"&context=" +
         Encode(r.Before);
}

SystemFacts ProjectInfo::CurrentSystemFacts() {
  SystemFacts facts;
  struct utsname name {};
  // If uname fails, the description and architecture stay empty and the rest is still filled in.
  if (uname(&name) == 0) {
    facts.OsDescription = U(fmt::format("{} {} {}", name.sysname, name.release, name.version));
    facts.Architecture = ArchitectureName(name.machine);
  }
  facts.RuntimeLabel = u"GCC libstdc++";
  facts.RuntimeVersion = U(fmt::format("{}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__));
  facts.Language = LanguageTag();
  return facts;
}

std::u16string ProjectInfo::Environment(const Settings& settings, std::u16string_view platform) {
  return Environment(settings, platform, CurrentSystemFacts());
}

// Takes the facts as an argument, so the same facts, settings and build give the same text on any
// machine.
std::u16string ProjectInfo::Environment(const Settings& settings, std::u16string_view platform,
                                        const SystemFacts& facts) {
  std::u16string out = u"Vastrel: " + CoreVersion() + u" (" + std::u16string(platform) + u"、プレビュー版)";
  out += u"\nOS: " + facts.OsDescription + u" (" + facts.Architecture + u")";
  out += u"\n" + facts.RuntimeLabel + u": " + facts.RuntimeVersion;
  out += u"\n自動判定の強さ: " + U(EnumName(settings.DetectionLevel));
  out += u"\n入力方式: " + U(EnumName(settings.InputStyle));
  out += u"\nライブ変換: " + std::u16string(settings.LiveConversion ? u"ON" : u"OFF");
  out += u"\n言語: " + facts.Language;
  return out;
}

}  // namespace vastrel
