#include "vlog_refactor/drive/mentions.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::drive::mentions {
namespace {

using vlog_parser::Token;
using vlog_parser::TokenKind;

constexpr std::size_t MaxListed = 50;

// Every whole-word occurrence in `piece`, which starts at `base` of the text.
void occurrences(std::string_view piece, std::uint32_t base, std::string_view name, std::string_view kind,
                 std::vector<Spelling>& out) {
  for (std::size_t from = 0; from < piece.size();) {
    const std::optional<std::size_t> at = word_in(piece.substr(from), name);
    if (!at) return;
    out.push_back({static_cast<std::uint32_t>(base + from + *at), kind});
    from += *at + name.size();
  }
}

std::size_t skip_name(std::string_view text, std::size_t at) {
  while (at < text.size() && base::is_word_char(text[at])) ++at;
  return at;
}

void define_spellings(const vlog_parser::TokenList& tokens, const Token& token, std::string_view name,
                      std::vector<Spelling>& out) {
  const std::string_view text = tokens.text(token);
  std::size_t at = skip_name(text, 1);  // the directive word
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  at = skip_name(text, at);  // the macro's own name never counts
  if (at < text.size() && text[at] == '(') {
    const std::size_t open = at;
    int depth = 0;
    for (; at < text.size(); ++at) {
      if (text[at] == '(') ++depth;
      if (text[at] == ')' && --depth == 0) {
        ++at;
        break;
      }
    }
    // Inside its body the name means the parameter.
    if (word_in(text.substr(open, at - open), name)) return;
  }
  occurrences(text.substr(at), token.start() + at, name, "define", out);
}

// Whether the identifier at `index` ends a dotted path whose head is a macro use.
bool ends_macro_path(std::span<const Token> tokens, std::size_t index) {
  while (index >= 2 && tokens[index - 1].is(vlog_parser::Sym::Dot)) {
    std::size_t before = index - 2;
    if (tokens[before].is(vlog_parser::Sym::RBracket)) {
      int depth = 0;
      for (;; --before) {
        if (tokens[before].is(vlog_parser::Sym::RBracket)) ++depth;
        if (tokens[before].is(vlog_parser::Sym::LBracket) && --depth == 0) break;
        if (before == 0) return false;
      }
      if (before == 0) return false;
      --before;
    }
    if (tokens[before].is_macro()) return true;
    if (!tokens[before].is(TokenKind::Ident)) return false;
    index = before;
  }
  return false;
}

}  // namespace

std::optional<std::size_t> word_in(std::string_view text, std::string_view word) {
  if (word.empty()) return std::nullopt;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) {
    const std::size_t after = at + word.size();
    const bool bounded_before = at == 0 || !base::is_word_char(text[at - 1]);
    const bool bounded_after = word.front() == '\\' || after == text.size() || !base::is_word_char(text[after]);
    if (bounded_before && bounded_after) return at;
  }
  return std::nullopt;
}

std::vector<Spelling> spellings(std::string_view text, std::string_view name) {
  std::vector<Spelling> found;
  const base::Result<vlog_parser::TokenList, vlog_parser::LexError> lexed = vlog_parser::tokenize(text);
  if (!lexed) {
    occurrences(text, 0, name, "text", found);
    return found;
  }
  const std::span<const Token> tokens = lexed->tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    // A merged comment's text is not its source, so the source range is what is searched.
    const auto comment = [&](const vlog_parser::Comment& comment) {
      if (comment.range.end <= text.size() && comment.range.start <= comment.range.end) {
        occurrences(text.substr(comment.range.start, comment.range.end - comment.range.start), comment.range.start,
                    name, "comment", found);
      }
    };
    for (const vlog_parser::Comment& leading : lexed->leading(token)) comment(leading);
    if (const vlog_parser::Comment* trailing = lexed->trailing(token)) comment(*trailing);
    if (token.is(TokenKind::String)) {
      occurrences(lexed->text(token), token.start(), name, "string", found);
    } else if (token.is(TokenKind::Directive) && lexed->text(token).starts_with("`define")) {
      define_spellings(*lexed, token, name, found);
    } else if (token.is_macro()) {
      const std::size_t after = skip_name(lexed->text(token), 1);
      occurrences(lexed->text(token).substr(after), token.start() + after, name, "macro", found);
    } else if (token.is(TokenKind::Ident) && lexed->text(token) == name && ends_macro_path(tokens, i)) {
      found.push_back({token.start(), "path"});
    }
  }
  std::ranges::stable_sort(found, {}, &Spelling::offset);
  return found;
}

