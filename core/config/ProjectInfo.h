// ProjectInfo: what a problem report needs to know about the core: its version,
// where issues are reported, and a short description of the user's environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/config/Settings.h"

namespace vastrel {

// The facts of the machine that the environment text names.
struct SystemFacts {
  std::u16string OsDescription;  // name, release and version
  std::u16string Architecture;   // X64, Arm64, ...
  std::u16string RuntimeLabel;
  std::u16string RuntimeVersion;  // major.minor.build
  std::u16string Language;        // ja-JP; empty when none is set
};

// The values of a wrong-language report, in the order the address lists them.
struct MisdetectionReport {
  std::u16string Kind;
  std::u16string Typed;
  std::u16string Shown;
  std::u16string Corrected;
  std::u16string LastKey;
  std::u16string Before;
};

class ProjectInfo final {
 public:
  ProjectInfo() = delete;

  static std::u16string SourceUrl();
  static constexpr std::u16string_view ReportForm = u"";

  // The version recorded at build time, cut before any "+" build metadata; "?" without one.
  static std::u16string CoreVersion();
  static std::u16string CoreVersionFrom(std::optional<std::string_view> informationalVersion);
  // Two to four dot-separated non-negative integers, the first above 0.
  static bool IsPublicRelease(std::optional<std::u16string_view> version);

  static std::u16string ReportUrl(std::u16string_view os, std::u16string_view version, std::u16string_view environment);
  static std::u16string GitHubReportUrl(std::u16string_view templateName, std::u16string_view os,
                                        std::u16string_view version, std::u16string_view environment);
  static std::u16string MisdetectionReportUrl(const MisdetectionReport& report, std::u16string_view os,
                                              std::u16string_view version, std::u16string_view environment);

  static std::u16string Environment(const Settings& settings, std::u16string_view platform);
  static std::u16string Environment(const Settings& settings, std::u16string_view platform, const SystemFacts& facts);
  static SystemFacts CurrentSystemFacts();

  // Percent-encoding of a URI data string: everything but A-Z a-z 0-9 - . _ ~ as UTF-8 %XX.
  static std::u16string Encode(std::u16string_view text);
};

}  // namespace vastrel
