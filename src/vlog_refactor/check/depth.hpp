// How far the checks follow items and statements nested in each other: deeper ones are not looked into, so that
// a generated file's nesting cannot exhaust the stack.
#pragma once

namespace vlog_refactor::check {

inline constexpr int MaxDepth = 512;

}  // namespace vlog_refactor::check
