#include "vlog_parser/lexer.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/text.hpp"

namespace vlog_parser {
namespace {

using namespace std::string_view_literals;

struct LexCase {
  std::string_view text;
  std::string_view lexed;
};

// "I:a S:+ N:1 trailing:// c", by the first letter of each kind; `$` for a system name and `"` for a string.
std::string lex(std::string_view text) {
  const auto tokens = tokenize(text);
  if (!tokens) return tokens.error().to_string();
  std::vector<std::string> words;
  for (const Token& token : *tokens) {
    for (const Comment& comment : tokens->leading(token)) words.push_back(fmt::format("leading:{}", comment.text));
    if (token.is(TokenKind::Eof)) break;
    words.push_back(fmt::format("{}:{}", "I$KN\"DAS"[static_cast<int>(token.kind())], tokens -> text(token)));
    if (const Comment* trailing = tokens->trailing(token)) words.push_back(fmt::format("trailing:{}", trailing->text));
  }
  return base::join(words, " ");
}

void check(std::initializer_list<LexCase> cases) {
  for (const LexCase& each : cases) EXPECT_EQ(lex(each.text), each.lexed) << each.text;
}

TEST(Lexer, KnowsEveryReservedWordAndSymbol) {
  EXPECT_EQ(reserved_words().size(), 187);
  for (const std::string_view word : reserved_words()) {
    EXPECT_EQ(spelling((*tokenize(word))[0].kw()), word);
    EXPECT_FALSE(is_keyword(std::string(word) + "_"));
  }
  for (const std::string_view word : {"", "s", "Module", "dist", "end "}) EXPECT_FALSE(is_keyword(word)) << word;
  // Spelt like `module` and `always_ff` at both ends, so they meet them in the table.
  for (const std::string_view word : {"modxle", "alwaxs_ff"}) {
    EXPECT_FALSE(is_keyword(word)) << word;
    EXPECT_TRUE((*tokenize(word))[0].is(TokenKind::Ident)) << word;
  }
  for (const std::string_view symbol : std::span(SymbolSpellings).subspan(1)) {
    EXPECT_EQ(spelling((*tokenize(symbol))[0].sym()), symbol);
  }
}

TEST(Lexer, WordsSymbolsAndStrings) {
  check({
      {"wire a$1 $display $ \\a+b) ;", "K:wire I:a$1 $:$display S:$ I:\\a+b) S:;"},
      {"|=> |-> **= &&& <-1 <->> .*", "S:|= S:> S:| S:-> S:** S:= S:&& S:& S:< S:- N:1 S:<-> S:> S:. S:*"},
      {"int'(x) '{", "K:int S:' S:( I:x S:) S:'{"},
      {"@(*) @( * ) @(*\n)", "S:@ S:( S:* S:) S:@ S:( S:* S:) S:@ S:( S:* S:)"},
      {"(* a = 1,\n b *) x", "A:(* a = 1,\n b *) I:x"},
      {R"("a\"// b" "\\")", R"(":"a\"// b" ":"\\")"},
  });
}

TEST(Lexer, Numbers) {
  check({
      {"1_000 1.5ns 1e-3 3.0E2 1e 1step 1.e5", "N:1_000 N:1.5ns N:1e-3 N:3.0E2 N:1e N:1step N:1 S:. I:e5"},
      {"8 'h FF 4'sb1?_z 'd7 'Z 8'h`M", "N:8'hFF N:4'sb1?_z N:'d7 N:'Z N:8'h I:`M"},
      {"#1 '0 8'(x)", "S:# N:1 N:'0 N:8 S:' S:( I:x S:)"},
      {"8\n'hF", "N:8 N:'hF"},
      // Each number that lost its blanks finds its own text.
      {"4 'b 1 x 16 'h F_F y 2 'd 3", "N:4'b1 I:x N:16'hF_F I:y N:2'd3"},
  });
}

// What the lexer reads off a token once, so that no reader asks its text: a macro use, whether it has arguments,
// and what a directive does to a conditional region.
TEST(Lexer, MarksMacroUsesAndConditionals) {
  const struct {
    std::string_view text;
    bool macro;
    bool macro_args;
    RegionStep region;
  } cases[] = {
      {"`M", true, false, RegionStep::None},
      {"`M(a, b)", true, true, RegionStep::None},
      {"`M (a)", true, false, RegionStep::None},
      {"x", false, false, RegionStep::None},
      {"$display", false, false, RegionStep::None},
      {"`ifdef A", false, false, RegionStep::Opens},
      {"`ifndef A", false, false, RegionStep::Opens},
      {"`elsif B", false, false, RegionStep::Continues},
      {"`else", false, false, RegionStep::Continues},
      {"`endif // A", false, false, RegionStep::Closes},
      {"`define ifdef_like 1", false, false, RegionStep::None},
      {"`include \"a.svh\"", false, false, RegionStep::None},
  };
  for (const auto& c : cases) {
    const TokenList tokens = *tokenize(c.text);
    const Token& token = tokens[0];
    EXPECT_EQ(token.is_macro(), c.macro) << c.text;
    EXPECT_EQ(token.has_macro_args(), c.macro_args) << c.text;
    EXPECT_EQ(token.region_step(), c.region) << c.text;
  }
}

TEST(Lexer, AttachesComments) {
  check({
      {"/* a */ x // b \r\n// c\ny", "leading:/* a */ I:x trailing:// b leading:// c I:y"},
      {"x /* a */\t/* b\n*/ // c\ny", "I:x trailing:/* a */ /* b\n*/ // c I:y"},
      {"x\n/* a */ /* b */ y /**/\n/*/*/", "I:x leading:/* a */ leading:/* b */ I:y trailing:/**/ leading:/*/*/"},
  });
}

TEST(Lexer, MacroUses) {
  check({
      {"`M (a) `N(a]", "I:`M S:( I:a S:) I:`N(a]"},
      {"`M(\")\", {f(x)}, // )\n /* ) */) y", "I:`M(\")\", {f(x)}, // )\n /* ) */) I:y"},
      {"a``b `defined", "I:a I:` I:`b I:`defined"},
  });
}

TEST(Lexer, Directives) {
  check({
      {"`ifdef A /* c */ x \r\ny", "D:`ifdef A trailing:/* c */ I:x I:y"},
      {"`define N 1 /* a */ // b\ny", "D:`define N 1 trailing:/* a */ // b I:y"},
      {"`define M(a, // first )\n b = \")\") a // c", "D:`define M(a, // first )\n b = \")\") a trailing:// c"},
      {"`define M a \\ \r\n b // c \\\n d\ny", "D:`define M a \\ \r\n b // c \\\n d I:y"},
      {"`define M a \\\n \t\ny", "D:`define M a \\ I:y"},
      // Whatever left the directive here would be laid out as code, and the macro would change.
      {R"(`define U "http://x\"/*" // c)", R"(D:`define U "http://x\"/*" trailing:// c)"},
      {"`include \"d/*.svh\"\ny", "D:`include \"d/*.svh\" I:y"},
      {"`define D /* a */ /* b */ wire x; /* c */\ny", "D:`define D /* a */ /* b */ wire x; trailing:/* c */ I:y"},
      {"`define D /* a */ \\\n x\ny", "D:`define D /* a */ \\\n x I:y"},
      {"`define D a; // b \\\n x\ny", "D:`define D a; // b \\\n x I:y"},
      {"`error don\"t // c", "D:`error don\"t trailing:// c"},
  });
}

TEST(Lexer, Errors) {
  check({
      {"a \"b\nc\\", "2:3: unterminated string literal"},
      {"`M(\"", "1:5: unterminated string literal"},
      {"/*/", "1:4: unterminated block comment"},
      {"(* a\n", "2:1: unterminated attribute (* ... *)"},
      {"`M(a // )", "1:10: unterminated macro call"},
      {"'0a", "1:2: expected number base after '"},
      {"8 'sq", "1:5: expected number base after '"},
      {"8'h ;", "1:5: expected digits after number base"},
      {"a\f", R"(1:2: unexpected character '\u{c}')"},
      {"a\x7f", R"(1:2: unexpected character '\u{7f}')"},
      {"a\0b"sv, R"(1:2: unexpected character '\0')"},
      {"\n\xC2\xA0", "2:1: character '\xC2\xA0' (U+00A0) is not valid in Verilog source"},
      {"a \xEF\xBB\xBF", "1:3: byte order mark (U+FEFF) is only allowed at the start of the file"},
  });
  EXPECT_TRUE(tokenize("`M" + std::string(256, '(') + std::string(256, ')')));
  EXPECT_EQ(lex("`M" + std::string(257, '(')), "1:260: macro argument nesting too deep (limit 256)");
  EXPECT_EQ(tokenize("a\n \"b\nc").error().token_start, 3);
}

TEST(Lexer, Positions) {
  const TokenList tokens = *tokenize(
      "\xEF\xBB\xBF"
      "8 'h F /*a*/ /*b*/\n\n\t\"x\ny\" `M(\n)\n\n// c \nz\n");
  std::string positions;
  const auto note = [&](TextRange range, bool blank_before, LineCol at) {
    positions += fmt::format("{}{}:{}={}..{} ", blank_before ? "blank " : "", at.line, at.col, range.start, range.end);
  };
  const auto note_comment = [&](const Comment& comment) {
    note(comment.range, comment.blank_before, {comment.line, comment.col});
  };
  for (const Token& token : tokens) {
    for (const Comment& comment : tokens.leading(token)) note_comment(comment);
    note(tokens.range_of(token), token.blank_before(), tokens.line_col(token));
    if (const Comment* trailing = tokens.trailing(token)) note_comment(*trailing);
  }
  EXPECT_EQ(positions, "1:4=3..9 1:11=10..21 blank 3:2=24..29 4:4=30..35 blank 7:1=37..41 8:1=43..44 9:1=45..45 ");
}

// Generated code has a token in every two or three bytes, so its list outgrows the room first set aside, once in a
// small block and several times in blocks the allocator maps by themselves.
// A token of `Token::LongSize` bytes or more keeps its size in its list. Every kind that grows so long, at the sizes
// around that bound and far beyond it, gives back its whole text and range, and the token after it its own.
TEST(Lexer, GivesATokenOfAnyLengthItsWholeRange) {
  const auto xs = [](std::size_t count) { return std::string(count, 'x'); };
  const struct {
    std::string_view kind;
    std::string (*spelt)(std::size_t size);
  } shapes[] = {
      {"identifier", [](std::size_t size) { return std::string(size, 'x'); }},
      {"escaped identifier", [](std::size_t size) { return "\\" + std::string(size - 1, 'x'); }},
      {"string", [](std::size_t size) { return '"' + std::string(size - 2, 'x') + '"'; }},
      {"attribute", [](std::size_t size) { return "(* " + std::string(size - 6, 'x') + " *)"; }},
      {"directive", [](std::size_t size) { return "`define M a\\\n" + std::string(size - 13, 'x'); }},
      {"macro use", [](std::size_t size) { return "`M(" + std::string(size - 4, 'x') + ")"; }},
      {"number", [](std::size_t size) { return "8'h" + std::string(size - 3, 'f'); }},
  };
  for (const auto& shape : shapes) {
    for (const std::uint32_t size : {Token::LongSize - 1, Token::LongSize, Token::LongSize + 1, 100'000U, 3'000'000U}) {
      const std::string spelt = shape.spelt(size);
      ASSERT_EQ(spelt.size(), size);
      const TokenList tokens = *tokenize(xs(3) + ' ' + spelt + "\n;\n" + spelt + "\n;");
      ASSERT_EQ(tokens.size(), 6) << shape.kind << ' ' << size;
      for (const std::size_t at : {1, 3}) {
        const Token& token = tokens[at];
        EXPECT_EQ(token.is_long(), size >= Token::LongSize) << shape.kind << ' ' << size;
        EXPECT_EQ(tokens.size_of(token), size) << shape.kind << ' ' << size;
        EXPECT_EQ(tokens.text(token), spelt) << shape.kind << ' ' << size;
        EXPECT_EQ(tokens[at + 1].start(), tokens.end_of(token) + 1) << shape.kind << ' ' << size;
        EXPECT_EQ(tokens.size_of(tokens[at + 1]), 1) << shape.kind << ' ' << size;
      }
      EXPECT_EQ(tokens.range_of(tokens[1]), (TextRange{4, 4 + size})) << shape.kind << ' ' << size;
    }
  }
}

// The kind and the flags share the token's second word with its size; none disturbs another, at any offset of a text
// below 4 GiB, and the code byte is a keyword's only for a keyword and a symbol's only for a symbol.
TEST(Token, KeepsItsStartSizeKindAndFlagsApart) {
  constexpr std::uint32_t Far = 0xFFFE'0000;  // near the end of the largest text
  const auto module_code = std::to_underlying(Kw::Module);
  const struct {
    TokenKind kind;
    std::uint8_t code;
    std::uint32_t start;
    std::uint32_t size;
    bool blank_before;
    bool commented;
  } cases[] = {
      {TokenKind::Keyword, module_code, Far, 6, true, false},
      {TokenKind::Symbol, module_code, Far + 7, 1, false, true},
      {TokenKind::Ident, 0, 0, Token::LongSize - 1, true, true},
      {TokenKind::String, 0, Far, Token::LongSize, false, true},
      {TokenKind::Directive, 0, Far, 0x1'0000, true, false},
      {TokenKind::Attribute, 0, Far, 0x1'FFFE, true, true},  // to the last byte
      {TokenKind::Eof, 0, 0xFFFF'FFFE, 0, true, false},
  };
  for (const auto& c : cases) {
    const Token token(c.kind, c.start, c.size, c.code, c.blank_before, c.commented);
    TokenList list;
    if (token.is_long()) list.long_tokens.push_back({.start = c.start, .size = c.size});
    EXPECT_EQ(token.start(), c.start);
    EXPECT_EQ(token.is_long(), c.size >= Token::LongSize) << c.size;
    EXPECT_EQ(list.range_of(token), (TextRange{c.start, c.start + c.size})) << c.size;
    EXPECT_EQ(token.kind(), c.kind) << c.size;
    EXPECT_EQ(token.blank_before(), c.blank_before) << c.size;
    EXPECT_EQ(token.has_comments(), c.commented) << c.size;
    EXPECT_FALSE(token.side_text());
    EXPECT_EQ(token.kw(), c.kind == TokenKind::Keyword ? Kw::Module : Kw::None) << c.size;
    EXPECT_EQ(token.is(Kw::Module), c.kind == TokenKind::Keyword) << c.size;
    EXPECT_EQ(token.is(Kw::None), c.kind != TokenKind::Keyword) << c.size;
    EXPECT_EQ(token.sym(), c.kind == TokenKind::Symbol ? static_cast<Sym>(module_code) : Sym::None) << c.size;
    EXPECT_EQ(token.is(Sym::None), c.kind != TokenKind::Symbol) << c.size;
    EXPECT_FALSE(token.is_macro());
    EXPECT_EQ(token.region_step(), RegionStep::None);
  }
}

TEST(Lexer, KeepsEveryTokenOfADenseText) {
  for (const int count : {300, 3000, 300'000}) {
    std::string text;
    for (int at = 0; at < count; ++at) text += at % 1000 == 999 ? fmt::format("w{} // {}\n", at, at) : "b,";
    const TokenList tokens = *tokenize(text);
    const TokenList copy = tokens;
    ASSERT_EQ(tokens.size(), copy.size());
    ASSERT_EQ(tokens.size(), count / 1000 + 2 * (count - count / 1000) + 1) << count;
    std::size_t at = 0;
    for (int word = 0; word < count; ++word) {
      const Token& token = tokens[at++];
      EXPECT_EQ(copy[at - 1].start(), token.start());
      if (word % 1000 != 999) {
        EXPECT_EQ(tokens.text(token), "b");
        EXPECT_EQ(tokens.text(tokens[at++]), ",");
        continue;
      }
      EXPECT_EQ(tokens.text(token), fmt::format("w{}", word));
      ASSERT_NE(tokens.trailing(token), nullptr);
      EXPECT_EQ(tokens.trailing(token)->text, fmt::format("// {}", word));
    }
    EXPECT_TRUE(tokens[at].is(TokenKind::Eof));
  }
}

// A token's comments are sought among those near it, so they are asked here of texts where comments come densely,
// now and then and rarely, across many stretches of the text, and of the end of the file.
TEST(Lexer, GivesEachTokenItsOwnCommentsInALongText) {
  for (const int every : {1, 3, 40, 700}) {
    std::string text;
    for (int word = 0; word < 3000; ++word) {
      text += word % every == 0 ? fmt::format("/* {0} */ w{0} // {0}\n", word) : fmt::format("w{}\n", word);
    }
    text += "/* end */";
    const TokenList tokens = *tokenize(text);
    ASSERT_EQ(tokens.size(), 3001) << every;
    for (int word = 0; word < 3000; ++word) {
      const Token& token = tokens[word];
      const Comments leading = tokens.leading(token);
      const Comment* trailing = tokens.trailing(token);
      if (word % every != 0) {
        EXPECT_TRUE(leading.empty() && !trailing) << every << " " << word;
        continue;
      }
      ASSERT_EQ(leading.size(), 1) << every << " " << word;
      EXPECT_EQ(leading.front().text, fmt::format("/* {} */", word));
      ASSERT_NE(trailing, nullptr) << every << " " << word;
      EXPECT_EQ(trailing->text, fmt::format("// {}", word));
    }
    ASSERT_EQ(tokens.leading(tokens[3000]).size(), 1);
    EXPECT_EQ(tokens.leading(tokens[3000]).front().text, "/* end */");
  }
}

// The tokens of a formatted text are lexed into memory that the tree of its input held: a room too small is given
// back, one large enough is used as it is, and either way the list is the one a fresh lexing gives.
TEST(Lexer, LexesIntoAGivenRoom) {
  std::string text;
  for (int at = 0; at < 20'000; ++at) text += fmt::format("assign w{0} = a[{0}] ^ b; // {0}\n", at);
  const TokenList fresh = *tokenize(text);
  for (const std::size_t tokens : {std::size_t{16}, fresh.size() + 100}) {
    base::Room room(std::malloc(tokens * sizeof(Token)), tokens * sizeof(Token));
    const void* const data = room.data();
    const TokenList lexed = *tokenize(text, std::move(room));
    ASSERT_EQ(lexed.size(), fresh.size()) << tokens;
    // The list is trimmed to its tokens at the end; the system's allocator trims a block in place, while
    // AddressSanitizer's moves every block it reallocates.
#ifndef __SANITIZE_ADDRESS__
    if (tokens > fresh.size()) {
      EXPECT_EQ(static_cast<const void*>(lexed.tokens.data()), data);
    }
#else
    (void)data;
#endif
    for (std::size_t at = 0; at < fresh.size(); ++at) {
      ASSERT_EQ(lexed[at].start(), fresh[at].start()) << at;
      ASSERT_EQ(lexed.text(lexed[at]), fresh.text(fresh[at])) << at;
      ASSERT_EQ(lexed.trailing(lexed[at]) != nullptr, fresh.trailing(fresh[at]) != nullptr) << at;
    }
  }
}

// The verification of a formatted text lexes it where it stands instead of copying it: the list reads the caller's
// bytes, and gives every token, side text and comment that a copy gives.
TEST(Lexer, LexesATextInPlace) {
  const std::string text =
      "module m; // top\n  localparam P = 8 'h FF; /* a */ `M(x)\n  `ifdef A wire w; `endif\nendmodule\n";
  const TokenList copied = *tokenize(text);
  const TokenList kept = *tokenize_in_place(text, {});
  EXPECT_EQ(kept.text().data(), text.data());
  EXPECT_NE(copied.text().data(), text.data());
  ASSERT_EQ(kept.size(), copied.size());
  for (std::size_t at = 0; at < kept.size(); ++at) {
    EXPECT_EQ(kept.range_of(kept[at]), copied.range_of(copied[at])) << at;
    EXPECT_EQ(kept.text(kept[at]), copied.text(copied[at])) << at;
    EXPECT_EQ(kept.leading(kept[at]).size(), copied.leading(copied[at]).size()) << at;
    const Comment* trailing = kept.trailing(kept[at]);
    ASSERT_EQ(trailing != nullptr, copied.trailing(copied[at]) != nullptr) << at;
    if (trailing) {
      EXPECT_EQ(trailing->text, copied.trailing(copied[at])->text) << at;
    }
  }
  const Token* number = std::ranges::find(kept, TokenKind::Number, &Token::kind);
  EXPECT_EQ(kept.text(*number), "8'hFF");
}

}  // namespace
}  // namespace vlog_parser
