// The findings of an open document, kept with the set-up they were found under, and its format-off regions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "vlog_formatter/fence.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/violation.hpp"

namespace tarvex_server::features::lint_snapshot {

// Shared by the slot and everyone who asked; never changed.
using Findings = std::shared_ptr<const std::vector<vlog_linter::Violation>>;

struct WaiverText {
  base::Path path;
  std::string text;

  friend bool operator==(const WaiverText&, const WaiverText&) = default;
};

// Everything besides the document's own text that decides its findings.
struct Key {
  std::vector<std::string_view> rules;  // names of the registry, in the run's order
  std::vector<WaiverText> waiver_files;
  vlog_linter::RuleOptions options;
  std::uint64_t line_length = 0;
  std::uint64_t indent = 0;
  bool has_oracle = false;

  // The fields that change most often come first.
  friend bool operator==(const Key& one, const Key& other);
};

struct Read {
  Findings findings;
  bool hit = false;
};

// One per open document. It holds the findings of one set-up; a new text of the document comes with a new slot.
class Slot {
 public:
  Slot() = default;
  // A slot moves with its document; the lock stays behind, as nobody holds it between calls.
  Slot(Slot&& other) noexcept : held_(std::move(other.held_)) {}
  Slot& operator=(Slot&& other) noexcept {
    held_ = std::move(other.held_);
    return *this;
  }

  // The held findings when they were found under `key`, else those of `compute`, which are then held instead. The
  // lock is never held while `compute` runs.
  Read read_or(const Key& key, base::FunctionRef<std::vector<vlog_linter::Violation>()> compute);

  // When the document's view of the other files is refreshed, what it found before no longer counts.
  void clear();
  bool holds() const;

 private:
  struct Held {
    Key key;
    Findings findings;
  };

  mutable std::mutex lock_;
  std::optional<Held> held_;
};

// The format-off regions of one text of a document, worked out the first time they are asked for.
class FenceCell {
 public:
  // Whether the regions were worked out by this call.
  struct Regions {
    std::span<const vlog_formatter::fence::Region> regions;
    bool computed = false;
  };

  // `text` is the document's; it is the same text at every call.
  Regions of(std::string_view text);

 private:
  std::optional<std::vector<vlog_formatter::fence::Region>> regions_;
};

}  // namespace tarvex_server::features::lint_snapshot
