#include "vlog_semantic/inclusions.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <optional>

#include "vlog_parser/defines.hpp"

namespace vlog_semantic::inclusions {
namespace {

using vlog_parser::Kw;
using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;

// `dir/file.svh` of `include "dir/file.svh"` or `include <dir/file.svh>` gives `file.svh`; none for an `include of a
// macro, or for any other directive.
std::optional<std::string_view> included_file(std::string_view directive) {
  if (vlog_parser::directive_word(directive) != "include") return std::nullopt;
  std::string_view rest = directive.substr(directive.find("include") + std::string_view("include").size());
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  if (rest.empty() || (rest.front() != '"' && rest.front() != '<')) return std::nullopt;
  const std::size_t close = rest.find(rest.front() == '"' ? '"' : '>', 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view path = rest.substr(1, close - 1);
  return path.substr(path.find_last_of("/\\") + 1);
}

// The `class` of `typedef class c;` or `typedef interface class c;`, which declares no body.
bool is_forward_typedef(const vlog_parser::TokenList& tokens, std::size_t at) {
  if (at > 0 && tokens[at - 1].is(Kw::Interface)) --at;
  return at > 0 && tokens[at - 1].is(Kw::Typedef);
}

}  // namespace

Inclusions of(const vlog_parser::TokenList& tokens) {
  Inclusions found;
  if (tokens.size() == 0) return found;
  // Past the end stands the last token, which is the end of the text.
  const auto ahead = [&](std::size_t at) -> const Token& { return tokens[std::min(at, tokens.size() - 1)]; };
  std::size_t classes = 0;  // open around the token; `typedef class c;` opens none
  // A wildcard import is found at its `::`, which is rarer than the name before it.
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.is(TokenKind::Directive)) {
      if (const auto file = included_file(tokens.text(token))) {
        found.included.emplace_back(*file);
        if (classes > 0) found.in_class.emplace_back(*file);
      }
    } else if (token.is(Kw::Class)) {
      classes += !is_forward_typedef(tokens, at);
    } else if (token.is(Kw::Endclass)) {
      classes -= classes > 0;
    } else if (token.is(Kw::Package)) {
      const bool lifetime = ahead(at + 1).is(Kw::Automatic) || ahead(at + 1).is(Kw::Static);
      if (const Token& name = ahead(at + (lifetime ? 2 : 1)); name.is(TokenKind::Ident))
        found.declared.emplace_back(tokens.text(name));
    } else if (token.is(Sym::ColonColon) && at > 0 && tokens[at - 1].is(TokenKind::Ident) &&
               ahead(at + 1).is(Sym::Star)) {
      found.imported.emplace_back(tokens.text(tokens[at - 1]));
    }
  }
  return found;
}

namespace {

// The names `seeds` and every name that a file so named includes, followed until nothing new turns up.
std::set<std::string, std::less<>> reached_through_includes(std::span<const Source> files,
                                                            const std::vector<std::string_view>& seeds) {
  std::map<std::string_view, std::vector<std::size_t>> files_named;
  for (std::size_t file = 0; file < files.size(); ++file) {
    if (!files[file].file_name.empty()) files_named[files[file].file_name].push_back(file);
  }
  std::set<std::string, std::less<>> reached;
  std::deque<std::string_view> open;
  const auto reach = [&](std::string_view name) {
    if (reached.emplace(name).second) open.push_back(name);
  };
  std::ranges::for_each(seeds, reach);
  for (; !open.empty(); open.pop_front()) {
    const auto named = files_named.find(open.front());
    if (named == files_named.end()) continue;
    for (const std::size_t file : named->second) std::ranges::for_each(files[file].inclusions->included, reach);
  }
  return reached;
}

}  // namespace

std::set<std::string, std::less<>> open_to_unknown_imports(std::span<const Source> files) {
  std::set<std::string_view> declared;
  for (const Source& file : files) declared.insert(file.inclusions->declared.begin(), file.inclusions->declared.end());
  std::vector<std::string_view> seeds;
  for (const Source& file : files) {
    const std::vector<std::string>& imported = file.inclusions->imported;
    if (std::ranges::any_of(imported, [&](std::string_view package) { return !declared.contains(package); })) {
      seeds.insert(seeds.end(), file.inclusions->included.begin(), file.inclusions->included.end());
    }
  }
  return reached_through_includes(files, seeds);
}

std::set<std::string, std::less<>> included_in_classes(std::span<const Source> files) {
  // All that a file inside a class body includes stands there too.
  std::vector<std::string_view> seeds;
  for (const Source& file : files)
    seeds.insert(seeds.end(), file.inclusions->in_class.begin(), file.inclusions->in_class.end());
  return reached_through_includes(files, seeds);
}

}  // namespace vlog_semantic::inclusions
