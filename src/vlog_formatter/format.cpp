#include "vlog_formatter/format.hpp"

#include <optional>
#include <utility>

#include "base/overloaded.hpp"
#include "vlog_formatter/auto_style.hpp"
#include "vlog_formatter/format/fmt.hpp"
#include "vlog_parser/line_index.hpp"

namespace vlog_formatter {
namespace {

base::Result<ParsedSource, vlog_parser::Error> parse_tokens(vlog_parser::TokenList tokens, base::Arena arena = {}) {
  auto file = vlog_parser::parse(tokens, std::move(arena));
  if (!file) return base::fail(vlog_parser::Error{std::move(file).error()});
  std::vector<fence::Region> regions = fence::collect(tokens, *file);
  return ParsedSource{.tokens = std::move(tokens), .file = *std::move(file), .regions = std::move(regions)};
}

// The lexer ends a directive at its line and a macro use at its closing parenthesis. A string that either leaves open
// would, by another reading, take in the text after it, and laying that out anew could change the string. So such a
// text is refused as one that does not lex.
std::optional<vlog_parser::LexError> open_string(const vlog_parser::TokenList& tokens) {
  for (const vlog_parser::Token& token : tokens) {
    if (!token.is(vlog_parser::TokenKind::Directive) && !token.has_macro_args()) continue;
    const std::optional<std::size_t> quote = unclosed_quote(tokens.text(token));
    if (!quote) continue;
    const vlog_parser::LineCol at =
        vlog_parser::LineIndex(tokens.text()).line_col(token.start() + static_cast<std::uint32_t>(*quote));
    return vlog_parser::LexError{
        .message = "unterminated string literal", .line = at.line, .col = at.col, .token_start = token.start()};
  }
  return std::nullopt;
}

base::Result<ParsedSource, vlog_parser::Error> parse_lexed(
    base::Result<vlog_parser::TokenList, vlog_parser::LexError> tokens) {
  if (!tokens) return base::fail(vlog_parser::Error{std::move(tokens).error()});
  if (std::optional<vlog_parser::LexError> error = open_string(*tokens)) return base::fail(vlog_parser::Error{*error});
  return parse_tokens(*std::move(tokens));
}

// The tokens of an output that compared equal with its input.
base::Result<ParsedSource, VerificationError> parse_verified(vlog_parser::TokenList tokens, base::Arena arena = {}) {
  auto parsed = parse_tokens(std::move(tokens), std::move(arena));
  if (!parsed) return base::fail(VerificationError::unreadable_output(parsed.error()));
  return *std::move(parsed);
}

// A rendering needs only the tree and the regions, so the tokens can go before it starts.
std::string render_without_tokens(const Config& config, ParsedSource parsed) {
  parsed.tokens.tokens = {};
  return render(config, parsed);
}

// The failure that `verify_equivalence_items` gives with the input's tree, for input tokens that parsed before.
VerificationError diverged_with_tree(const vlog_parser::TokenList& input, std::string_view output,
                                     VerificationError error) {
  if (error.kind != VerificationError::Kind::Diverged) return error;
  const auto tree = vlog_parser::parse(input);
  if (!tree) return error;
  auto compared = verify_equivalence_items(input, output, &*tree);
  return compared ? error : std::move(compared).error();
}

// Lexing an input again costs less than holding its tokens through the rendering only where they take megabytes.
constexpr std::size_t LargeTokens = std::size_t{1} << 20;

// The text that is formatted. One that `stands` as it is through the call is lexed where it stands instead of copied;
// one that the call `owns` is let go as soon as nothing needs it.
struct Input {
  std::string_view text;
  const std::string* stands = nullptr;
  std::string* owned = nullptr;

