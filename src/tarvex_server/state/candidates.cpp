#include "tarvex_server/state/candidates.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
#include <span>

#include "base/ascii.hpp"
#include "base/pool_sort.hpp"
#include "base/utf8.hpp"
#include "vlog_semantic/workspace/image.hpp"

namespace tarvex_server::state {
namespace candidates {
namespace {

using vlog_semantic::SymbolKind;
using vlog_semantic::workspace::WorkspaceIndex;
using vlog_semantic::workspace::WorkspaceSymbol;

bool lowered_less(std::string_view a, std::string_view b) {
  return std::ranges::lexicographical_compare(a, b, {}, base::to_lower, base::to_lower);
}

bool is_instantiable(SymbolKind kind) { return kind == SymbolKind::Module || kind == SymbolKind::Interface; }

std::string detail_of(const WorkspaceIndex& index, const WorkspaceSymbol& symbol) {
  if (symbol.container) return std::string(*symbol.container) + "::" + std::string(symbol.name);
  const base::Path* path = index.path_of(symbol.def->file);
  const std::optional<std::string_view> name = path ? path->file_name() : std::nullopt;
  if (!name || !base::is_valid_utf8(*name)) return "the workspace";
  return std::string(*name);
}

std::string lowered(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), base::to_lower);
  return lower;
}

// Stable, in name order. The lowered keys are made once, not at every comparison, and the sort moves positions,
// not the items or their keys; a pool sorts them side by side.
template <class T, class Key>
void sort_by_name(std::vector<T>& items, Key key, base::Pool* pool = nullptr) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.push_back(lowered(std::invoke(key, item)));
  std::vector<std::uint32_t> order(items.size());
  std::iota(order.begin(), order.end(), 0u);
  base::stable_sort(pool, order, [&](std::uint32_t a, std::uint32_t b) {
    if (const int lower = keys[a].compare(keys[b]); lower != 0) return lower < 0;
    return std::string_view(std::invoke(key, items[a])) < std::string_view(std::invoke(key, items[b]));
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const std::uint32_t at : order) sorted.push_back(std::move(items[at]));
  items = std::move(sorted);
}

struct UnitTables {
  std::vector<Candidate> candidates;
  std::vector<std::string> names;
};

// The symbols come in byte order of their names, so those of one name stand together, and a stable sort in name
// order keeps each such run as it is: sorting the runs is enough, with one lowered key per name.
UnitTables unit_tables(const WorkspaceIndex& index, const std::vector<WorkspaceSymbol>& symbols,
                       base::Pool* pool = nullptr) {
  UnitTables tables;
  struct Run {
    std::string_view name;
    std::uint32_t begin, end;
  };
  std::vector<Run> runs;
  for (std::uint32_t at = 0; at < symbols.size(); ++at) {
    const WorkspaceSymbol& symbol = symbols[at];
    if (runs.empty() || runs.back().name != symbol.name) runs.push_back({symbol.name, at, at});
    runs.back().end = at + 1;
    if (symbol.container || !is_instantiable(symbol.def->kind)) continue;
    if (tables.names.empty() || tables.names.back() != symbol.name) tables.names.emplace_back(symbol.name);
  }
  sort_by_name(runs, &Run::name, pool);
  // Of the symbols that follow each other with one name and kind, only the first becomes a candidate, so only
  // those kept get their detail. A pool makes the candidates of shares of the runs side by side, joined in order.
  const std::size_t shares = pool && runs.size() >= 4096 ? 4 * pool->threads() : 1;
  std::vector<std::vector<Candidate>> made(shares);
  base::for_each(pool, shares, [&](std::size_t share) {
    const std::size_t begin = runs.size() * share / shares, end = runs.size() * (share + 1) / shares;
    for (const Run& run : std::span(runs).subspan(begin, end - begin)) {
      const WorkspaceSymbol* previous = nullptr;
      for (std::uint32_t at = run.begin; at < run.end; ++at) {
        const WorkspaceSymbol& symbol = symbols[at];
        if (previous && previous->def->kind == symbol.def->kind) continue;
        previous = &symbol;
        made[share].push_back({std::string(symbol.name), detail_of(index, symbol), symbol.def->kind});
      }
    }
  });
  if (shares == 1) {
    tables.candidates = std::move(made.front());
    return tables;
  }
  std::size_t count = 0;
  for (const std::vector<Candidate>& share : made) count += share.size();
  tables.candidates.reserve(count);
  for (std::vector<Candidate>& share : made) std::ranges::move(share, std::back_inserter(tables.candidates));
  return tables;
}

bool is_word_start(std::string_view label, std::size_t at) {
  if (at == 0) return true;
  const char before = label[at - 1], here = label[at];
  return !base::is_alphanumeric(before) || (base::is_digit(before) != base::is_digit(here)) ||
         (base::is_lower(before) && base::is_upper(here));
}

}  // namespace

