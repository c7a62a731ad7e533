#include "NorvantaIME/Runtime/SelfCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace norvanta {
namespace {

std::filesystem::path FreshFolder(const char* leaf) {
  const auto folder = std::filesystem::temp_directory_path() / (std::string(leaf) + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "nested");
  std::ofstream(folder / "nested" / "file") << "x";
  return folder;
}

TEST(TemporaryDataDirectoryRemoval, AFolderBeingWrittenIntoIsGoneWhenTheRemovalReturns) {
  // A signal ends a self-check while its threads still save into the data folder: a file made
  // while the folder is being removed must not keep it. The writer stops once the folder is
  // gone (it never makes the folder again), so what is left after the removal is its fault.
  for (int round = 0; round < 5; ++round) {
    const auto folder = FreshFolder("norvanta-removal-");
    std::atomic<bool> started{false};
    std::thread writer([&] {
      for (int i = 0; i < 5000; ++i) {
        std::ofstream file(folder / ("f" + std::to_string(i)));
        started = true;
        if (!file) return;
      }
    });
    while (!started) std::this_thread::yield();
    TemporaryDataDirectory::removeWhileWritten(folder.string());
    writer.join();
    EXPECT_FALSE(std::filesystem::exists(folder)) << "round " << round;
    std::filesystem::remove_all(folder);
  }
}

TEST(TemporaryDataDirectoryRemoval, AMissingOrUnnamedFolderIsNothingToDo) {
  const auto folder = FreshFolder("norvanta-removal-missing-");
  std::filesystem::remove_all(folder);
  TemporaryDataDirectory::removeWhileWritten(folder.string());
  TemporaryDataDirectory::removeWhileWritten("");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace norvanta
