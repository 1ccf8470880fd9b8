#include "tarvex_server/protocol/option_value.hpp"

#include <gtest/gtest.h>

namespace tarvex_server::protocol {
namespace {

using vlog_linter::OptionValue;
using Texts = std::vector<std::string>;

TEST(OptionValue, TakesBooleansIntegersTextsAndListsOfTexts) {
  const std::pair<std::string_view, std::optional<OptionValue>> cases[] = {
      {"true", OptionValue(true)},
      {"-2", OptionValue(std::int64_t{-2})},
      {"9223372036854775807", OptionValue(std::int64_t{9223372036854775807})},
      {"9223372036854775808", std::nullopt},
      {"3.5", std::nullopt},
      {"80.0", std::nullopt},
      {R"("^u_")", OptionValue(std::string("^u_"))},
      {R"(["a","b"])", OptionValue(Texts{"a", "b"})},
      {"[]", OptionValue(Texts{})},
      {R"(["a",1])", std::nullopt},
      {"null", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(option_value(*json::parse(text)), expected) << text;
}

TEST(OptionValue, NamesTheRefusedValue) {
  EXPECT_EQ(
      refused_option_value("line-length", "length", *json::parse(R"(["a",1])")),
      R"(tarvex.lint.options.line-length.length: ["a",1] is not a boolean, number, string or list of strings; ignored)");
}

}  // namespace
}  // namespace tarvex_server::protocol