std::uint32_t mask_of(std::string_view text) {
  std::uint32_t mask = 0;
  for (const char c : text) {
    if (base::is_letter(c)) {
      mask |= 1u << (base::to_lower(c) - 'a');
    } else if (base::is_digit(c)) {
      mask |= 1u << 26;
    } else if (c == '_') {
      mask |= 1u << 27;
    } else if (c == '$') {
      mask |= 1u << 28;
    } else {
      mask |= 1u << 29;
    }
  }
  return mask;
}

bool name_less(std::string_view a, std::string_view b) {
  if (lowered_less(a, b)) return true;
  if (lowered_less(b, a)) return false;
  return a < b;
}

Macro macro_of(const vlog_parser::Define& define) {
  std::string detail = "`define " + define.name;
  if (define.params) {
    detail += '(';
    for (std::size_t at = 0; at < define.params->size(); ++at) detail += (at ? ", " : "") + (*define.params)[at];
    detail += ')';
  }
  return {define.name, std::move(detail)};
}

std::vector<std::string> insertable(std::vector<std::string> words) {
  std::erase_if(words, [](const std::string& word) { return word.starts_with('\\'); });
  return words;
}

void NameDelta::add(const vlog_semantic::workspace::FileFacts& facts) {
  const vlog_semantic::workspace::DeclaredNames names = facts.declared_names();
  symbols.insert(names.symbols.begin(), names.symbols.end());
  macros.insert(names.macros.begin(), names.macros.end());
}

}  // namespace candidates

Query::Query(std::string_view typed) : mask_(candidates::mask_of(typed)) {
  lowered_.reserve(typed.size());
  for (const char c : typed) lowered_.push_back(static_cast<char>(c | 0x20));
}

std::optional<Query::Score> Query::score(std::string_view label) const {
  if (lowered_.empty()) return Score{};
  const auto matches = [&](std::size_t query_at, std::size_t label_at) {
    return lowered_[query_at] == static_cast<char>(label[label_at] | 0x20);
  };
  // The first match from the left decides where the query can end at the earliest.
  std::size_t at = 0, end = 0;
  for (std::size_t i = 0; i < lowered_.size(); ++i, ++at) {
    while (at < label.size() && !matches(i, at)) ++at;
    if (at == label.size()) return std::nullopt;
    end = at;
  }
  // The tightest window that ends there.
  std::size_t start = end;
  for (std::size_t i = lowered_.size(); i-- > 0;) {
    while (!matches(i, start)) --start;
    if (i > 0) --start;
  }
  Score score;
  std::size_t previous = 0;
  at = start;
  for (std::size_t i = 0; i < lowered_.size(); ++i, ++at) {
    while (!matches(i, at)) ++at;
    if (i == 0) {
      score.points -= static_cast<std::int32_t>(std::min<std::size_t>(at, 12));
    } else if (at == previous + 1) {
      score.points += 8;
    } else {
      score.points -= static_cast<std::int32_t>(3 * std::min<std::size_t>(at - previous - 1, 1024));
    }
    if (candidates::is_word_start(label, at)) score.points += 6;
    if (at != i) score.class_ = 1;
    previous = at;
  }
  return score;
}

