#include "tarvex/check/census.hpp"

#include <algorithm>
#include <bit>
#include <numeric>

#include "base/os/files.hpp"
#include "vlog_linter/interfaces.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/inclusions.hpp"
#include "vlog_semantic/words.hpp"

namespace tarvex {
namespace {

namespace inclusions = vlog_semantic::inclusions;
namespace interfaces = vlog_linter::interfaces;
using vlog_parser::Kw;
using vlog_semantic::imports::Exports;
using vlog_semantic::imports::ExportsKind;

Census::Words owned(std::span<const std::string_view> words) {
  std::size_t size = 0;
  for (const std::string_view word : words) size += word.size();
  Census::Words owned;
  owned.letters.resize(size);
  owned.sorted.reserve(words.size());
  char* next = owned.letters.data();
  for (const std::string_view word : words) {
    owned.sorted.emplace_back(next, word.size());
    next = std::ranges::copy(word, next).out;
  }
  return owned;
}

using WordSet = base::FlatSet<std::string_view>;

// The table that counts a word: the high bits of its hash, since the low ones place it in that table.
static_assert(std::has_single_bit(Census::WordShards));
std::size_t shard_of(std::uint32_t hash) { return hash >> (32 - std::countr_zero(Census::WordShards)); }

// A counting sort of the words, each with its hash, by the table that counts them.
Census::Entry::Sharded sharded(std::span<const std::string_view> words, std::span<const std::uint32_t> hashes) {
  std::vector<std::uint32_t> starts(Census::WordShards + 1);
  for (const std::uint32_t hash : hashes) ++starts[shard_of(hash) + 1];
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  std::vector<Census::HashedWord> grouped(words.size());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::size_t word = 0; word < words.size(); ++word) {
    grouped[next[shard_of(hashes[word])]++] = {.word = words[word], .hash = hashes[word]};
  }
  return {.words = std::move(grouped), .starts = std::move(starts)};
}

Census::Entry words_entry(const vlog_parser::TokenList& tokens, Census::Wants wants) {
  const vlog_semantic::words::HashedWords harvest = vlog_semantic::words::harvest_hashed(tokens);
  Census::Entry entry{.words = owned(harvest.sorted)};
  entry.sharded = sharded(entry.words.sorted, harvest.hashes);
  if (wants.includes) entry.inclusions = inclusions::of(tokens);
  return entry;
}

void add_units(Census::Entry& entry, const base::Path& path, const vlog_parser::ast::SourceFile& tree,
               const vlog_parser::TokenList& tokens, Census::Wants wants) {
  if (wants.interfaces) entry.units = interfaces::module_interfaces(tree);
  if (wants.exports) entry.packages = interfaces::package_exports_in(path, tree, tokens);
}

// A unit that the census reads begins with one of these words, and a file without any, as most files of classes
// are, need not be parsed.
bool may_declare_units(const vlog_parser::TokenList& tokens) {
  return std::ranges::any_of(tokens, [](const vlog_parser::Token& token) {
    return token.is(Kw::Module) || token.is(Kw::Macromodule) || token.is(Kw::Interface) || token.is(Kw::Program) ||
           token.is(Kw::Package);
  });
}

}  // namespace

std::span<const Census::HashedWord> Census::Entry::Sharded::of(std::size_t shard) const {
  if (starts.empty()) return {};
  return std::span(words).subspan(starts[shard], starts[shard + 1] - starts[shard]);
}

Census::Entry Census::entry_of(const Job& job, Wants wants) {
  const base::Result<std::string> text = job.read();
  if (!text) return {};
  const auto tokens = vlog_parser::tokenize(*text);
  if (!tokens) return {};
  Entry entry = words_entry(*tokens, wants);
  if ((!wants.interfaces && !wants.exports) || !may_declare_units(*tokens)) return entry;
  add_units(entry, job.path, vlog_parser::parse_tolerant(*tokens).file, *tokens, wants);
  return entry;
}

Census::Entry Census::entry_of(const base::Path& path, const vlog_linter::ParsedSource& source, Wants wants) {
  if (source.lex_error) return {};
  Entry entry = words_entry(source.tokens, wants);
  if ((!wants.interfaces && !wants.exports) || !may_declare_units(source.tokens)) return entry;
  add_units(entry, path, source.tree, source.tokens, wants);
  return entry;
}

Census Census::of(std::span<const Job> jobs, const Pool& pool, Wants wants) {
  return of(jobs, pool.map([&](std::size_t job) { return entry_of(jobs[job], wants); }), pool, wants);
}

Census Census::of(std::span<const Job> jobs, std::vector<Entry> entries, const Pool& pool, Wants wants) {
  Census census;
  pool.for_each_part(WordShards, [&](std::size_t shard) {
    for (const Entry& entry : entries) {
      for (const auto [word, hash] : entry.sharded.of(shard)) ++census.words_[shard].at(word, hash);
    }
  });
  census.words_of_.reserve(entries.size());
  for (Entry& entry : entries) {
    census.words_of_.push_back(std::move(entry.words));
    // A unit that two files declare alike is still known; one that they declare differently is not.
    // A known name leaves the arguments of `try_emplace` as they were.
    for (auto& [name, interface] : entry.units) {
      const auto [known, added] = census.interfaces_.try_emplace(std::move(name), std::move(interface));
      if (!added && (!interface || known->second != interface)) known->second.reset();
    }
    for (auto& [name, exports] : entry.packages) {
      const auto [known, added] = census.exports_.try_emplace(std::move(name), std::move(exports));
      if (!added) known->second.reset();
    }
  }
  if (wants.includes) {
    std::vector<inclusions::Source> sources;
    sources.reserve(entries.size());
    for (std::size_t file = 0; file < entries.size(); ++file)
      sources.push_back({jobs[file].path.file_name().value_or(""), &entries[file].inclusions});
    census.open_to_unknown_imports_ = inclusions::open_to_unknown_imports(sources);
    census.in_classes_ = inclusions::included_in_classes(sources);
  }
  return census;
}

std::uint32_t Census::files_with(std::string_view word) const {
  const std::uint32_t hash = WordSet::hash_of(word);
  const std::uint32_t* files = words_[shard_of(hash)].find(word, hash);
  return files ? *files : 0;
}

std::optional<vlog_linter::ModuleInterface> Census::interface_of(std::string_view unit) const {
  const vlog_linter::ModuleInterface* found = find_interface(unit);
  return found ? std::optional(*found) : std::nullopt;
}

const vlog_linter::ModuleInterface* Census::find_interface(std::string_view unit) const {
  const auto found = interfaces_.find(unit);
  return found == interfaces_.end() || !found->second ? nullptr : &*found->second;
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

bool Census::included_in_class(std::string_view file_name) const { return in_classes_.contains(file_name); }

vlog_semantic::imports::Exports Elsewhere::package_exports(std::string_view name) const {
  return census_.exports_of(name);
}

bool Elsewhere::included_after_unknown_import() const { return census_.included_after_unknown_import(file_name_); }

bool Elsewhere::included_in_class() const { return census_.included_in_class(file_name_); }

}  // namespace tarvex
