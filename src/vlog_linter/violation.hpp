// A finding, and the repair that may come with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// A text a finding carries, its message or an edit's replacement. Most are fixed texts of the program, which are
// borrowed and cost no block of their own; a text made for the one finding is held in one of its own.
class Text {
 public:
  constexpr Text() = default;
  // A string literal, which lives as long as the program: borrowed.
  template <std::size_t Size>
  consteval Text(const char (&fixed)[Size]) : data_(fixed), size_(Size - 1) {}
  // Any other text: copied.
  Text(std::string_view made);
  Text(const std::string& made) : Text(std::string_view(made)) {}
  Text(const Text& other) : data_(other.data_), size_(other.size_) {
    if (other.owned_) *this = Text(other.view());
  }
  Text(Text&& other) noexcept
      : data_(std::exchange(other.data_, "")),
        size_(std::exchange(other.size_, 0)),
        owned_(std::exchange(other.owned_, false)) {}
  Text& operator=(Text other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(owned_, other.owned_);
    return *this;
  }
  ~Text() {
    if (owned_) delete[] data_;
  }

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const Text& one, std::string_view other) { return one.view() == other; }

 private:
  const char* data_ = "";
  std::uint32_t size_ = 0;
  bool owned_ = false;
};

struct Edit {
  TextRange range;
  Text replacement;

  static Edit insert(std::uint32_t offset, Text text) { return {TextRange::empty_at(offset), std::move(text)}; }
  static Edit remove(TextRange range) { return {range, {}}; }
};

// The edits of one fix, in the order the rule gave them. The one edit that most fixes have is held in place;
// more are held in one block.
class Edits {
 public:
  Edits() {}
  Edits(std::initializer_list<Edit> edits) : Edits(std::span(edits.begin(), edits.size())) {}
  Edits(std::vector<Edit> edits);
  Edits(const Edits& other) : Edits(std::span(other.begin(), other.size())) {}
  Edits(Edits&& other) noexcept { take(other); }
  Edits& operator=(Edits other) noexcept {
    clear();
    take(other);
    return *this;
  }
  ~Edits() { clear(); }

  const Edit* begin() const { return size_ > 1 ? many_ : &one_; }
  const Edit* end() const { return begin() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Edit& front() const { return *begin(); }
  const Edit& operator[](std::size_t index) const { return begin()[index]; }

 private:
  explicit Edits(std::span<const Edit> edits);
  void take(Edits& other) noexcept;
  void clear() noexcept;

  union {
    Edit one_;    // while there is one
    Edit* many_;  // while there are more
  };
  std::uint32_t size_ = 0;
};

struct Fix {
  Edits edits;
  Applicability applicability = Applicability::Safe;
};

struct Violation {
  Text message;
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
