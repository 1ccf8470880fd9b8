#include "vlog_formatter/scope.hpp"

#include <algorithm>
#include <ranges>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_formatter {
namespace {

using vlog_parser::Comment;
using vlog_parser::Comments;

class ScopeBuilder {
 public:
  ScopeBuilder(std::string_view text, std::span<const fence::Region> regions) : source_(text), regions_(regions) {}

  template <class Node>
  Scope scope(ast::List<Node> nodes, Comments closing) const {
    Scope scope{.nodes = nodes, .closing = closing};
    scope.members.reserve(nodes.size());
    for (const Node& node : nodes) {
      Member member{.range = node.range,
                    .extent = {extent_start(node.meta, node.range, scope.members), source_.line_tail(node.range.end)}};
      if constexpr (std::is_same_v<Node, ast::Item>) member.item = &node;
      if constexpr (!std::is_same_v<Node, ast::CaseItem>) member.is_directive = node.template is<ast::Directive>();
      add_scopes(node, member.scopes);
      scope.members.push_back(std::move(member));
    }
    if (!closing.empty()) scope.range = {closing.front().range.start, closing.back().range.end};
    if (!nodes.empty()) {
      scope.range = {scope.members.front().extent.start, std::max(scope.range.end, scope.members.back().extent.end)};
    }
    return scope;
  }

  Scope whole_text() const {
    const TextRange all{source_.skip_space(source_.byte_order_mark().size()), source_.skip_space_back(source_.size())};
    return {.members = {{.range = all, .extent = all}}, .range = all};
  }

 private:
  std::uint32_t extent_start(const ast::Meta& meta, TextRange range, std::span<const Member> earlier) const {
    const fence::Region* region = earlier.empty() ? nullptr : fence::region_at(regions_, earlier.back().range.start);
    std::uint32_t start = range.start;
    std::uint32_t next = range.start;
    for (const Comment& comment : meta->leading_comments | std::views::reverse) {
      if (comment.range.start > range.start) continue;  // among the attributes
      const bool adjacent = comment.range.end <= next && base::trim(source_.slice(comment.range.end, next)).empty();
      if (!adjacent || (region && comment.range.start < region->end)) break;
      next = comment.range.start;
      if (source_.is_first_on_line(next)) start = next;
    }
    return start;
  }

  void add_scopes(const ast::Item& item, std::vector<Scope>& out) const {
    item.visit(base::Overloaded{
        [&](const ast::ModuleDecl& module) { out.push_back(scope(module.items, module.before_end)); },
        [&](const ast::PackageDecl& package) { out.push_back(scope(package.items, package.end_comments)); },
        [&](const ast::ClassDecl& decl) { out.push_back(scope(decl.items, decl.end_comments)); },
        [&](const ast::GenerateRegion& region) { out.push_back(scope(region.items, region.before_end)); },
        [&](const ast::GenBlock& block) { add_scopes(block, out); },
        [&](const ast::AssertionDecl& assertion) {
          for (const ast::Stmt* stmt : {assertion.action.pass_stmt, assertion.action.else_stmt}) {
            if (stmt) add_scopes(*stmt, out);
          }
        },
        [&](const auto&) {
          if (const ast::Subroutine* routine = item.subroutine()) {
            out.push_back(scope(routine->body, routine->end_comments));
          } else if (const ast::Stmt* body = item.procedure_body()) {
            add_scopes(*body, out);
          } else {
            ast::for_each_gen_block(item, [&](const ast::GenBlock& block) { add_scopes(block, out); });
          }
        },
    });
  }

  void add_scopes(const ast::GenBlock& block, std::vector<Scope>& out) const {
    if (block.has_begin) return out.push_back(scope(block.items, block.before_end));
    for (const ast::Item& item : block.items) add_scopes(item, out);
  }

  void add_scopes(const ast::CaseItem& item, std::vector<Scope>& out) const { add_scopes(*item.stmt, out); }

  void add_scopes(const ast::Stmt& stmt, std::vector<Scope>& out) const {
    stmt.visit(base::Overloaded{
        [&](const ast::Block& block) { out.push_back(scope(block.stmts, block.end_comments)); },
        [&](const ast::Fork& fork) { out.push_back(scope(fork.block.stmts, fork.block.end_comments)); },
        [&](const ast::Case& selection) { out.push_back(scope(selection.items, selection.end_comments)); },
        [&](const ast::RandCase& selection) { out.push_back(scope(selection.items, selection.end_comments)); },
        [](const ast::RandSequence&) {},
        [&](const auto&) { ast::for_each_child_stmt(stmt, [&](const ast::Stmt& child) { add_scopes(child, out); }); },
    });
  }

  Source source_;
  std::span<const fence::Region> regions_;
};

}  // namespace

bool Member::is_unit_with_body() const {
  return item && item->is<ast::ModuleDecl, ast::PackageDecl>() && !scopes.front().members.empty();
}

Scope file_scope(const ast::SourceFile& file, std::span<const fence::Region> regions) {
  const ScopeBuilder builder(file.text(), regions);
  if (!file.fragment) return builder.scope(file.items, file.trailing_comments);
  const auto* statements = file.fragment->get_if<ast::StmtsFragment>();
  return statements ? builder.scope(statements->stmts, file.trailing_comments) : builder.whole_text();
}

}  // namespace vlog_formatter
