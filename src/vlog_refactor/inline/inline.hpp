// Inlining one instance: the instantiation is replaced by a copy of the module's body, rewritten for the place it
// now stands in. The module itself and its other instances stay as they are.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/inline/render.hpp"
#include "vlog_refactor/inline/site.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::inlining {

base::Result<RefactorEdit> inline_module(std::span<const scope::Source> sources, const base::Path& path,
                                         std::uint32_t offset, scope::KnownFacts* known = nullptr,
                                         scope::Naming naming = {});
std::vector<std::string> warnings(const site::Site& site, const render::Inlined& inlined);

}  // namespace vlog_refactor::inlining
