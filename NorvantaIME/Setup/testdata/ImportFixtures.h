// The exported dictionaries in testdata/import, read as the import readers receive them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace norvanta {

inline std::vector<uint8_t> importFixtureBytes(const std::string& name) {
  std::ifstream in(std::filesystem::path(NORVANTA_SOURCE_DIR) / "NorvantaIME/Setup/testdata/import" / name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace norvanta
