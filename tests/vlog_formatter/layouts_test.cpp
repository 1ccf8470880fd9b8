// Each file in layouts/ and styles/ is an expected output. Its input is made from it by destroying its layout.
#include <algorithm>
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "tests/vlog_formatter/helpers.hpp"
#include "vlog_formatter/auto_style.hpp"
#include "vlog_parser/line_index.hpp"

namespace vlog_formatter {
namespace {

using vlog_parser::TextRange;
using vlog_parser::Token;
using vlog_parser::TokenKind;

std::string read(const std::string& path) { return base::os::read_text(path).value(); }

// A token or a comment.
struct Piece {
  TextRange range;
  bool is_symbol = false;
  bool minds_lines = false;  // where the lines around it end is part of its meaning
};

std::vector<Piece> pieces(std::string_view text) {
  std::vector<Piece> all;
  const vlog_parser::TokenList tokens = vlog_parser::tokenize(text).value();
  for (const Token& token : tokens) {
    for (const vlog_parser::Comment& comment : tokens.leading(token)) all.push_back({comment.range, false, true});
    all.push_back(
        {tokens.range_of(token), token.is(TokenKind::Symbol), token.is(TokenKind::Directive) || token.is_macro()});
    if (const vlog_parser::Comment* trailing = tokens.trailing(token)) all.push_back({trailing->range, false, true});
  }
  return all;
}

// Everything on as few lines as possible, with a space wherever one is harmless.
std::string scrambled(std::string_view text) {
  std::string result;
  Piece previous{.minds_lines = true};
  for (const Piece& piece : pieces(text)) {
    const std::string_view gap = TextRange{previous.range.end, piece.range.start}.slice(text);
    const auto line_feeds = std::ranges::count(gap, '\n');
    const bool minds_lines = previous.minds_lines || piece.minds_lines;
    // The parameters of a type are kept as they were written.
    const bool in_params = text.substr(0, piece.range.start).ends_with("#(") || piece.range.slice(text) == ")";
    if (line_feeds > 1) {
      result += "\n\n\n";
    } else if (line_feeds == 1 && minds_lines) {
      result += '\n';
    } else if (!gap.empty() || !(minds_lines || in_params || (previous.is_symbol && piece.is_symbol))) {
      result += ' ';
    }
    result += piece.range.slice(text);
    previous = piece;
  }
  return result;
}

class Layout : public testing::TestWithParam<std::string> {
 protected:
  const std::string expected_ = read("layouts/" + GetParam() + ".sv");
};

TEST_P(Layout, IsRestored) {
  const std::string input = scrambled(expected_);
  EXPECT_EQ(shown(format_text(input, {})), expected_);
  EXPECT_EQ(shown(format_text_in_place(input, {})), expected_);
  EXPECT_EQ(shown(format_text(with_crlf("\n" + scrambled(expected_)), {})), with_crlf(expected_));
}

TEST_P(Layout, IsVerifiedInEveryStyleAndAtEveryExtreme) {
  constexpr std::size_t Huge = SIZE_MAX;
  for (const Style& style : Presets) {
    for (const auto& [indent, line_length] : {std::pair<std::size_t, std::size_t>{0, 0}, {3, 40}, {8, Huge}}) {
      const Formatted result = format_text(expected_, {.style = style, .line_length = line_length, .indent = indent});
      EXPECT_TRUE(result) << style.name << " at " << line_length << ": " << shown(result);
    }
  }
}

// A refusal says where the comment would stay: `... before the item that holds it, at 3:5`. The text with the
// comment there instead, on a line of its own.
std::string as_advised(std::string_view text, std::string_view refusal) {
  const std::size_t at = refusal.rfind(" at ");
  const std::vector<std::string_view> place = base::split(refusal.substr(at + 4), ':');
  const auto number = [](std::string_view digits) {
    return static_cast<std::uint32_t>(std::stoul(std::string(digits)));
  };
  const std::uint32_t line = number(place.at(0));
  const std::uint32_t offset = vlog_parser::LineIndex(text).line_starts()[line - 1] + number(place.at(1)) - 1;
  const bool first_on_line = offset == 0 || text[offset - 1] == '\n';
  return std::string(text).insert(offset, first_on_line ? "// c\n" : "\n// c\n");
}

// Where the tree has no place for a comment, the file is refused and the comment named, with a place that would keep
// it. Those gaps are listed in slotless.txt by the tokens around them.
TEST_P(Layout, TakesACommentInEveryGap) {
  const std::string listed = read("slotless.txt");
  const std::vector<std::string_view> slotless = base::split(listed, '\n');
  const std::vector<Piece> all = pieces(expected_);
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::string place =
        std::string(all[i - 1].range.slice(expected_)) + " " + std::string(all[i].range.slice(expected_));
    for (const std::string_view comment : {" /* c */ ", " // c\n", "\n\n// c\n\n"}) {
      const Formatted result = format_text(std::string(expected_).insert(all[i].range.start, comment), {});
      if (result || std::holds_alternative<vlog_parser::Error>(result.error().cause)) continue;
      EXPECT_TRUE(std::ranges::count(slotless, place) > 0 && shown(result).contains("the comment at"))
          << "PLACE " << place << " WITH " << testing::PrintToString(comment) << ": " << shown(result);
      const std::string advised = as_advised(expected_, shown(result));
      EXPECT_TRUE(format_text(advised, {})) << "PLACE " << place << ": " << shown(result) << "\n" << advised;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Family, Layout,
                         testing::Values("assertions", "classes", "comments", "declarations", "expressions", "modules",
                                         "statements"),
                         [](const auto& info) { return info.param; });

TEST(Styles, EachPresetHasItsLayout) {
  const std::string input = scrambled(read("styles/tarvex.sv"));
  for (const Style& style : Presets) {
    EXPECT_EQ(shown(format_text(input, {.style = style, .line_length = style.line_length, .indent = style.indent})),
              read("styles/" + std::string(style.name) + ".sv"));
  }
}

TEST(Styles, AutoFindsThePresetOfAFileThatIsSlightlyOff) {
  for (const Style& style : Presets) {
    const std::string expected = read("styles/" + std::string(style.name) + ".sv");
    std::string input = expected;
    input.replace(input.find("q <= d"), 6, "q<=d");
    const auto result = format_auto(input, {.indent = style.indent, .automatic = true});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->style, style) << style.name;
    EXPECT_EQ(result->text, expected);
  }
}

TEST(Styles, ExplicitChoicesHoldOverTheAutomaticOne) {
  const Config config{.explicit_choices = {.else_keyword = Placement::OwnLine}, .automatic = true};
  EXPECT_THAT(shown(format_text(read("styles/google.sv"), config)),
              testing::AllOf(testing::HasSubstr("end\n    else begin"), testing::HasSubstr("\n      .clk(clk),")));
  EXPECT_EQ(resolve_concrete("module", config).config, concrete(config, Presets[0]));
}

}  // namespace
}  // namespace vlog_formatter
