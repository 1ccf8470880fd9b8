#include "tarvex_mcp/resources.hpp"

#include <gmock/gmock.h>

namespace tarvex_mcp::resources {
namespace {

std::string shown(const std::optional<Resource>& resource) {
  if (!resource) return "none";
  if (std::holds_alternative<Overview>(*resource)) return "overview";
  if (std::holds_alternative<Rules>(*resource)) return "rules";
  if (const Unit* unit = std::get_if<Unit>(&*resource)) return "unit " + unit->name;
  return "file " + std::get<File>(*resource).path;
}

TEST(Resources, UrisAndTheirEscapes) {
  struct Case {
    const char* uri;
    const char* resource;
  };
  const Case cases[] = {
      {"tarvex://rules", "rules"},
      {"tarvex://overview", "overview"},
      {"tarvex://unit/fifo%5Fctrl", "unit fifo_ctrl"},
      {"tarvex://unit/a+b", "unit a+b"},
      {"tarvex://file/rtl/top.sv/outline", "file rtl/top.sv"},
      {"tarvex://file/rtl%2Ftop.sv/outline", "file rtl/top.sv"},
      // Decoding happens once, so an escaped dot stays a name that the project's resolver refuses.
      {"tarvex://file/%2E%2E/x.sv/outline", "file ../x.sv"},
      {"tarvex://file/%C3%A9.sv/outline", "file \u00e9.sv"},
      {"tarvex://file/rtl/top.sv", "none"},
      {"tarvex://file//outline", "none"},
      {"tarvex://file/outline", "none"},
      {"tarvex://unit/", "none"},
      {"TARVEX://rules", "none"},
      {"file://rules", "none"},
      {"tarvex://rules/", "none"},
      {"tarvex://unit/a%zz", "none"},
      {"tarvex://unit/a%4", "none"},
      {"tarvex://unit/a%", "none"},
      {"tarvex://unit/%FF", "none"},
      {"tarvex://unit/%C3", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(parse(c.uri)), c.resource) << c.uri;
}

TEST(Resources, ListsNameEveryResource) {
  EXPECT_EQ(list()["resources"].size(), 2u);
  EXPECT_EQ(list()["resources"][1]["mimeType"], "text/markdown");
  EXPECT_EQ(templates()["resourceTemplates"][1]["uriTemplate"], "tarvex://file/{path}/outline");
}

}  // namespace
}  // namespace tarvex_mcp::resources
