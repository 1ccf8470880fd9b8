// The second walk of the tree. All declarations are known by then, so a use before one resolves like a use after it.
#pragma once

#include "vlog_semantic/bind/bind.hpp"

namespace vlog_semantic::resolve {

// Fills the model's references and the sites.
void resolve(const ast::SourceFile& file, const bind::Bindings& bindings, Semantics& model, Storage& storage);

}  // namespace vlog_semantic::resolve
