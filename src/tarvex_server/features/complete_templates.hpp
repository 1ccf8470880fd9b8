// Ready-made constructs offered by completion: fixed tables of lines in the editor's snippet syntax, rendered for
// the caret's line, or as plain text for clients without snippets and for the preview.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/path.hpp"
#include "tarvex_server/features/complete_items.hpp"
#include "vlog_refactor/instantiate.hpp"

namespace tarvex_server::features::completion::templates {

enum class Context : std::uint8_t { Statement, ElseArm, ModuleItem, Declaration };

struct Line {
  std::uint8_t level = 0;
  std::string_view text;
};

struct Template {
  std::string_view label;
  std::string_view trigger;
  std::string_view description;
  std::span<const Line> body;
  Context context = Context::Statement;
};

// SystemVerilog for a file name ending in `.sv` or `.svh`, whatever the case; Verilog otherwise.
bool dialect(const std::optional<base::Path>& path);

std::span<const Template> statement_table();
std::span<const Template> dialect_table(bool system_verilog);

// The first line continues at the word; later lines get the layout's indent and one unit per level.
std::string render(std::span<const Line> body, const vlog_refactor::instantiate::Layout& layout, bool snippets);

struct Sites {
  bool statement = false;
  bool module_item = false;
};

// Tier '6': the templates whose trigger the prefix begins and whose context fits the sites.
void offer(Items& items, Sites sites, std::string_view prefix, const vlog_refactor::instantiate::Layout& layout,
           bool system_verilog, bool snippets);

}  // namespace tarvex_server::features::completion::templates
