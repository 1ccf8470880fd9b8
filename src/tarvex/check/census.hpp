// What the files of a check run tell about each other, for the rules that look beyond one file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarvex/gather.hpp"
#include "tarvex/pool.hpp"
#include "vlog_linter/oracle.hpp"

namespace tarvex {

// Read once before any file is linted, and never updated, not even by `--fix`.
class Census {
 public:
  struct Wants {
    bool interfaces = false;  // of modules, interfaces and programs
    bool exports = false;     // of packages
  };

  // A file that cannot be read, or does not lex, tells nothing. An exception leaves by the pool.
  static Census of(std::span<const Job> jobs, const Pool& pool, Wants wants);

  // In how many files the word stands, inside macro uses and directives too.
  std::uint32_t files_with(std::string_view word) const;
  // None when no file declares the unit, or two declare it differently, or its header cannot be read whole.
  std::optional<vlog_linter::ModuleInterface> interface_of(std::string_view unit) const;
  vlog_semantic::imports::Exports exports_of(std::string_view package) const;

 private:
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  template <class Value>
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

  Map<std::uint32_t> words_;
  Map<std::optional<vlog_linter::ModuleInterface>> interfaces_;
  Map<std::optional<std::vector<std::string>>> exports_;  // none when declared twice or passing on other names
};

// What the other files of the run know, as one file sees it.
class Elsewhere final : public vlog_linter::MentionOracle {
 public:
  // `own_words` are those of the file that is linted, ascending.
  Elsewhere(const Census& census, std::span<const std::string_view> own_words)
      : census_(census), own_words_(own_words) {}

  bool mentioned_elsewhere(std::string_view name) const override;
  std::optional<vlog_linter::ModuleInterface> module_interface(std::string_view name) const override;
  vlog_semantic::imports::Exports package_exports(std::string_view name) const override;

 private:
  const Census& census_;
  std::span<const std::string_view> own_words_;
};

}  // namespace tarvex
