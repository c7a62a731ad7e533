/*
 * Pins the exact text the JSON writer produces, and checks that the lenient reader takes its
 * extensions yet still fails with a message on truncated input.
 */
#include <gtest/gtest.h>

#include "core/support/JsonWriter.h"
#include "core/support/LenientJson.h"

namespace vastrel {
namespace {

TEST(JsonWriter, EscapesToPureAscii) {
  std::string out;
  // The last four raw bytes are U+1F600, which must come out as two escapes; the slash stays bare.
  AppendJsonString(out, "a\"'&+<>`\\\n\r\t\b\f\x01\x7F日\xF0\x9F\x98\x80/");
  EXPECT_EQ(out,
            "\"a\\u0022\\u0027\\u0026\\u002B\\u003C\\u003E\\u0060\\\\\\n\\r\\t\\b\\f\\u0001\\u007F\\u65E5"
            "\\uD83D\\uDE00/\"");
}

TEST(JsonWriter, IndentsByTwoSpaces) {
  nlohmann::ordered_json value = {{"b", 1}, {"a", {true, nullptr}}, {"e", nlohmann::json::array()}, {"f", 1.5}};
  EXPECT_EQ(WriteJson(value), "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ],\n  \"e\": [],\n  \"f\": 1.5\n}");
  EXPECT_EQ(WriteJson(value, false), "{\"b\":1,\"a\":[true,null],\"e\":[],\"f\":1.5}");
}

TEST(LenientJson, AcceptsCommentsTrailingCommasAndBom) {
  // The string value looks like a comment and a trailing comma, so stripping inside quotes would
  // change it.
  auto value = ParseJsonLenient("\xEF\xBB\xBF{ // note\n \"a\": [1, 2,], /* x */ \"b\": \"//,]\", }");
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["a"].size(), 2u);
  EXPECT_EQ((*value)["b"], "//,]");
}

TEST(LenientJson, RejectsBrokenText) {
  std::string error;
  EXPECT_FALSE(ParseJsonLenient("{\"a\": ", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vastrel
