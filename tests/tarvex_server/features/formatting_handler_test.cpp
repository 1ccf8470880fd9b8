#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/handlers/formatting.hpp"
#include "tarvex_server/server/router.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

struct FormattingServer {
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> out =
      server::Channel<server::Message>::make();
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> in =
      server::Channel<server::Message>::make();
  server::Server server{server::Connection{out.first, in.second}, in.second, server::Handover{}};

  const std::string text = "module a;\nendmodule\n";

  FormattingServer() {
    server.workspace.install_document("file:///a.sv",
                                      state::Document::analysed(std::nullopt, text, server.workspace.index()));
    for (const char* uri : {"file:///a.sv", "file:///b.sv", "file:///c.sv"}) {
      server.formatting.auto_styles.remember(uri, vlog_formatter::Presets[3]);
    }
  }

  bool remembered(const char* uri) const { return server.formatting.auto_styles.remembered(uri) != nullptr; }
  bool stale() {
    return server.formatting.auto_styles
               .concrete("file:///a.sv", *server.workspace.document("file:///a.sv"), {.automatic = true})
               .style.name != "ansi";
  }
};

TEST(AutoStylesFollow, DocumentsThatAreReplacedOrGoneAreInferredAfresh) {
  FormattingServer fixture;
  const auto change = [&](Json change) {
    auto_styles::follow_change(fixture.server.formatting,
                               {{"textDocument", {{"uri", "file:///a.sv"}}}, {"contentChanges", {change}}},
                               [&](std::string_view uri) { return fixture.server.newest_text(uri); });
  };
  change({{"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}},
          {"text", ""}});
  EXPECT_FALSE(fixture.stale());
  change({{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
          {"text", fixture.text}});
  EXPECT_TRUE(fixture.stale());

  auto_styles::forget_renamed(fixture.server.formatting,
                              {{"files", {{{"oldUri", "file:///b.sv"}, {"newUri", "file:///d.sv"}}}}});
  EXPECT_FALSE(fixture.remembered("file:///b.sv"));
  EXPECT_TRUE(fixture.remembered("file:///c.sv"));
  auto_styles::follow_watched_files(fixture.server.formatting,
                                    {{"changes", {{{"uri", "file:///rtl/other.toml"}, {"type", 2}}}}});
  EXPECT_TRUE(fixture.remembered("file:///c.sv"));
  auto_styles::follow_watched_files(fixture.server.formatting,
                                    {{"changes", {{{"uri", "file:///rtl/tarvex.toml"}, {"type", 2}}}}});
  EXPECT_FALSE(fixture.remembered("file:///c.sv"));
}

// Through the notifications' rows, as the server handles them.
TEST(AutoStylesFollow, OpeningAndClosingForget) {
  for (const char* method : {"textDocument/didOpen", "textDocument/didClose"}) {
    FormattingServer fixture;
    server::route_notification(fixture.server,
                               server::Notification{method, {{"textDocument", {{"uri", "file:///c.sv"}}}}});
    EXPECT_FALSE(fixture.remembered("file:///c.sv")) << method;
    EXPECT_TRUE(fixture.remembered("file:///b.sv")) << method;
  }
}

}  // namespace
}  // namespace tarvex_server::handlers