Candidates Candidates::from_words(const vlog_semantic::workspace::WorkspaceIndex& index,
                                  std::map<base::Path, Words> words, base::Pool* pool) {
  Candidates store, counted;
  const auto make = [&](std::size_t half) {
    if (half == 0) {
      store.take_index_tables(index, pool);
    } else {
      counted = of_words(std::move(words));
    }
  };
  base::for_each(pool, 2, make);
  // Moving the counts keeps their entries where they are, so the files' words still point at them.
  store.words_ = std::move(counted.words_);
  store.word_masks_ = std::move(counted.word_masks_);
  store.word_counts_ = std::move(counted.word_counts_);
  store.file_words_ = std::move(counted.file_words_);
  return store;
}

Candidates Candidates::of_words(std::map<base::Path, Words> words, base::Pool* pool) {
  Candidates store;
  // No more words than the files give, so the counts are never rehashed.
  std::size_t given = 0;
  for (const auto& [path, list] : words) given += list.size();
  store.word_counts_.reserve(given);
  store.file_words_.reserve(words.size());
  for (auto& [path, list] : words) {
    std::vector<Counted*> kept;
    kept.reserve(list.size());
    for (std::string& word : candidates::insertable(std::move(list))) {
      Counted& counted = *store.word_counts_.try_emplace(std::move(word), 0).first;
      ++counted.second;
      kept.push_back(&counted);
    }
    if (!kept.empty()) store.file_words_.insert_or_assign(path, std::move(kept));
  }
  store.words_.reserve(store.word_counts_.size());
  for (const auto& [word, count] : store.word_counts_) store.words_.push_back(word);
  candidates::sort_by_name(store.words_, std::identity(), pool);
  store.remask_words();
  return store;
}

std::string Candidates::image(base::Pool* pool) const { return image_with_words(words_image(pool)); }

std::string Candidates::image_with_words(std::string_view words) const {
  vlog_semantic::workspace::image::Writer out;
  out.u32(static_cast<std::uint32_t>(units_.size()));
  for (const candidates::Candidate& unit : units_) {
    out.text(unit.label);
    out.text(unit.detail);
    out.u32(std::to_underlying(unit.kind));
  }
  out.u32(static_cast<std::uint32_t>(unit_names_.size()));
  for (const std::string& name : unit_names_) out.text(name);
  out.u32(static_cast<std::uint32_t>(macros_.size()));
  for (const candidates::Macro& macro : macros_) {
    out.text(macro.name);
    out.text(macro.detail);
  }
  out.bytes += words;
  return std::move(out.bytes);
}

std::string Candidates::words_image(base::Pool* pool) const {
  vlog_semantic::workspace::image::Writer out;
  out.u32(static_cast<std::uint32_t>(words_.size()));
  // The files' words are their entries in the counts, so each word's place is looked up by its entry's address
  // instead of hashing its text again for every file that has it.
  std::unordered_map<const Counted*, std::uint32_t> word_at;
  word_at.reserve(words_.size());
  for (const std::string& word : words_) {
    const Counted& counted = *word_counts_.find(word);
    word_at.emplace(&counted, static_cast<std::uint32_t>(word_at.size()));
    out.text(word);
    out.u32(counted.second);
  }
  // Each file's words as places in the list above, in path order.
  std::vector<const std::pair<const base::Path, std::vector<Counted*>>*> files;
  for (const auto& file : file_words_) files.push_back(&file);
  std::ranges::sort(files, {}, [](const auto* file) -> const base::Path& { return file->first; });
  out.u32(static_cast<std::uint32_t>(files.size()));
  // Shares of the files are encoded side by side and joined in order.
  const std::size_t shares = pool && files.size() > 1 ? std::min(pool->threads(), files.size()) : 1;
  std::vector<std::string> encoded(shares);
  const auto encode_share = [&](std::size_t share) {
    vlog_semantic::workspace::image::Writer part;
    for (std::size_t at = files.size() * share / shares; at < files.size() * (share + 1) / shares; ++at) {
      part.text(files[at]->first.bytes());
      part.u32(static_cast<std::uint32_t>(files[at]->second.size()));
      for (const Counted* word : files[at]->second) part.u32(word_at.at(word));
    }
    encoded[share] = std::move(part.bytes);
  };
  base::for_each(pool, shares, encode_share);
  for (const std::string& share : encoded) out.bytes += share;
  return std::move(out.bytes);
}

