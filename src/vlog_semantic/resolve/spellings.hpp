// Building the lists of candidate spellings. Equal lists are kept once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/model.hpp"
#include "vlog_semantic/names.hpp"

namespace vlog_semantic::resolve {

class SpellingPool {
 public:
  Spellings only(std::string_view spelling);
  Spellings only(std::string_view prefix, std::string_view name);

 private:
  friend class SpellingList;

  NameId join(std::string_view prefix, std::string_view name);
  Spellings keep(std::span<const NameId> spellings);

  NameTable texts_;
  base::Arena arena_;
  base::FlatMap<std::string_view, Spellings> lists_;  // by the bytes of the ids that a list was made from
  std::vector<bool> taken_;                           // by text; all false between two lists
  std::string joined_;
};

class SpellingList {
 public:
  explicit SpellingList(SpellingPool& pool) : pool_(pool) {}

  SpellingList& add(std::string_view spelling);
  SpellingList& add(Spellings spellings);
  // `prefix::name`
  SpellingList& add(std::string_view prefix, std::string_view name);
  SpellingList& add(Spellings prefixes, std::string_view name);

  // In the order they were added, each once.
  Spellings done() const { return pool_.keep(spellings_); }

 private:
  SpellingPool& pool_;
  std::vector<NameId> spellings_;
};

// `c` of `p::c`.
std::string_view last_segment(std::string_view path);

}  // namespace vlog_semantic::resolve
