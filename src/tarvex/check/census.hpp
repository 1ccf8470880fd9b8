// What the files of a check run tell about each other, for the rules that look beyond one file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/flat_map.hpp"
#include "tarvex/gather.hpp"
#include "tarvex/pool.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/interfaces.hpp"
#include "vlog_linter/oracle.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_semantic/inclusions.hpp"

namespace tarvex {

// Read once before any file is linted, and never updated, not even by `--fix`.
class Census {
 public:
  // A file's words, ascending, in one buffer that moves with them.
  struct Words {
    std::vector<char> letters;
    std::vector<std::string_view> sorted;  // into `letters`
  };

  // The counts of words are split into tables by a word's hash, each small and filled by one worker.
  static constexpr std::size_t WordShards = 64;
  struct HashedWord {
    std::string_view word;
    std::uint32_t hash = 0;  // its `base::FlatSet<std::string_view>::hash_of`
  };

  // What the rules that run ask about other files, beyond the words that every census counts.
  using Wants = vlog_linter::FromOtherFiles;

  // What one file tells, made before any answer is given. Its texts are its own, since the file's tokens do not
  // outlive its making.
  struct Entry;

  // A file that cannot be read, or does not lex, tells nothing. An exception leaves by the caller.
  static Entry entry_of(const Job& job, Wants wants);
  static Entry entry_of(const base::Path& path, const vlog_linter::ParsedSource& source, Wants wants);

  // Its map of words views the words it holds, so it moves but is never copied.
  Census() = default;
  Census(Census&&) = default;
  Census& operator=(Census&&) = default;
  Census(const Census&) = delete;
  Census& operator=(const Census&) = delete;

  // Reads every file. An exception leaves by the pool.
  static Census of(std::span<const Job> jobs, const Pool& pool, Wants wants);
  // From the entries of the jobs, one for each, in their order.
  static Census of(std::span<const Job> jobs, std::vector<Entry> entries, const Pool& pool, Wants wants);

  // In how many files the word stands, inside macro uses and directives too.
  std::uint32_t files_with(std::string_view word) const;
  // The words of the file of that job as the census read it, ascending: what its lint takes for its own, so that
  // a text that `--fix` changed, or that changed on disk since, is still not counted as a file elsewhere.
  std::span<const std::string_view> words_of(std::size_t job) const { return words_of_[job].sorted; }
  // None when no file declares the unit, or two declare it differently, or its header cannot be read whole.
  std::optional<vlog_linter::ModuleInterface> interface_of(std::string_view unit) const;
  // The same, without a copy: null where `interface_of` gives none.
  const vlog_linter::ModuleInterface* find_interface(std::string_view unit) const;
  vlog_semantic::imports::Exports exports_of(std::string_view package) const;
  // Whether a file of that name is included by one that imports with `::*` a package that no file of the run
  // declares, or by a file that such a one includes. An `include` is known by the file name that it ends with.
  bool included_after_unknown_import(std::string_view file_name) const;
  // Whether a file of that name is included inside a class body, or by a file that is.
  bool included_in_class(std::string_view file_name) const;

 private:
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  template <class Value>
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

  std::vector<Words> words_of_;                                                   // for each job
  std::array<base::FlatMap<std::string_view, std::uint32_t>, WordShards> words_;  // into `words_of_`
  Map<std::optional<vlog_linter::ModuleInterface>> interfaces_;
  Map<std::optional<std::vector<std::string>>> exports_;        // none when declared twice or passing on other names
  std::set<std::string, std::less<>> open_to_unknown_imports_;  // file names
  std::set<std::string, std::less<>> in_classes_;               // file names
};

struct Census::Entry {
  // A file's words in the order of the tables that count them.
  struct Sharded {
    std::vector<HashedWord> words;      // into `words`
    std::vector<std::uint32_t> starts;  // of each table's words, and their end; none for a file that told nothing

    std::span<const HashedWord> of(std::size_t shard) const;
  };

  Words words;
  Sharded sharded;
  std::vector<vlog_linter::interfaces::ModuleEntry> units;
  std::vector<vlog_linter::interfaces::PackageEntry> packages;
  vlog_semantic::inclusions::Inclusions inclusions;
};

// What the other files of the run know, as one file sees it.
class Elsewhere final : public vlog_linter::MentionOracle {
 public:
  // `own_words` are those of the file that is linted, ascending; `file_name` is the last component of its path.
  Elsewhere(const Census& census, std::span<const std::string_view> own_words, std::string_view file_name)
      : census_(census), own_words_(own_words), file_name_(file_name) {}

  bool mentioned_elsewhere(std::string_view name) const override;
  std::optional<vlog_linter::ModuleInterface> module_interface(std::string_view name) const override;
  vlog_semantic::imports::Exports package_exports(std::string_view name) const override;
  bool included_after_unknown_import() const override;
  bool included_in_class() const override;

 private:
  const Census& census_;
  std::span<const std::string_view> own_words_;
  std::string_view file_name_;
};

}  // namespace tarvex