// A file's words point at the counts, and the last file to drop a word erases its count: a count must be the number
// of files that have the word, or dropping would leave other files pointing at an erased count.
bool Candidates::counts_match_files() const {
  std::unordered_map<const Counted*, std::uint32_t> files_with;
  for (const auto& [path, list] : file_words_) {
    for (const Counted* word : list) ++files_with[word];
  }
  return std::ranges::all_of(word_counts_, [&](const Counted& word) {
    const auto found = files_with.find(&word);
    return found != files_with.end() && found->second == word.second;
  });
}

std::optional<Candidates> Candidates::from_image(std::string_view image, base::Pool* pool) {
  // The image is read through first as views of its texts and places in its word list, which allocates little; the
  // store's tables are then made of them side by side.
  vlog_semantic::workspace::image::Reader in(image);
  constexpr auto Kinds = std::to_underlying(vlog_semantic::SymbolKind::Sequence) + 1u;
  struct Unit {
    std::string_view label, detail;
    vlog_semantic::SymbolKind kind;
  };
  std::vector<Unit> units(in.count(12));
  for (Unit& unit : units) {
    unit.label = in.text();
    unit.detail = in.text();
    unit.kind = static_cast<vlog_semantic::SymbolKind>(in.below(Kinds));
  }
  std::vector<std::string_view> unit_names(in.count(4));
  for (std::string_view& name : unit_names) name = in.text();
  std::vector<std::pair<std::string_view, std::string_view>> macros(in.count(8));
  for (auto& [name, detail] : macros) {
    name = in.text();
    detail = in.text();
  }
  std::vector<std::pair<std::string_view, std::uint32_t>> words(in.count(8));
  for (auto& [word, count] : words) {
    word = in.text();
    count = in.u32();
  }
  const auto word_count = static_cast<std::uint32_t>(words.size());
  std::vector<std::pair<std::string_view, std::vector<std::uint32_t>>> files;
  const std::uint32_t file_count = in.count(8);
  files.reserve(file_count);
  for (std::uint32_t left = file_count; left > 0 && !in.failed(); --left) {
    const std::string_view path = in.text();
    std::vector<std::uint32_t> list(in.count(4));
    for (std::uint32_t& word : list) word = in.below(word_count);
    if (!in.failed()) files.emplace_back(path, std::move(list));
  }
  if (!in.done()) return std::nullopt;

  Candidates store;
  bool counts_match = true;
  const auto make_units = [&] {
    store.units_.reserve(units.size());
    store.unit_masks_.reserve(units.size());
    for (const Unit& unit : units) {
      store.units_.push_back({.label = std::string(unit.label), .detail = std::string(unit.detail), .kind = unit.kind});
      store.unit_masks_.push_back(candidates::mask_of(unit.label));
    }
  };
  const auto make_names_and_macros = [&] {
    store.unit_names_.assign(unit_names.begin(), unit_names.end());
    store.macros_.reserve(macros.size());
    for (const auto& [name, detail] : macros) store.macros_.push_back({std::string(name), std::string(detail)});
  };
  const auto make_word_list = [&] {
    store.words_.reserve(words.size());
    for (const auto& [word, count] : words) store.words_.emplace_back(word);
    store.remask_words();
  };
  // A file's words point at the counts, and the last file to drop a word erases its count: a count must be the
  // number of files that have the word, or dropping would leave other files pointing at an erased count.
  const auto count_and_file_words = [&] {
    store.word_counts_.reserve(words.size());
    std::vector<Counted*> counted;
    counted.reserve(words.size());
    for (const auto& [word, count] : words)
      counted.push_back(&*store.word_counts_.try_emplace(std::string(word), count).first);
    store.file_words_.reserve(files.size());
    for (const auto& [path, list] : files) {
      std::vector<Counted*> held;
      held.reserve(list.size());
      for (const std::uint32_t at : list) held.push_back(counted[at]);
      store.file_words_.insert_or_assign(base::Path(std::string(path)), std::move(held));
    }
    counts_match = store.counts_match_files();
  };
  base::for_each(pool, 4, [&](std::size_t part) {
    switch (part) {
      case 0:
        return make_units();
      case 1:
        return make_names_and_macros();
      case 2:
        return make_word_list();
      default:
        return count_and_file_words();
    }
  });
  if (!counts_match) return std::nullopt;
  return store;
}