std::size_t shared_components(const base::Path& a, const base::Path& b) {
  const std::vector<base::PathComponent> left = a.components();
  const std::vector<base::PathComponent> right = b.components();
  std::size_t shared = 0;
  while (shared < left.size() && shared < right.size() && left[shared].kind == right[shared].kind &&
         left[shared].text == right[shared].text) {
    ++shared;
  }
  return shared;
}

Mentions find(const Search& search, Naming shown_name) {
  struct Record {
    int rank;
    std::size_t nearness;
    Mention mention;
  };
  std::set<std::pair<std::string, std::uint32_t>> reported;
  for (const Warning& warning : search.told) {
    if (warning.kind != Warning::Kind::UnresolvedPath) continue;
    const std::string shown = shown_name(warning.file);
    for (const std::uint32_t line : warning.lines) reported.emplace(shown, line);
  }
  // Both lists grow with the project: each is looked into once a file.
  std::unordered_map<std::string_view, const Uses*> uses_of;
  for (const Uses& uses : search.uses) uses_of.try_emplace(uses.path.bytes(), &uses);
  std::unordered_set<std::string_view> homes;
  if (search.homes) {
    for (const base::Path& home : *search.homes) homes.insert(home.bytes());
  }
  std::vector<Record> records;
  for (const scope::Source& file : search.texts) {
    const std::string_view text = file.text;
    if (search.name.empty() || text.find(search.name) == std::string_view::npos) continue;
    const auto found_uses = uses_of.find(file.path.bytes());
    const Uses* uses = found_uses != uses_of.end() ? found_uses->second : nullptr;
    const bool has_uses = uses != nullptr;
    const bool dots_only = search.homes && !homes.contains(file.path.bytes());
    const vlog_parser::LineIndex* counted = search.known_lines ? (*search.known_lines)(file.path, text) : nullptr;
    std::optional<vlog_parser::LineIndex> own_lines;
    const vlog_parser::LineIndex& lines = counted != nullptr ? *counted : own_lines.emplace(text);
    const std::string shown = shown_name(file.path);
    const std::size_t nearness = shared_components(file.path, search.declaring);
    std::optional<std::uint32_t> last_line;
    for (const Spelling& spelling : spellings(text, search.name)) {
      if (dots_only && (!base::is_char_boundary(text, spelling.offset) ||
                        !vlog_refactor::rename::after_dot(text.substr(0, spelling.offset)))) {
        continue;
      }
      const std::uint32_t end = spelling.offset + search.name.size();
      if (has_uses && std::ranges::any_of(uses->ranges, [&](const vlog_parser::TextRange range) {
            return range.start <= spelling.offset && end <= range.end;
          })) {
        continue;
      }
      const std::uint32_t line = lines.line_col(spelling.offset).line;
      if (last_line == line) continue;
      last_line = line;
      if (reported.contains({shown, line})) continue;
      int rank = 0;
      if (has_uses) {
        rank = 2;
      } else if (search.qualifier && !search.qualifier->empty()) {
        const std::size_t begin = lines.line_starts()[line - 1];
        const std::size_t stop = std::min(text.find('\n', begin), text.size());
        if (text.substr(begin, stop - begin).find(*search.qualifier) != std::string_view::npos) rank = 1;
      }
      records.push_back({rank, nearness, {shown, line}});
    }
  }
  std::ranges::stable_sort(records, [](const Record& a, const Record& b) {
    return std::tie(b.rank, b.nearness, a.mention.file, a.mention.line) <
           std::tie(a.rank, a.nearness, b.mention.file, b.mention.line);
  });
  Mentions mentions{.total = records.size()};
  for (std::size_t i = 0; i < records.size() && i < MaxListed; ++i) mentions.listed.push_back(records[i].mention);
  return mentions;
}

}  // namespace vlog_refactor::drive::mentions
