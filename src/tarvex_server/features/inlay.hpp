// The names of the ports and parameters that positional values go to, shown before each value: `clk:` before the
// first expression of `m u (c, d)` when `m` declares `clk` first. Only where the mapping is certain.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarvex_server/state/workspace.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_refactor/instantiate.hpp"

namespace tarvex_server::features::inlay {

struct Hint {
  vlog_parser::Utf16Position position;
  std::string label;  // "name:"

  friend bool operator==(const Hint&, const Hint&) = default;
};

// One positional value: its slot in the list, empty slots counted, and where its expression starts.
struct Entry {
  std::size_t slot = 0;
  std::uint32_t offset = 0;
};

enum class List : std::uint8_t { Parameters, Ports };

// The hints of one request over one open document; each module's plan is made at most once.
class Hints {
 public:
  Hints(const state::Workspace& workspace, const state::Document& document, vlog_parser::TextRange range)
      : workspace_(workspace), document_(document), range_(range) {}

  void paint(std::span<const Entry> entries, List list, std::string_view module);
  std::vector<Hint> take() { return std::move(hints_); }
  // How many plans were looked up, for tests of the once-per-module rule.
  std::size_t plans_made() const { return plans_.size(); }

 private:
  const vlog_refactor::instantiate::InstantiationPlan* plan(std::string_view module);

  const state::Workspace& workspace_;
  const state::Document& document_;
  vlog_parser::TextRange range_;
  std::map<std::string, std::optional<vlog_refactor::instantiate::InstantiationPlan>, std::less<>> plans_;
  std::vector<Hint> hints_;
};

// Every hint whose value starts inside the byte range, site by site, parameters before ports.
std::vector<Hint> hints(const state::Workspace& workspace, const state::Document& document,
                        vlog_parser::TextRange range);

}  // namespace tarvex_server::features::inlay
