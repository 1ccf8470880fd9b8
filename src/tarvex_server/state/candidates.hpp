// What completion offers without walking the index at each keystroke: the project's units and members, its macros
// and every identifier word of its files, each with a mask of the kinds of characters it holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "base/pool.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_semantic/model.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::state {

namespace candidates {

// Bits 0 to 25 the letters of either case, 26 the digits, 27 `_`, 28 `$`, 29 any other byte.
std::uint32_t mask_of(std::string_view text);

// Bytes compared with A to Z taken as a to z; of names equal so, the shorter first, then by raw bytes.
bool name_less(std::string_view a, std::string_view b);

struct Candidate {
  std::string label;
  std::string detail;  // `unit::member` for a member; the defining file's name for a unit
  vlog_semantic::SymbolKind kind = vlog_semantic::SymbolKind::Module;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct Macro {
  std::string name;
  std::string detail;  // "`define NAME(a, b)"

  friend bool operator==(const Macro&, const Macro&) = default;
};

Macro macro_of(const vlog_parser::Define& define);
// Without the escaped identifiers, which completion never inserts.
std::vector<std::string> insertable(std::vector<std::string> words);

// The unit, member and macro names whose candidates may change with a file's facts: what its old and its new facts
// declare.
struct NameDelta {
  std::set<std::string> symbols;
  std::set<std::string> macros;

  void add(const vlog_semantic::workspace::FileFacts& facts);
};

}  // namespace candidates

// A fuzzy match of typed text against a label.
class Query {
 public:
  explicit Query(std::string_view typed);

  struct Score {
    std::int32_t points = 0;
    std::uint8_t class_ = 0;  // 0 when the label starts with the query, whatever the case; else 1

    friend bool operator==(const Score&, const Score&) = default;
  };

  // None when the query is no subsequence of the label.
  std::optional<Score> score(std::string_view label) const;
  std::uint32_t mask() const { return mask_; }

 private:
  std::string lowered_;
  std::uint32_t mask_;
};

class Candidates {
 public:
  using Words = std::vector<std::string>;

  Candidates() = default;
  // Each file's words point into the counts, which a copy would not carry along.
  Candidates(const Candidates&) = delete;
  Candidates& operator=(const Candidates&) = delete;
  Candidates(Candidates&&) = default;
  Candidates& operator=(Candidates&&) = default;

  // A whole store, from the index and the words of each file. The tables of the index and those of the words are
  // made of different things, so a pool makes them side by side; the store is the one that one thread makes.
  static Candidates from_words(const vlog_semantic::workspace::WorkspaceIndex& index, std::map<base::Path, Words> words,
                               base::Pool* pool = nullptr);
  // A store of only the files' words, which need no index: `take_index_tables` makes it the one that `from_words`
  // builds. A pool sorts the words side by side.
  static Candidates of_words(std::map<base::Path, Words> words, base::Pool* pool = nullptr);
  // The store as an index image keeps it, made on `pool` in shares when there is one: what the index's unit and macro
  // tables give, and then what the files' words give, which is their `words_image` and needs no index.
  std::string image(base::Pool* pool = nullptr) const;
  std::string words_image(base::Pool* pool = nullptr) const;
  // The `image` of this store, whose `words_image` is `words`.
  std::string image_with_words(std::string_view words) const;
  // The store whose `image` this is, for an index of the same records; it keeps the words of each file too. Its
  // tables are made side by side on `pool` when there is one.
  static std::optional<Candidates> from_image(std::string_view image, base::Pool* pool = nullptr);
  // Folds in the words of some files, taken as given, and rebuilds the unit and macro tables.
  void absorb(const vlog_semantic::workspace::WorkspaceIndex& index, std::vector<std::pair<base::Path, Words>> files);
  // The same when the index changed only in the names of `changed`: only those are read again.
  void absorb(const vlog_semantic::workspace::WorkspaceIndex& index, std::vector<std::pair<base::Path, Words>> files,
              const candidates::NameDelta& changed);
  // Keeps the words of only these files, and of those only what `from_words` keeps: after absorbing the words of
  // each of them, as last given here, the store is the one that `from_words` builds of them.
  void keep_words_of(const std::map<base::Path, Words>& files);
  // Replaces one file's words; none removes them.
  void set_words(const base::Path& path, Words words);
  // Takes the words of `words`, a store of only words, in place of its own, and keeps its own tables: a store whose
  // tables came from `take_index_tables` is then the one that `take_index_tables` makes of `words`.
  void take_words(Candidates words);
  // Makes the unit and macro tables afresh from the index, sorting on `pool` when there is one.
  void take_index_tables(const vlog_semantic::workspace::WorkspaceIndex& index, base::Pool* pool = nullptr);
  // Reads only these unit and macro names from the index again.
  void refresh_names(const vlog_semantic::workspace::WorkspaceIndex& index, const std::set<std::string>& units,
                     const std::set<std::string>& macros);

  // The macros whose names start with the prefix, whatever the case of its letters.
  std::span<const candidates::Macro> macros(std::string_view prefix) const;
  bool has_module(std::string_view name) const;
  // The words last given for the file, without escaped identifiers; none when the store keeps no list for the file.
  std::optional<std::vector<std::string_view>> words_of(const base::Path& path) const;

  const std::vector<candidates::Candidate>& units() const { return units_; }
  const std::vector<std::uint32_t>& unit_masks() const { return unit_masks_; }
  const std::vector<std::string>& unit_names() const { return unit_names_; }
  const std::vector<candidates::Macro>& all_macros() const { return macros_; }
  const std::vector<std::string>& words() const { return words_; }
  const std::vector<std::uint32_t>& word_masks() const { return word_masks_; }

 private:
  // For each word whose presence may have changed: whether it appeared.
  using Changes = std::map<std::string, bool>;
  // A word and the number of files that have it, as the counts hold it: a file's words are these, so that a file
  // neither copies a word nor looks it up again to drop it.
  using Counted = std::pair<const std::string, std::uint32_t>;

  void count_words(const base::Path& path, Words words, Changes& changes);
  // One file fewer has the word; the last one drops it from the counts.
  void drop(Counted* word, Changes& changes);
  // Whether each count is the number of files whose words point at it, as a store read from an image must show.
  bool counts_match_files() const;
  void merge_words(const Changes& changes);
  void remask_words();

  std::vector<candidates::Candidate> units_;  // by label, in name order
  std::vector<std::uint32_t> unit_masks_;
  std::vector<std::string> unit_names_;  // of modules and interfaces, in byte order
  std::vector<candidates::Macro> macros_;
  std::vector<std::string> words_;  // in name order
  std::vector<std::uint32_t> word_masks_;
  std::unordered_map<std::string, std::uint32_t> word_counts_;
  std::unordered_map<base::Path, std::vector<Counted*>> file_words_;
};

}  // namespace tarvex_server::state
