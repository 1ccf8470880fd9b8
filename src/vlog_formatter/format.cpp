#include "vlog_formatter/format.hpp"

#include <optional>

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
        vlog_parser::LineIndex(tokens.text()).line_col(token.range.start + static_cast<std::uint32_t>(*quote));
    return vlog_parser::LexError{
        .message = "unterminated string literal", .line = at.line, .col = at.col, .token_start = token.range.start};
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

Formatted format_parsed(std::string_view text, std::optional<ParsedSource> parsed, const Config& config) {
  if (config.automatic) return TRY(closest_inner(*parsed, config)).text;
  std::string output = render(config, *parsed);
  if (output == text) return output;
  // The input's tree only tells a comment that would move where to stand instead, so it goes before the output is
  // lexed and is parsed again from the tokens should the comparison fail. Once the tokens compare, the input is no
  // longer needed either. Each gives its memory to the next step rather than back, in pages that are touched already:
  // the tree's largest block holds the output's tokens, and the input's tokens and the tree's other blocks the
  // output's tree. The output's tokens and tree refer to `output` itself, which stays as it is until they are gone.
  vlog_parser::TokenList input = std::move(parsed->tokens);
  base::Arena arena = std::move(parsed->file.arena);
  base::Room tree_room = arena.release_largest();
  parsed.reset();
  auto compared = verify_equivalence_in_place(input, output, std::move(tree_room));
  if (!compared) return base::fail(diverged_with_tree(input, output, std::move(compared).error()));
  vlog_parser::TokenList tokens = *std::move(compared);
  arena.adopt(input.tokens.release_room());
  input = {};
  TRY(verify_convergence(output,
                         render_without_tokens(config, TRY(parse_verified(std::move(tokens), std::move(arena))))));
  return output;
}

}  // namespace

std::string FormatError::to_string() const {
  return std::visit(base::Overloaded{[](const vlog_parser::Error& error) { return error.to_string(); },
                                     [](const auto& error) { return error.message; }},
                    cause);
}

Formatted format_text(std::string_view text, const Config& config) {
  return format_parsed(text, TRY(parse_once(text)), config);
}

Formatted format_text_in_place(const std::string& text, const Config& config) {
  return format_parsed(text, TRY(parse_lexed(vlog_parser::tokenize_in_place(text, {}))), config);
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
