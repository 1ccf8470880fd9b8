// A scan that runs out of memory leaves a short index: the server answers from what it holds, refuses renames while
// it is short, and the next save scans again and completes it.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/router.hpp"
#include "tarvex_server/server/server.hpp"
#include "tests/support/failing_allocation.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_server::server::short_index {
namespace {

constexpr int Users = 12;

void write_project(const support::TempDir& dir) {
  dir.write("rtl/leaf.sv", "module leaf(input logic d);\nendmodule\n");
  for (int number = 0; number < Users; ++number) {
    dir.write(fmt::format("rtl/user{}.sv", number),
              fmt::format("module user{};\n  logic q;\n  leaf u_leaf(.d(q));\nendmodule\n", number));
  }
}

struct Editor {
  std::pair<Sender, Receiver> out = Channel<Message>::make();
  std::pair<Sender, Receiver> in = Channel<Message>::make();
  const support::TempDir& dir;
  Server server;

  explicit Editor(const support::TempDir& dir)
      : dir(dir),
        server(Connection{out.first, in.second}, in.second, Handover{.roots = {base::Path(dir.absolute(""))}}) {
    ClientSettings settings;
    settings.scope_is_workspace = true;
    settings.persist = false;
    server.apply_settings(settings);
  }

  std::string uri(const std::string& path) const {
    return protocol::uri::path_to_uri(base::Path(dir.absolute(path)))->text();
  }
  void notify(std::string method, Json params) {
    EXPECT_TRUE(server.process_batch({Notification{std::move(method), std::move(params)}}));
  }
  void open(const std::string& path) {
    notify("textDocument/didOpen",
           Json{{"textDocument",
                 {{"uri", uri(path)}, {"languageId", "systemverilog"}, {"version", 0}, {"text", dir.read(path)}}}});
  }
  Response ask(std::string method, Json params) {
    return route_request(server, Request{RequestId(1), std::move(method), std::move(params)}).response;
  }
  // At `leaf` in user0.sv.
  Json at_leaf() const {
    return {{"textDocument", {{"uri", uri("rtl/user0.sv")}}}, {"position", {{"line", 2}, {"character", 3}}}};
  }
  Response references() {
    Json params = at_leaf();
    params["context"] = {{"includeDeclaration", true}};
    return ask("textDocument/references", params);
  }
  Response rename() {
    Json params = at_leaf();
    params["newName"] = "cell";
    return ask("textDocument/rename", params);
  }
};

std::size_t places(const Response& response) {
  return response.outcome ? protocol::readable(*response.outcome).size() : 0;
}

TEST(ShortIndex, AScanThatRunsOutAnswersFromWhatItHasAndTheNextSaveCompletesIt) {
  support::TempDir dir;
  write_project(dir);
  // The declaration and every instance, as a whole scan finds them.
  const std::size_t whole = Users + 1;
  bool short_met = false;
  // Large allocations only, at spread counts, reach the building of the index at the end of the scan.
  for (std::size_t count = 1; count < 4096; count += 1 + count / 4) {
    SCOPED_TRACE(testing::Message() << "allocation " << count);
    Editor editor(dir);
    bool ran_out = false;
    {
      const support::FailingAllocation failing(count, 256);
      editor.server.scan_series();
      ran_out = failing.failed();
    }
    if (!ran_out) {
      EXPECT_FALSE(editor.server.schedule.index_short);
      break;
    }
    editor.open("rtl/user0.sv");
    const Response symbols =
        editor.ask("textDocument/documentSymbol", {{"textDocument", {{"uri", editor.uri("rtl/user0.sv")}}}});
    ASSERT_TRUE(symbols.outcome) << symbols.outcome.error().message;
    EXPECT_FALSE(protocol::readable(*symbols.outcome).empty());
    const Response found = editor.references();
    ASSERT_TRUE(found.outcome) << found.outcome.error().message;
    if (!editor.server.schedule.index_short) continue;
    short_met = true;
    EXPECT_LE(places(found), whole);
    const Response refused = editor.rename();
    ASSERT_FALSE(refused.outcome);
    EXPECT_THAT(refused.outcome.error().message, testing::HasSubstr("ran out of memory"));

    // A save scans the workspace again, and this time it completes.
    editor.notify("textDocument/didSave", Json{{"textDocument", {{"uri", editor.uri("rtl/user0.sv")}}}});
    EXPECT_FALSE(editor.server.schedule.index_short);
    EXPECT_EQ(places(editor.references()), whole);
    const Response renamed = editor.rename();
    ASSERT_TRUE(renamed.outcome) << renamed.outcome.error().message;
  }
  EXPECT_TRUE(short_met) << "no allocation of the scan's index building ran out";
}

}  // namespace
}  // namespace tarvex_server::server::short_index
