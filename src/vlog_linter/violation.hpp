// A finding, and the repair that may come with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/span.hpp"

namespace vlog_linter {

using vlog_parser::TextRange;

enum class Severity : std::uint8_t { Error, Warning, Style };

inline constexpr Severity Severities[] = {Severity::Error, Severity::Warning, Severity::Style};

// An unsafe fix can change what the code does, so it is applied only on request.
enum class Applicability : std::uint8_t { Safe, Unsafe };

// "error", "warning", "style"; "safe", "unsafe"
std::string_view word_of(Severity severity);
std::string_view word_of(Applicability applicability);
std::optional<Severity> severity_of(std::string_view word);

struct Edit {
  TextRange range;
  std::string replacement;

  static Edit insert(std::uint32_t offset, std::string text) { return {TextRange::empty_at(offset), std::move(text)}; }
  static Edit remove(TextRange range) { return {range, {}}; }
};

struct Fix {
  std::vector<Edit> edits;
  Applicability applicability = Applicability::Safe;
};

struct Violation {
  std::string message;
  std::optional<Fix> fix;
  std::string_view rule;  // a name of the registry
  TextRange range;        // its start decides the line that a waiver must cover
  Severity severity = Severity::Warning;
};

struct AppliedFixes {
  std::string text;
  std::size_t count = 0;
};

// Applies the safe fixes, or with `Applicability::Unsafe` all of them. Of two that overlap the earlier one wins; the
// other is found again by the next lint. The result is not checked: vlog_fixer does that.
AppliedFixes apply_fixes(std::string_view text, std::span<const Violation> violations,
                         Applicability up_to = Applicability::Safe);

}  // namespace vlog_linter
