#include <filesystem>

#include <gmock/gmock.h>

#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/server.hpp"
#include "tarvex_server/state/includes.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_server::server {
namespace {

// A watched change to a file that no scope takes still reaches the directives that name it: the header of a
// project file's `include appears and vanishes on disk.
TEST(WatchedFiles, AHeaderOutsideTheScopeIsFoundAndLostByTheDirectivesThatNameIt) {
  support::TempDir dir({{"rtl/a.sv", "`include \"defs.inc\"\nmodule a;\nendmodule\n"}});
  std::pair<Sender, Receiver> out = Channel<Message>::make();
  std::pair<Sender, Receiver> in = Channel<Message>::make();
  Server server{Connection{out.first, in.second}, in.second, Handover{}};
  const base::Path a(dir.absolute("rtl/a.sv"));
  const base::Path header(dir.absolute("rtl/defs.inc"));
  server.workspace.includes.absorb_includes({}, std::vector{a}, {{a, state::includes::scan(dir.read("rtl/a.sv"))}});
  const auto targets = [&] {
    const auto found = server.workspace.includes.targets().find(a);
    return found == server.workspace.includes.targets().end() ? std::vector<base::Path>{} : found->second;
  };
  const auto event = [&](int type) {
    const Json change = {{"uri", protocol::uri::path_to_uri(header)->text()}, {"type", type}};
    EXPECT_TRUE(server.process_batch(
        {Notification{"workspace/didChangeWatchedFiles", Json{{"changes", Json::array({change})}}}}));
  };
  ASSERT_THAT(targets(), testing::IsEmpty());

  dir.write("rtl/defs.inc", "`define W 4\n");
  event(1);
  EXPECT_THAT(targets(), testing::ElementsAre(header));

  std::filesystem::remove(header.bytes());
  event(3);
  EXPECT_THAT(targets(), testing::IsEmpty());
}

}  // namespace
}  // namespace tarvex_server::server
