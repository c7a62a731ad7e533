#include "NorvantaIME/Runtime/SelfCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// Saves and log lines make their parent folders, so a writer still running when the signal
// came makes the folder again after every removal; the placeholder keeps it from doing so.
TEST(TemporaryDataDirectoryRemoval, AWriterThatMakesTheFolderAgainIsKeptOut) {
  const auto folder = FreshFolder("norvanta-removal-remade-");
  std::atomic<bool> started{false}, stop{false};
  std::thread writer([&] {
    while (!stop) {
      std::error_code ec;
      std::filesystem::create_directories(folder / "sub", ec);
      std::ofstream(folder / "sub" / "log") << "line\n";
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  EXPECT_TRUE(TemporaryDataDirectory::replaceByPlaceholder(folder.string()));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(std::filesystem::is_directory(folder)) << "the writer made the folder again";
  stop = true;
  writer.join();
  std::filesystem::remove_all(folder);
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
