#include "tarvex/check/census.hpp"

#include <algorithm>
#include <deque>
#include <map>

#include "base/os/files.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/interfaces.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_semantic/words.hpp"

namespace tarvex {
namespace {

namespace interfaces = vlog_linter::interfaces;
using vlog_parser::Kw;
using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_semantic::imports::Exports;
using vlog_semantic::imports::ExportsKind;

// What a file includes, and which packages it imports with `::*` and declares. Nothing is preprocessed, so each is
// what is written anywhere in the file.
struct Inclusions {
  std::vector<std::string> included;  // the file names that its `include directives end with
  std::vector<std::string> imported;  // the packages that it imports with `::*`
  std::vector<std::string> declared;  // the packages that it declares
};

// What one file tells. Its texts are its own, since the file's tokens do not outlive the entry's making.
struct Entry {
  std::vector<std::string> words;
  std::vector<interfaces::ModuleEntry> units;
  std::vector<interfaces::PackageEntry> packages;
  Inclusions inclusions;
};

std::vector<std::string> owned(std::span<const std::string_view> words) { return {words.begin(), words.end()}; }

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

Inclusions inclusions_of(const vlog_parser::TokenList& tokens) {
  Inclusions found;
  // Past the end stands the last token, which is the end of the text.
  const auto ahead = [&](std::size_t at) -> const Token& { return tokens[std::min(at, tokens.size() - 1)]; };
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.is(TokenKind::Directive)) {
      if (const auto file = included_file(token.text())) found.included.emplace_back(*file);
    } else if (token.is(Kw::Package)) {
      const bool lifetime = ahead(at + 1).is(Kw::Automatic) || ahead(at + 1).is(Kw::Static);
      if (const Token& name = ahead(at + (lifetime ? 2 : 1)); name.is(TokenKind::Ident))
        found.declared.emplace_back(name.text());
    } else if (token.is(TokenKind::Ident) && ahead(at + 1).is(Sym::ColonColon) && ahead(at + 2).is(Sym::Star)) {
      found.imported.emplace_back(token.text());
    }
  }
  return found;
}

Entry entry_of(const Job& job, Census::Wants wants) {
  const base::Result<std::string> text = base::os::read_text(job.path);
  if (!text) return {};
  if (!wants.interfaces && !wants.exports) {
    const auto tokens = vlog_parser::tokenize(*text);
    if (!tokens) return {};
    return {.words = owned(vlog_semantic::words::harvest(*tokens)),
            .inclusions = wants.includes ? inclusions_of(*tokens) : Inclusions{}};
  }
  const vlog_linter::ParsedSource source = vlog_linter::ParsedSource::parse(*text);
  Entry entry{.words = owned(vlog_semantic::words::harvest(source.tokens))};
  if (wants.interfaces) entry.units = interfaces::module_interfaces(source.tree);
  if (wants.exports) entry.packages = interfaces::package_exports_in(job.path, source.tree, source.tokens);
  if (wants.includes) entry.inclusions = inclusions_of(source.tokens);
  return entry;
}

// The file names that the files with an unknown wildcard import include, and then those that these include, and so
// on. Files are known by their names alone, since the include directories are not.
std::set<std::string, std::less<>> open_to_unknown_imports(std::span<const Job> jobs, std::span<const Entry> entries) {
  std::set<std::string_view> declared;
  std::map<std::string_view, std::vector<std::size_t>> files_named;
  for (std::size_t file = 0; file < entries.size(); ++file) {
    declared.insert(entries[file].inclusions.declared.begin(), entries[file].inclusions.declared.end());
    if (const auto name = jobs[file].path.file_name()) files_named[*name].push_back(file);
  }
  std::deque<std::size_t> open;
  for (std::size_t file = 0; file < entries.size(); ++file) {
    const std::vector<std::string>& imported = entries[file].inclusions.imported;
    if (std::ranges::any_of(imported, [&](std::string_view package) { return !declared.contains(package); }))
      open.push_back(file);
  }
  std::set<std::string, std::less<>> reached;
  for (; !open.empty(); open.pop_front()) {
    for (const std::string& name : entries[open.front()].inclusions.included) {
      if (!reached.insert(name).second) continue;
      if (const auto files = files_named.find(name); files != files_named.end())
        std::ranges::copy(files->second, std::back_inserter(open));
    }
  }
  return reached;
}

}  // namespace

Census Census::of(std::span<const Job> jobs, const Pool& pool, Wants wants) {
  const std::vector<Entry> entries = pool.map([&](std::size_t job) { return entry_of(jobs[job], wants); });

  Census census;
  for (const Entry& entry : entries) {
    for (const std::string& word : entry.words) ++census.words_[word];
    // A unit that two files declare alike is still known; one that they declare differently is not.
    for (const auto& [name, interface] : entry.units) {
      const auto [known, added] = census.interfaces_.try_emplace(name, interface);
      if (!added && (!interface || known->second != interface)) known->second.reset();
    }
    for (const auto& [name, exports] : entry.packages) {
      const auto [known, added] = census.exports_.try_emplace(name, exports);
      if (!added) known->second.reset();
    }
  }
  if (wants.includes) census.open_to_unknown_imports_ = open_to_unknown_imports(jobs, entries);
  return census;
}

std::uint32_t Census::files_with(std::string_view word) const {
  const auto found = words_.find(word);
  return found == words_.end() ? 0 : found->second;
}

std::optional<vlog_linter::ModuleInterface> Census::interface_of(std::string_view unit) const {
  const auto found = interfaces_.find(unit);
  return found == interfaces_.end() ? std::nullopt : found->second;
}

Exports Census::exports_of(std::string_view package) const {
  const auto found = exports_.find(package);
  if (found == exports_.end()) return {.kind = ExportsKind::Unknown};
  if (!found->second) return {.kind = ExportsKind::Ambiguous};
  return {.kind = ExportsKind::Names, .names = *found->second};
}

bool Elsewhere::mentioned_elsewhere(std::string_view name) const {
  const std::uint32_t own = std::ranges::binary_search(own_words_, name) ? 1 : 0;
  return census_.files_with(name) > own;
}

std::optional<vlog_linter::ModuleInterface> Elsewhere::module_interface(std::string_view name) const {
  return census_.interface_of(name);
}

bool Census::included_after_unknown_import(std::string_view file_name) const {
  return open_to_unknown_imports_.contains(file_name);
}

vlog_semantic::imports::Exports Elsewhere::package_exports(std::string_view name) const {
  return census_.exports_of(name);
}

bool Elsewhere::included_after_unknown_import() const { return census_.included_after_unknown_import(file_name_); }

}  // namespace tarvex
