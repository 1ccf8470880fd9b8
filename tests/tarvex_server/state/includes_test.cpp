#include "tarvex_server/state/includes.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tarvex_server/state/workspace.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_server::state {
namespace {

using includes::Include;

TEST(Includes, DirectivesBeginTheirLines) {
  struct Case {
    const char* line;
    std::optional<Include> include;
  };
  const std::vector<Case> cases = {
      {" \t`include \"a.svh\" // why\n", Include{"a.svh", {11, 18}, {2, 18}, false}},
      {"`include<b/c.svh>", Include{"b/c.svh", {8, 17}, {0, 17}, true}},
      {"`include \"open\n", std::nullopt},
      {"`include \"\"", std::nullopt},
      {"`include `FILE", std::nullopt},
      {"`includes \"a.svh\"", std::nullopt},
      {"// `include \"a.svh\"", std::nullopt},
      {"x `include \"a.svh\"", std::nullopt},
  };
  for (const Case& test : cases) EXPECT_EQ(includes::include_on_line(test.line, 0), test.include) << test.line;

  const std::string text = "module m;\n/*\n`include \"in_comment.svh\"\n*/\n  `include <x.svh>\nendmodule";
  const std::vector<Include> found = includes::scan(text);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "in_comment.svh");
  EXPECT_EQ(text.substr(found[1].range.start, found[1].range.end - found[1].range.start), "`include <x.svh>");
  EXPECT_TRUE(includes::scan("").empty());

