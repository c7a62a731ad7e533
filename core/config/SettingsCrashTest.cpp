// The settings file survives a save or a migration interrupted at any system call.
#include <gtest/gtest.h>

#include "core/config/ConfigTestSupport.h"
#include "core/config/Settings.h"
#include "core/support/CrashTestSupport.h"

namespace vastrel {
namespace {

using testing::TempFolder;

// The file's bytes and what the core would start with, loaded from a copy so that the
// load (which may migrate and set aside) leaves the file under test alone.
std::string Seen(const std::filesystem::path& path) {
  TempFolder probe;
  const auto copy = probe / "config.json";
  const auto bytes = ReadFileBytes(path);
  if (!bytes) return "<missing>";
  vastrel::testing::WriteText(copy, *bytes);
  const std::string loaded = Settings::Load(copy).ToJson();
  std::error_code ec;
  const bool broken = std::filesystem::exists(WithSuffix(copy, ".broken"), ec);
  return *bytes + "\n" + loaded + (broken ? " (set aside)" : "");
}

void Clear(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
}

TEST(SettingsCrash, SaveIsOldOrNewAtEveryStep) {
  TempFolder dir;
  const auto path = dir / "config.json";
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "replacing a file" : "first save");
    Settings old;
    old.IdleFlushMs = 650;
    Settings next;
    next.IdleFlushMs = 900;
    next.MaxHoldMs = 3000;
    int steps = 0;
    const auto faults = vastrel::testing::RunCrashMatrix(
        {[&] {
           Clear(dir.path());
           if (existed) old.Save(path);
         },
         [&] { next.Save(path); }, [&] { return Seen(path); }},
        &steps);
    EXPECT_GE(steps, 5);
    for (const auto& f : faults) ADD_FAILURE() << f;
  }
}

TEST(SettingsCrash, MigrationRewriteIsOldOrNewAtEveryStep) {
  TempFolder dir;
  const auto path = dir / "config.json";
  const std::string version1 = "{ \"IdleFlushMs\": 400, \"MaxHoldMs\": 1200, \"Extra\": 1 }";
  const auto faults = vastrel::testing::RunCrashMatrix(
      {[&] {
         Clear(dir.path());
         vastrel::testing::WriteText(path, version1);
       },
       [&] { (void)Settings::Load(path); },
       [&] { return Seen(path); }});
  for (const auto& f : faults) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace vastrel
