// The declaration a rename is about.
#pragma once

#include <cstddef>
#include <string>

#include "vlog_parser/span.hpp"
#include "vlog_semantic/model.hpp"

namespace vlog_refactor::rename {

struct Target {
  std::string name;                  // as the declaration spells it
  std::size_t file = 0;              // the declaring file's position in the scope
  vlog_parser::TextRange at;         // the occurrence that the request pointed at, in the requesting file
  vlog_semantic::SymbolId symbol{};  // in the declaring file's model
};

}  // namespace vlog_refactor::rename