  base::Result<vlog_parser::TokenList, vlog_parser::LexError> lex(base::Room room = {}) const {
    return stands ? vlog_parser::tokenize_in_place(*stands, std::move(room))
                  : vlog_parser::tokenize(text, std::move(room));
  }
};

base::Result<Reformatted, FormatError> format_parsed(const Input& input, std::optional<ParsedSource> parsed,
                                                     const Config& config) {
  if (config.automatic) {
    std::string output = TRY(closest_inner(*parsed, config)).text;
    const bool changed = output != input.text;
    return Reformatted{.text = std::move(output), .changed = changed};
  }
  // Each step holds only what it needs, and gives its memory to the next step rather than back where it can, in pages
  // that are touched already. The rendering needs the tree and the regions only: the tokens of a large input go
  // before it, and are lexed again for the comparison into the tree's largest block, which otherwise takes the
  // output's tokens. The tree only tells a comment that would move where to stand instead, so it goes before the
  // texts are compared, and is parsed again should the comparison fail. Once the tokens compare, the input is no
  // longer needed either: the room of its tokens takes the output's tree, and an input the call owns is let go. The
  // output's tokens and tree refer to `output` itself, which stays as it is until they are gone.
  const bool relex = parsed->tokens.tokens.size() * sizeof(vlog_parser::Token) >= LargeTokens;
  if (relex) parsed->tokens.tokens = {};
  std::string output = render(config, *parsed);
  if (output == input.text) return Reformatted{.text = std::move(output), .changed = false};
  vlog_parser::TokenList input_tokens = relex ? vlog_parser::TokenList{} : std::move(parsed->tokens);
  base::Arena arena = std::move(parsed->file.arena);
  base::Room tree_room = arena.release_largest();
  parsed.reset();
  // The input goes before the output, not beside it: lexing both at once would hold more than either lex does alone,
  // for little time saved.
  if (relex) {
    auto again = input.lex(std::exchange(tree_room, {}));
    base::ensure(again.has_value(), "a text that lexed once does not lex again");
    input_tokens = *std::move(again);
  }
  auto compared = verify_equivalence_lexed(input_tokens, vlog_parser::tokenize_in_place(output, std::move(tree_room)));
  if (!compared) return base::fail(diverged_with_tree(input_tokens, output, std::move(compared).error()));
  vlog_parser::TokenList tokens = *std::move(compared);
  arena.adopt(input_tokens.tokens.release_room());
  input_tokens = {};
  if (input.owned) std::string().swap(*input.owned);
  TRY(verify_convergence(output,
                         render_without_tokens(config, TRY(parse_verified(std::move(tokens), std::move(arena))))));
  return Reformatted{.text = std::move(output), .changed = true};
}

}  // namespace

std::string FormatError::to_string() const {
  return std::visit(base::Overloaded{[](const vlog_parser::Error& error) { return error.to_string(); },
                                     [](const auto& error) { return error.message; }},
                    cause);
}

Formatted format_text(std::string_view text, const Config& config) {
  return std::move(TRY(format_parsed({.text = text}, TRY(parse_once(text)), config)).text);
}

Formatted format_text_in_place(const std::string& text, const Config& config) {
  const Input input{.text = text, .stands = &text};
  return std::move(TRY(format_parsed(input, TRY(parse_lexed(input.lex())), config)).text);
}

base::Result<Reformatted, FormatError> format_text_taken(std::string text, const Config& config) {
  const Input input{.text = text, .stands = &text, .owned = &text};
  return format_parsed(input, TRY(parse_lexed(input.lex())), config);
}

base::Result<ParsedSource, vlog_parser::Error> parse_once(std::string_view text) {
  return parse_lexed(vlog_parser::tokenize(text));
}

std::string render(const Config& config, const ParsedSource& parsed) {
  return Fmt(config, parsed.text(), {.regions = parsed.regions}).render(parsed.file);
}

base::Result<ParsedSource, VerificationError> parse_output(const ParsedSource& input, std::string_view output) {
  return parse_verified(TRY(verify_equivalence_items(input.tokens, output, &input.file)));
}

Verified verify_rendered(const Config& config, const ParsedSource& parsed, std::string_view output) {
  return verify_convergence(output, render_without_tokens(config, TRY(parse_output(parsed, output))));
}

}  // namespace vlog_formatter
