// The queries of a model, and the services that completion asks of it.
#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/vlog_semantic/inspect.hpp"
#include "vlog_semantic/completion.hpp"

namespace {

using namespace vlog_semantic;

std::uint32_t offset_of(std::string_view text, std::string_view marker) {
  return static_cast<std::uint32_t>(text.find(marker));
}

std::string key_of_scope_at(const inspect_semantics::Analysis& analysis, std::string_view text,
                            std::string_view marker) {
  const std::optional<ScopeId> scope = analysis.model.scope_at(offset_of(text, marker));
  if (!scope) return "no scope";
  return analysis.model.member_key(*scope).value_or("none");
}

TEST(Queries, MemberKeysNameTheOwnerChain) {
  const std::string_view text = R"(package p; class c; int k /*c*/; endclass endpackage
module m;
  /*m*/
  if (1) begin : g begin : inner wire w /*inner*/; end end
  typedef struct { struct { logic a /*hdr*/; } hdr; } t;
  function void f(); begin : b int z /*b*/; end endfunction
  initial begin int q /*nameless*/; end
endmodule)";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  EXPECT_EQ(key_of_scope_at(analysis, text, "/*c*/"), "c");
  EXPECT_EQ(key_of_scope_at(analysis, text, "/*m*/"), "m");
  EXPECT_EQ(key_of_scope_at(analysis, text, "/*inner*/"), "m.g.inner");
  EXPECT_EQ(key_of_scope_at(analysis, text, "/*b*/"), "m.f().b");
  EXPECT_EQ(key_of_scope_at(analysis, text, "/*nameless*/"), "none");
  // A struct's scope is closed, so no offset finds it; its key is its owner's.
  bool found = false;
  for (const ScopeId id : analysis.model.scopes.ids()) {
    const Scope& scope = analysis.model.scopes[id];
    if (scope.kind == ScopeKind::Struct && scope.owner && analysis.model.symbols[*scope.owner].name == "hdr") {
      EXPECT_EQ(analysis.model.member_key(id), "t.hdr");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(Queries, FindReferencesSymbolsAndScopesByPlace) {
  const std::string_view text = "module m; wire w; assign w = 1; endmodule\nmodule n; endmodule";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  const Semantics& model = analysis.model;
  const std::optional<SymbolId> w = model.symbol_at(offset_of(text, "w;"));
  ASSERT_TRUE(w);
  EXPECT_EQ(model.symbols[*w].name, "w");
  const std::uint32_t use = offset_of(text, "w = 1");
  ASSERT_TRUE(model.reference_at(use));
  EXPECT_EQ(model.reference_at(use)->resolution.symbol, *w);
  EXPECT_EQ(model.reference_at(use + 1), nullptr);
  EXPECT_THAT(model.references_of(*w), testing::ElementsAre(*model.reference_id_at(use)));
  EXPECT_EQ(model.scope_at(static_cast<std::uint32_t>(text.size())), RootScope);
  EXPECT_EQ(model.instantiable_scope("n"), model.symbols[model.symbols_named("n").front()].body_scope);
  EXPECT_EQ(model.instantiable_scope("w"), std::nullopt);
  EXPECT_THAT(model.symbols_named("nothing"), testing::IsEmpty());
  EXPECT_THAT(model.references_of(SymbolId{999}), testing::IsEmpty());
}

TEST(Queries, OutlinesLookThroughNamelessScopes) {
  const std::string_view text = "module m; wire a; initial begin int x; end if (1) begin wire b; end endmodule";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  std::vector<std::string> lines;
  const auto walk = [&](const auto& self, const std::vector<DocumentSymbol>& level, int depth) -> void {
    for (const DocumentSymbol& node : level) {
      lines.push_back(fmt::format("{}{}", std::string(depth * 2, ' '), analysis.model.symbols[node.symbol].name));
      self(self, node.children, depth + 1);
    }
  };
  walk(walk, analysis.model.outline_of(RootScope), 0);
  EXPECT_THAT(lines, testing::ElementsAre("m", "  a", "  x", "  b"));
}

TEST(Completion, FollowsPathsAndBasesAsFarAsTheFileKnows) {
  const std::string_view text = R"(class a; int k; endclass
class b extends a; endclass
class c extends b; endclass
class d extends outer; endclass
module m; import p::*; c obj; sub u(); t v; endmodule)";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  const Semantics& model = analysis.model;
  const auto class_scope = [&](std::string_view name) {
    return *model.symbols[model.symbols_named(name).front()].body_scope;
  };

  const resolve::ExtendsChain chain = resolve::extends_chain(model, class_scope("c"));
  EXPECT_THAT(chain.scopes, testing::ElementsAre(class_scope("c"), class_scope("b"), class_scope("a")));
  EXPECT_EQ(chain.outside, "");
  EXPECT_EQ(resolve::extends_chain(model, class_scope("d")).outside, "outer");

  const ScopeId module = *model.symbols[model.symbols_named("m").front()].body_scope;
  const std::string_view obj[] = {"obj"};
  EXPECT_EQ(resolve::spine_site(model, module, obj).scope, class_scope("c"));
  const std::string_view instance[] = {"u"};
  const resolve::MemberOwner sub = resolve::spine_site(model, module, instance);
  ASSERT_EQ(sub.outside.size(), 1u);
  EXPECT_EQ(sub.outside[0].name, "sub");
  EXPECT_TRUE(sub.outside[0].hierarchical);
  const std::string_view typed[] = {"v"};
  std::vector<std::string> owners;
  for (const resolve::OutsideOwner& owner : resolve::spine_site(model, module, typed).outside) {
    owners.push_back(fmt::format("{}{}", owner.name, owner.hierarchical ? " h" : ""));
  }
  EXPECT_THAT(owners, testing::ElementsAre("p::t", "t"));
  EXPECT_EQ(resolve::unit_scope(model, module, "c").scope, class_scope("c"));
  EXPECT_EQ(resolve::unit_scope(model, module, "q").outside.at(0).name, "q");
}

}  // namespace

namespace {

// The owner of a symbol's members, as the index keys them.
TEST(Queries, TypeNamesAreOwnerKeys) {
  const std::string_view text =
      R"(interface bus_if; logic s; modport master(input s); clocking cb @(posedge s); input s; endclocking endinterface
module m(bus_if.master bi); fifo #(.W(8)) u(); p::t #(4) v; virtual bus_if vif; logic [3:0] plain; endmodule
package p; class c; covergroup cg; endgroup endclass typedef c#(2) ct; endpackage)";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  std::vector<std::string> lines;
  for (const vlog_semantic::Symbol& symbol : analysis.model.symbols) {
    if (!symbol.type_name.empty()) lines.push_back(fmt::format("{} {}", symbol.name, symbol.type_name));
  }
  EXPECT_THAT(lines, testing::ElementsAre("master bus_if", "cb bus_if", "bi bus_if", "u fifo", "v p::t", "vif bus_if",
                                          "c c", "cg cg", "ct c"));
}

}  // namespace