void Candidates::absorb(const vlog_semantic::workspace::WorkspaceIndex& index,
                        std::vector<std::pair<base::Path, Words>> files) {
  Changes changes;
  for (auto& [path, words] : files) count_words(path, std::move(words), changes);
  merge_words(changes);
  take_index_tables(index);
}

void Candidates::absorb(const vlog_semantic::workspace::WorkspaceIndex& index,
                        std::vector<std::pair<base::Path, Words>> files, const candidates::NameDelta& changed) {
  Changes changes;
  for (auto& [path, words] : files) count_words(path, std::move(words), changes);
  merge_words(changes);
  refresh_names(index, changed.symbols, changed.macros);
}

void Candidates::keep_words_of(const std::map<base::Path, Words>& files) {
  const auto escaped = [](const std::string& word) { return word.starts_with('\\'); };
  Changes changes;
  for (auto entry = file_words_.begin(); entry != file_words_.end();) {
    std::vector<Counted*>& words = entry->second;
    const bool listed = files.contains(entry->first);
    if (!listed || std::ranges::any_of(words, [&](const Counted* word) { return escaped(word->first); })) {
      std::erase_if(words, [&](Counted* word) {
        if (listed && !escaped(word->first)) return false;
        drop(word, changes);
        return true;
      });
    }
    entry = words.empty() ? file_words_.erase(entry) : std::next(entry);
  }
  merge_words(changes);
}

void Candidates::set_words(const base::Path& path, Words words) {
  Changes changes;
  count_words(path, candidates::insertable(std::move(words)), changes);
  merge_words(changes);
}

void Candidates::count_words(const base::Path& path, Words words, Changes& changes) {
  const auto previous = file_words_.find(path);
  if (previous != file_words_.end()) {
    for (Counted* word : previous->second) drop(word, changes);
  }
  std::vector<Counted*> held;
  held.reserve(words.size());
  for (std::string& word : words) {
    const auto [count, fresh] = word_counts_.try_emplace(std::move(word), 0);
    if (fresh) changes.try_emplace(count->first, true);
    ++count->second;
    held.push_back(&*count);
  }
  if (previous != file_words_.end()) {
    previous->second = std::move(held);
  } else {
    file_words_.emplace(path, std::move(held));
  }
}

void Candidates::drop(Counted* word, Changes& changes) {
  if (--word->second != 0) return;
  // By the change's own copy of the word, not the key that erasing frees.
  word_counts_.erase(changes.try_emplace(word->first, false).first->first);
}

void Candidates::merge_words(const Changes& changes) {
  std::vector<std::string> added;
  std::set<std::string_view> removed;
  for (const auto& [word, appeared] : changes) {
    const bool counted = word_counts_.contains(word);
    if (counted && appeared) added.push_back(word);
    if (!counted && !appeared) removed.insert(word);
  }
  if (added.empty() && removed.empty()) return;
  candidates::sort_by_name(added, std::identity());
  std::vector<std::string> merged;
  merged.reserve(words_.size() + added.size());
  auto next = added.begin();
  for (std::string& word : words_) {
    if (removed.contains(word)) continue;
    while (next != added.end() && candidates::name_less(*next, word)) merged.push_back(std::move(*next++));
    merged.push_back(std::move(word));
  }
  while (next != added.end()) merged.push_back(std::move(*next++));
  words_ = std::move(merged);
  remask_words();
}

void Candidates::remask_words() {
  word_masks_.clear();
  word_masks_.reserve(words_.size());
  for (const std::string& word : words_) word_masks_.push_back(candidates::mask_of(word));
}

void Candidates::take_words(Candidates words) {
  words_ = std::move(words.words_);
  word_masks_ = std::move(words.word_masks_);
  word_counts_ = std::move(words.word_counts_);
  file_words_ = std::move(words.file_words_);
}

