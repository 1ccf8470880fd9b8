// The root of the tree.
#pragma once

#include <memory>

#include "base/arena.hpp"
#include "vlog_parser/ast/item.hpp"
#include "vlog_parser/ast/randsequence.hpp"
#include "vlog_parser/lexer.hpp"

namespace vlog_parser::ast {

struct StmtsFragment {
  List<Stmt> stmts;
};

struct EnumMembersFragment {
  List<EnumMember> members;
  List<ListDirective> directives;
};

struct CoverItemsFragment {
  List<CoverItem> items;
};

// The content of a file that is meant to be included in the middle of something else.
using Fragment = OneOf<StmtsFragment, EnumMembersFragment, CoverItemsFragment>;

// How often a construct that the grammar covers only in part was understood, and how often it was kept as text.
struct ParseCounters {
  std::uint32_t constraints_verbatim = 0;
  std::uint32_t covergroups_structured = 0;
  std::uint32_t covergroups_verbatim = 0;
  std::uint32_t prop_seq_structured = 0;
  std::uint32_t prop_seq_verbatim = 0;
  std::uint32_t assertions_structured = 0;
  std::uint32_t assertions_verbatim = 0;
};

// Owns its nodes, which keep their addresses when it is moved.
struct SourceFile {
  List<Item> items;  // empty for a fragment
  Comments trailing_comments;
  std::optional<Fragment> fragment;
  TextRange range;
  ParseCounters counters;

  std::shared_ptr<const SourceText> source;
  base::Arena arena;

  std::string_view text() const { return source->text; }
};

}  // namespace vlog_parser::ast
