#include "vlog_linter/violation.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "base/result.hpp"
#include "base/utf8.hpp"

namespace vlog_linter {
namespace {

using Ordered = std::vector<const Edit*>;

// The edits in text order, or none when they cannot all be made: half a fix is worse than no fix.
Ordered usable_edits(const Fix& fix, std::string_view text) {
  Ordered edits;
  for (const Edit& edit : fix.edits) edits.push_back(&edit);
  std::ranges::stable_sort(edits, {}, &Edit::range);

  std::uint32_t previous_end = 0;
  for (const Edit* edit : edits) {
    const auto [start, end] = edit->range;
    if (start < previous_end || end < start) return {};
    if (!base::is_char_boundary(text, start) || !base::is_char_boundary(text, end)) return {};
    previous_end = end;
  }
  return edits;
}

std::uint32_t counted(std::size_t size) {
  base::ensure(size <= std::numeric_limits<std::uint32_t>::max(), "a finding's text or fix is too long");
  return static_cast<std::uint32_t>(size);
}

}  // namespace

Text::Text(std::string_view made) {
  if (made.empty()) return;
  size_ = counted(made.size());
  char* const owned = new char[size_];
  std::memcpy(owned, made.data(), size_);
  data_ = owned;
  owned_ = true;
}

Edits::Edits(std::span<const Edit> edits) {
  size_ = counted(edits.size());
  if (size_ == 1) {
    std::construct_at(&one_, edits.front());
  } else if (size_ > 1) {
    auto many = std::make_unique<Edit[]>(size_);
    std::ranges::copy(edits, many.get());
    many_ = many.release();
  }
}

Edits::Edits(std::vector<Edit> edits) {
  size_ = counted(edits.size());
  if (size_ == 1) {
    std::construct_at(&one_, std::move(edits.front()));
  } else if (size_ > 1) {
    auto many = std::make_unique<Edit[]>(size_);
    std::ranges::move(edits, many.get());
    many_ = many.release();
  }
}

void Edits::take(Edits& other) noexcept {
  if (other.size_ == 1) {
    std::construct_at(&one_, std::move(other.one_));
    std::destroy_at(&other.one_);
  } else {
    many_ = other.many_;
  }
  size_ = std::exchange(other.size_, 0);
}

void Edits::clear() noexcept {
  if (size_ == 1) {
    std::destroy_at(&one_);
  } else if (size_ > 1) {
    delete[] many_;
  }
  size_ = 0;
}

std::string_view word_of(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Style:
      break;
  }
  return "style";
}

std::string_view word_of(Applicability applicability) {
  return applicability == Applicability::Safe ? "safe" : "unsafe";
}

std::optional<Severity> severity_of(std::string_view word) {
  for (const Severity severity : Severities) {
    if (word_of(severity) == word) return severity;
  }
  return std::nullopt;
}

AppliedFixes apply_fixes(std::string_view text, std::span<const Violation> violations, Applicability up_to) {
  std::vector<Ordered> fixes;
  for (const Violation& violation : violations) {
    if (!violation.fix || violation.fix->applicability > up_to) continue;
    if (Ordered edits = usable_edits(*violation.fix, text); !edits.empty()) fixes.push_back(std::move(edits));
  }
  std::ranges::stable_sort(fixes, {}, [](const Ordered& edits) { return edits.front()->range.start; });

  AppliedFixes applied;
  std::uint32_t copied = 0;
  for (const Ordered& edits : fixes) {
    if (edits.front()->range.start < copied) continue;
    for (const Edit* edit : edits) {
      applied.text.append(TextRange{copied, edit->range.start}.slice(text)).append(edit->replacement);
      copied = edit->range.end;
    }
    ++applied.count;
  }
  applied.text.append(text.substr(copied));
  return applied;
}

}  // namespace vlog_linter