void Candidates::take_index_tables(const vlog_semantic::workspace::WorkspaceIndex& index, base::Pool* pool) {
  // The unit table and the macro table read different parts of the index, so a pool makes them side by side.
  base::for_each(pool, 2, [&](std::size_t table) {
    if (table == 0) {
      auto tables = candidates::unit_tables(index, index.workspace_symbols("", pool), pool);
      units_ = std::move(tables.candidates);
      unit_names_ = std::move(tables.names);
      unit_masks_.clear();
      unit_masks_.reserve(units_.size());
      for (const candidates::Candidate& unit : units_) unit_masks_.push_back(candidates::mask_of(unit.label));
      return;
    }
    macros_.clear();
    for (const auto* facts : index.live_records()) {
      for (const vlog_parser::Define& define : facts->defines) {
        if (define.kind == vlog_parser::DefineKind::Define) macros_.push_back(candidates::macro_of(define));
      }
    }
    candidates::sort_by_name(macros_, &candidates::Macro::name);
    const auto same = [](const candidates::Macro& a, const candidates::Macro& b) { return a.name == b.name; };
    macros_.erase(std::ranges::unique(macros_, same).begin(), macros_.end());
  });
}

void Candidates::refresh_names(const vlog_semantic::workspace::WorkspaceIndex& index,
                               const std::set<std::string>& units, const std::set<std::string>& macros) {
  const std::set<std::string_view> unit_views(units.begin(), units.end());
  std::vector<candidates::Candidate> fresh = candidates::unit_tables(index, index.symbols_named(unit_views)).candidates;
  std::erase_if(units_, [&](const candidates::Candidate& unit) { return units.contains(unit.label); });
  std::vector<candidates::Candidate> merged;
  merged.reserve(units_.size() + fresh.size());
  std::ranges::merge(units_, fresh, std::back_inserter(merged), candidates::name_less, &candidates::Candidate::label,
                     &candidates::Candidate::label);
  units_ = std::move(merged);
  unit_masks_.clear();
  for (const candidates::Candidate& unit : units_) unit_masks_.push_back(candidates::mask_of(unit.label));

  for (const std::string& name : units) {
    const auto defs = index.units(name);
    const bool exists = std::ranges::any_of(defs, [](const auto& def) { return def.is_instantiable(); });
    const auto at = std::ranges::lower_bound(unit_names_, name);
    const bool present = at != unit_names_.end() && *at == name;
    if (present && !exists) unit_names_.erase(at);
    if (!present && exists) unit_names_.insert(at, name);
  }

  std::vector<candidates::Macro> renewed;
  for (const std::string& name : macros) {
    const auto defines = index.find_define(name);
    if (!defines.empty()) renewed.push_back(candidates::macro_of(*defines.front().define));
  }
  std::ranges::stable_sort(renewed, candidates::name_less, &candidates::Macro::name);
  std::erase_if(macros_, [&](const candidates::Macro& macro) { return macros.contains(macro.name); });
  std::vector<candidates::Macro> all;
  std::ranges::merge(macros_, renewed, std::back_inserter(all), candidates::name_less, &candidates::Macro::name,
                     &candidates::Macro::name);
  macros_ = std::move(all);
}

std::span<const candidates::Macro> Candidates::macros(std::string_view prefix) const {
  const auto first = std::ranges::partition_point(
      macros_, [&](const candidates::Macro& macro) { return candidates::lowered_less(macro.name, prefix); });
  auto last = first;
  const auto starts = [&](const std::string& name) {
    return name.size() >= prefix.size() && std::ranges::equal(std::string_view(name).substr(0, prefix.size()), prefix,
                                                              {}, base::to_lower, base::to_lower);
  };
  while (last != macros_.end() && starts(last->name)) ++last;
  return {first, last};
}

std::optional<std::vector<std::string_view>> Candidates::words_of(const base::Path& path) const {
  const auto found = file_words_.find(path);
  if (found == file_words_.end()) return std::nullopt;
  std::vector<std::string_view> words;
  words.reserve(found->second.size());
  for (const Counted* word : found->second) words.emplace_back(word->first);
  return words;
}

bool Candidates::has_module(std::string_view name) const { return std::ranges::binary_search(unit_names_, name); }

}  // namespace tarvex_server::state
