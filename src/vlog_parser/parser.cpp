#include "vlog_parser/parser.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/core.h>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser {
namespace {

thread_local std::uint64_t parses_begun = 0;

ast::SourceFile empty_file(std::shared_ptr<const SourceText> source) {
  const TextRange whole{0, static_cast<std::uint32_t>(source->text.size())};
  return {.range = whole, .source = std::move(source)};
}

// The tree of a large text takes more than its tokens do, so a fresh arena gets room for all of it in one block at
// once: one mapping in large pages instead of one block for every 64 KiB, and a room that can hold the tokens of its
// formatted output later. A generated block's tree takes about 37 bytes for each token, a written design's 42 to 56;
// room that a smaller tree leaves untouched costs no memory.
ast::SourceFile file_for(const TokenList& tokens, base::Arena arena) {
  constexpr std::size_t LargeTokens = std::size_t{1} << 20;
  constexpr std::size_t TreeBytesPerToken = 48;
  ast::SourceFile file = empty_file(tokens.source);
  file.arena = std::move(arena);
  if (file.arena.bytes_reserved() == 0 && tokens.size() * sizeof(Token) >= LargeTokens) {
    file.arena.reserve(tokens.size() * TreeBytesPerToken);
  }
  return file;
}

ParseDiagnostic to_diagnostic(const LexError& error, std::string_view text) {
  std::size_t line_start = 0;
  for (std::uint32_t line = 1; line < error.line; ++line) line_start = text.find('\n', line_start) + 1;
  const auto offset = static_cast<std::uint32_t>(std::min(line_start + error.col - 1, text.size()));
  return {error.message, TextRange::empty_at(offset), error.line, error.col};
}

}  // namespace

std::string ParseError::to_string() const { return fmt::format("{}:{}: {}", line, col, message); }

const std::string& Error::message() const {
  return std::visit([](const auto& error) -> const std::string& { return error.message; }, cause);
}

std::uint32_t Error::line() const {
  return std::visit([](const auto& error) { return error.line; }, cause);
}

std::uint32_t Error::col() const {
  return std::visit([](const auto& error) { return error.col; }, cause);
}

std::string Error::to_string() const {
  const std::string located = std::visit([](const auto& error) { return error.to_string(); }, cause);
  return (is_lex() ? "lex error: " : "parse error: ") + located;
}

base::Result<ast::SourceFile, ParseError> parse(const TokenList& tokens) { return parse(tokens, base::Arena()); }

base::Result<ast::SourceFile, ParseError> parse(const TokenList& tokens, base::Arena arena) {
  ++parses_begun;
  ast::SourceFile file = file_for(tokens, std::move(arena));
  parser::Parser parser(tokens, file.arena, parser::Mode::Strict);
  if (const auto parsed = parser.parse_source_file(file); !parsed) return base::fail(parsed.error()->to_error(tokens));
  return file;
}

TolerantParse parse_tolerant(const TokenList& tokens) {
  ++parses_begun;
  ast::SourceFile file = file_for(tokens, base::Arena());
  parser::Parser parser(tokens, file.arena, parser::Mode::Tolerant);
  const auto parsed = parser.parse_source_file(file);
  std::vector<ParseDiagnostic> diagnostics = parser.take_diagnostics();
  if (parsed) return {std::move(file), std::move(diagnostics)};
  ParseError error = parsed.error()->to_error(tokens);
  diagnostics.push_back({std::move(error.message), file.range, error.line, error.col});
  return {error_file(tokens.text()), std::move(diagnostics)};
}

base::Result<ast::SourceFile, Error> parse_source(std::string_view text) {
  const auto tokens = tokenize(text);
  if (!tokens) return base::fail(Error{tokens.error()});
  auto file = parse(*tokens);
  if (!file) return base::fail(Error{std::move(file).error()});
  return std::move(*file);
}

TolerantParse parse_source_tolerant(std::string_view text) {
  const auto tokens = tokenize(text);
  if (!tokens) return {error_file(text), {to_diagnostic(tokens.error(), text)}};
  return parse_tolerant(*tokens);
}

ast::SourceFile error_file(std::string_view text) {
  ast::SourceFile file = empty_file(std::make_shared<const SourceText>(std::string(text)));
  const ast::ErrorText* everything = file.arena.make(ast::ErrorText{{file.text(), file.range, 1}});
  file.items = {file.arena.make(ast::Item{everything, file.range}), 1};
  return file;
}

std::uint64_t stats::parses() { return parses_begun; }

}  // namespace vlog_parser
