#include "tarvex_mcp/tools/registry.hpp"

#include <gmock/gmock.h>

namespace tarvex_mcp::tools {
namespace {

// Rows shaped like the table's, with every argument type.
const Tool Hierarchy{
    .name = "hierarchy",
    .description = "tree",
    .arguments = {{.type = {ArgType::Kind::String}, .name = "root"},
                  {.type = {ArgType::Kind::Boolean}, .name = "up"},
                  {.type = {.kind = ArgType::Kind::Integer, .minimum = 1, .maximum = 20}, .name = "depth"}},
    .kind = ToolKind::Read,
};
const Tool EditItem{
    .name = "edit_item",
    .description = "edit",
    .arguments = {{.type = {ArgType::Kind::String}, .name = "file", .required = true},
                  {.type = {.kind = ArgType::Kind::Enum,
                            .allowed = {"replace", "insert_before", "insert_after", "delete"}},
                   .name = "op",
                   .required = true},
                  {.type = {ArgType::Kind::String}, .name = "text"}},
    .walk = true,
    .kind = ToolKind::Edit,
};
const Tool Nothing{.name = "bare", .description = "", .kind = ToolKind::Format};

std::string refusal(const Tool& tool, const char* arguments) {
  const base::Result<const json::Json*> checked = validate(tool, *json::parse(arguments));
  return checked ? "" : checked.error();
}

TEST(Validate, FirstProblemIsTheMessage) {
  struct Case {
    const Tool& tool;
    const char* arguments;
    std::string message;
  };
  const Case cases[] = {
      {Hierarchy, R"({})", ""},
      {Hierarchy, R"({"root": null, "depth": 20, "up": false})", ""},
      {Hierarchy, R"({"zeta": 1, "alpha": 2})", "`hierarchy` takes no argument `alpha` (it takes: root, up, depth)."},
      {EditItem, R"({"x": 1})", "`edit_item` takes no argument `x` (it takes: file, op, text)."},
      {Nothing, R"({"x": 1})", "`bare` takes no argument `x` (it takes: nothing)."},
      {EditItem, R"({"op": "delete"})", "`edit_item` needs the argument `file`."},
      {EditItem, R"({"file": null, "op": "delete"})", "`edit_item` needs the argument `file`."},
      {EditItem, R"({"file": "a.sv", "op": "Replace"})",
       R"(`edit_item` argument `op` must be one of replace, insert_before, insert_after, delete, not "Replace".)"},
      {EditItem, R"({"file": 3, "op": "delete"})", "`edit_item` argument `file` must be a string, not 3."},
      {Hierarchy, R"({"up": "yes"})", R"(`hierarchy` argument `up` must be true or false, not "yes".)"},
      {Hierarchy, R"({"depth": 0})", "`hierarchy` argument `depth` must be an integer from 1 to 20, not 0."},
      {Hierarchy, R"({"depth": 21})", "`hierarchy` argument `depth` must be an integer from 1 to 20, not 21."},
      {Hierarchy, R"({"depth": 2.0})", "`hierarchy` argument `depth` must be an integer from 1 to 20, not 2.0."},
      {Hierarchy, R"({"depth": -1})", "`hierarchy` argument `depth` must be an integer from 1 to 20, not -1."},
      {Hierarchy, R"({"depth": 18446744073709551615})",
       "`hierarchy` argument `depth` must be an integer from 1 to 20, not 18446744073709551615."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.tool, c.arguments), c.message) << c.arguments;
}

TEST(Describe, SchemaAndHintsFollowTheRow) {
  EXPECT_EQ(json::write(describe(EditItem, EditItem.kind)),
            R"({"annotations":{"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,)"
            R"("readOnlyHint":false},"description":"edit","inputSchema":{"additionalProperties":false,)"
            R"("properties":{"file":{"type":"string"},"op":{"enum":["replace","insert_before","insert_after",)"
            R"("delete"],"type":"string"},"text":{"type":"string"}},"required":["file","op"],"type":"object"},)"
            R"("name":"edit_item"})");
  const json::Json read = describe(Hierarchy, Hierarchy.kind);
  EXPECT_EQ(json::write(read["annotations"]),
            R"({"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true})");
  // The bounds of an integer live in the table only.
  EXPECT_EQ(json::write(read["inputSchema"]["properties"]["depth"]), R"({"type":"integer"})");
  EXPECT_EQ(json::write(read["inputSchema"]["required"]), "[]");
  EXPECT_EQ(json::write(describe(Nothing, ToolKind::Format)["annotations"]["idempotentHint"]), "true");
}

}  // namespace
}  // namespace tarvex_mcp::tools
