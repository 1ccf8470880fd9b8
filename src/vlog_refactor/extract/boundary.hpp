// The surface of the module an extraction creates: which names declared around the moved items become its ports,
// in which direction, which parameters and package imports it takes along, and every crossing it refuses because
// nothing faithful could express it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/extract/flow.hpp"
#include "vlog_refactor/extract/region.hpp"
#include "vlog_refactor/extract/render.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_refactor::extract::boundary {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

// A package the same file declares, and its range.
using Package = std::pair<std::string, TextRange>;

std::vector<Package> packages(ast::List<ast::Item> items);

// Which language each side of the cut is written in: a file ending in `.v` is Verilog, any other SystemVerilog.
struct Languages {
  bool verilog_source = false;  // the enclosing module's file
  bool verilog_module = false;  // the file the new module goes into
};

struct Crossing {
  std::vector<render::Port> ports;    // as the enclosing module declares them
  std::vector<render::Param> params;  // likewise
  std::vector<std::string> imports;   // `p::*` or `p::x`, without repeats
  // In a Verilog file only a net can be driven by an instance: each `reg` of the enclosing module that the new
  // instance drives, respelled `wire`.
  std::vector<TextEdit> nets;

  // `index` tells which type names are interfaces; `new_file` that the module will have a file of its own.
  static base::Result<Crossing> read(std::string_view text, const vlog_semantic::Semantics& semantics,
                                     const region::Region& region, const flow::Flow& flow,
                                     const std::vector<Package>& packages, bool new_file, Languages languages = {},
                                     const vlog_semantic::workspace::WorkspaceIndex* index = nullptr);

  std::vector<std::string> warnings(std::string_view new_name, std::optional<std::string_view> new_file_name,
                                    std::string_view source_name) const;
};

// The leftmost word of the dotted chain that ends just before the offset: `a` of `a.b.c` before `c`.
std::optional<std::string> access_head(std::string_view text, std::uint32_t offset);

}  // namespace vlog_refactor::extract::boundary