  // The first line, a keyword after other text, two on one line, and a last line without a line feed.
  const std::string edges =
      "`include \"first.svh\"\nx `include \"no.svh\"\n`include \"a.svh\" `include \"b.svh\"\n`include \"last.svh\"";
  std::vector<std::string> names;
  for (const Include& include : includes::scan(edges)) {
    names.push_back(include.name);
    EXPECT_EQ(edges.substr(include.range.start, 8), "`include") << include.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first.svh", "a.svh", "last.svh"}));
}

TEST(Includes, TheDirectiveUnderACaret) {
  const std::string text = "wire w;\n`include \"a.svh\"\n";
  const vlog_parser::LineIndex lines(text);
  const auto name_at = [&](std::uint32_t offset) {
    const auto include = includes::include_at(text, lines, offset);
    return include ? include->name : "none";
  };
  EXPECT_EQ(name_at(8), "a.svh");   // the backtick
  EXPECT_EQ(name_at(23), "a.svh");  // the closing quote
  EXPECT_EQ(name_at(24), "none");   // after it
  EXPECT_EQ(name_at(3), "none");    // another line
  EXPECT_EQ(name_at(900), "none");  // past the end
}

TEST(IncludeGraph, ResolvesNextToTheFileThenInTheDirectories) {
  support::TempDir dir({{"rtl/defs.svh", ""}, {"inc/defs.svh", ""}, {"inc/only.svh", ""}, {"rtl/sub/x.sv", ""}});
  const std::vector<base::Path> dirs = {base::Path(dir.absolute("inc"))};
  const base::Path top(dir.absolute("rtl/top.sv"));
  const auto resolve = [&](const char* line, const std::optional<base::Path>& including) -> std::string {
    IncludeGraph graph;
    graph.absorb_includes(dirs, {}, {});
    const auto found = graph.found(including, *includes::include_on_line(line, 0));
    return found ? found->bytes() : "none";
  };
  EXPECT_EQ(resolve("`include \"defs.svh\"", top), dir.absolute("rtl/defs.svh"));
  EXPECT_EQ(resolve("`include <defs.svh>", top), dir.absolute("inc/defs.svh"));
  EXPECT_EQ(resolve("`include \"defs.svh\"", std::nullopt), dir.absolute("inc/defs.svh"));
  EXPECT_EQ(resolve("`include \"sub/../defs.svh\"", top), dir.absolute("rtl/defs.svh"));
  EXPECT_EQ(resolve(("`include \"" + dir.absolute("inc/only.svh") + "\"").c_str(), std::nullopt),
            dir.absolute("inc/only.svh"));
  EXPECT_EQ(resolve("`include \"sub\"", top), "none");  // a directory is no file
  EXPECT_EQ(resolve("`include \"missing.svh\"", top), "none");
}

// A project's directives resolved on pools of any size make the graph that one thread makes: next to the file, in
// the first directory that holds the name, nowhere; a file that has lost its directives leaves the graph.
TEST(IncludeGraph, ResolvesAScanOnAPoolAsOneThreadDoes) {
  support::TempDir dir({{"rtl/local.svh", ""},
                        {"inc1/local.svh", ""},
                        {"inc1/both.svh", ""},
                        {"inc2/both.svh", ""},
                        {"inc2/two.svh", ""},
                        {"rtl/old.svh", ""}});
  const std::vector<base::Path> dirs = {base::Path(dir.absolute("inc1")), base::Path(dir.absolute("inc2"))};
  struct Kind {
    const char* text;
    std::vector<std::string> reached;
  };
  const Kind kinds[] = {
      {"`include \"local.svh\"\n", {"rtl/local.svh"}},
      {"`include \"both.svh\"\n", {"inc1/both.svh"}},
      {"`include \"missing.svh\"\n  `include \"two.svh\"\n", {"inc2/two.svh"}},
      {"`include <local.svh>\n`include \"local.svh\"\n", {"inc1/local.svh", "rtl/local.svh"}},
      {"module m; endmodule\n", {}},
  };
  constexpr std::size_t Files = 60;
  std::vector<base::Path> known;
  std::vector<std::pair<base::Path, std::vector<Include>>> old, now;
  std::map<base::Path, std::vector<base::Path>> expected;
  for (std::size_t file = 0; file < Files; ++file) {
    const Kind& kind = kinds[file % std::size(kinds)];
    const base::Path path(dir.absolute(fmt::format("rtl/m{:02}.sv", file)));
    known.push_back(path);
    old.emplace_back(path, includes::scan("`include \"old.svh\"\n"));
    now.emplace_back(path, includes::scan(kind.text));
    for (const std::string& reached : kind.reached) expected[path].emplace_back(dir.absolute(reached));
  }
  for (const std::size_t threads : {0, 1, 3, 8}) {
    std::optional<base::Pool> pool;
    if (threads != 0) pool.emplace(threads);
    IncludeGraph graph;
    graph.absorb_includes(dirs, known, old, pool ? &*pool : nullptr);
    EXPECT_EQ(graph.targets().size(), Files) << threads;
    graph.absorb_includes(dirs, known, now, pool ? &*pool : nullptr);
    EXPECT_EQ(graph.targets(), expected) << threads;
    EXPECT_EQ(graph.respelled(), expected) << threads;
    EXPECT_EQ(graph.directives().size(), Files - Files / std::size(kinds)) << threads;
    for (const auto& [path, directives] : now) {
      const auto held = graph.directives().find(path);
      EXPECT_EQ(held == graph.directives().end() ? std::vector<Include>() : held->second, directives) << threads;
    }
  }
}

TEST(IncludeGraph, FollowsFilesThatComeAndGo) {
  support::TempDir dir({{"a.sv", "`include \"h.svh\"\n`include \"gone.svh\"\n"}, {"h.svh", ""}, {"b.sv", ""}});
  const base::Path a(dir.absolute("a.sv")), h(dir.absolute("h.svh")), b(dir.absolute("b.sv"));
  IncludeGraph graph;
  graph.absorb_includes({}, std::vector{a, b, h}, {{a, includes::scan(dir.read("a.sv"))}});
  EXPECT_EQ(graph.respelled().at(a), std::vector<base::Path>{h});

  dir.write("GONE.svh", "");
  // Only a file whose directives name it is resolved again; a file system that tells case finds nothing.
  graph.refresh_naming(base::Path(dir.absolute("GONE.svh")));
  EXPECT_EQ(graph.targets().at(a).size(), 1u);
  dir.write("gone.svh", "");
  graph.refresh_naming(base::Path(dir.absolute("gone.svh")));
  EXPECT_EQ(graph.targets().at(a).size(), 2u);

  graph.remove_file(a, std::vector{b, h});
  EXPECT_FALSE(graph.targets().contains(a));
  EXPECT_FALSE(graph.directives().contains(a));
  EXPECT_FALSE(graph.respelled().contains(a));
}

TEST(IncludeGraph, TakesTheIndexSpellingOnlyWhenOneFileHasIt) {
  IncludeGraph graph;
  graph.relearn(std::vector{base::Path("/p/Defs.svh"), base::Path("/p/x/A.sv"), base::Path("/p/x/a.sv")});
  EXPECT_EQ(graph.as_the_index_spells_it(base::Path("/p/DEFS.svh")), base::Path("/p/Defs.svh"));
  EXPECT_EQ(graph.as_the_index_spells_it(base::Path("/p/x/A.SV")), base::Path("/p/x/A.SV"));
  EXPECT_EQ(graph.as_the_index_spells_it(base::Path("/p/x/a.sv")), base::Path("/p/x/a.sv"));
}

TEST(IncludeGraph, ReachableFilesOfAnOpenDocumentEndOnCycles) {
  support::TempDir dir({{"one.svh", "`include \"two.svh\"\n"}, {"two.svh", "`include \"one.svh\"\n"}, {"x.svh", ""}});
  Workspace workspace;
  const base::Path one(dir.absolute("one.svh")), two(dir.absolute("two.svh"));
  workspace.includes.absorb_includes(
      {}, std::vector{one, two},
      {{one, includes::scan(dir.read("one.svh"))}, {two, includes::scan(dir.read("two.svh"))}});
  const Document& document = workspace.install_document(
      "file:///top", Document::analysed(base::Path(dir.absolute("top.sv")),
                                        "`include \"one.svh\"\n`include \"nowhere.svh\"\n", workspace.index()));
  EXPECT_EQ(includes::reachable_from(workspace, document), (std::set<base::Path>{one, two}));
  EXPECT_EQ(includes::resolved(workspace, document, includes::scan(document.text())).size(), 1u);

  const Document& unnamed = workspace.install_document(
      "untitled:1", Document::analysed(std::nullopt, "`include \"x.svh\"\n", workspace.index()));
  EXPECT_TRUE(includes::reachable_from(workspace, unnamed).empty());
}

TEST(Includes, LinksOfTheDirectivesThatResolve) {
  support::TempDir dir({{"inc/defs.svh", ""}});
  Workspace workspace;
  workspace.includes.absorb_includes({base::Path(dir.absolute("inc"))}, {}, {});
  const Document& document = workspace.install_document(
      "file:///top", Document::analysed(base::Path(dir.absolute("top.sv")),
                                        "`include \"nowhere.svh\"\n  `include \"defs.svh\"\n", workspace.index()));
  const auto links =
      includes::document_links(document, includes::resolved(workspace, document, includes::scan(document.text())));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].start, (vlog_parser::Utf16Position{1, 11}));
  EXPECT_EQ(links[0].end, (vlog_parser::Utf16Position{1, 21}));
  EXPECT_EQ(links[0].target, "file://" + dir.absolute("inc/defs.svh"));
  EXPECT_EQ(links[0].tooltip, dir.absolute("inc/defs.svh"));
}

}  // namespace
}  // namespace tarvex_server::state
