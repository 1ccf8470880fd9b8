#include "tarvex_server/features/complete_templates.hpp"

#include <array>
#include <map>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace tarvex_server::features::completion::templates {
namespace {

using enum Context;

constexpr Line ForV[] = {{0, "for (${1:i} = 0; $1 < ${2:N}; $1 = $1 + 1) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line AlwaysReset[] = {{0, "always @(posedge ${1:clk} or negedge ${2:rst_n}) begin"},
                                {1, "if (!$2) begin"},
                                {2, "${3:q} <= ${4:1'b0};"},
                                {1, "end else begin"},
                                {2, "$0"},
                                {1, "end"},
                                {0, "end"}};
constexpr Line AlwaysClk[] = {{0, "always @(posedge ${1:clk}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line AlwaysStar[] = {{0, "always @(*) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Reg[] = {{0, "reg ${1:name};"}};
constexpr Line RegVector[] = {{0, "reg [${1:7}:0] ${2:name};"}};
constexpr Line Wire[] = {{0, "wire ${1:name};"}};
constexpr Line WireVector[] = {{0, "wire [${1:7}:0] ${2:name};"}};
constexpr Line LocalparamV[] = {{0, "localparam integer ${1:NAME} = ${2:0};"}};
constexpr Line ParameterV[] = {{0, "parameter integer ${1:NAME} = ${2:0};"}};

constexpr Line ForSv[] = {{0, "for (int ${1:i} = 0; $1 < ${2:N}; $1++) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line AlwaysFfReset[] = {{0, "always_ff @(posedge ${1:clk} or negedge ${2:rst_n}) begin"},
                                  {1, "if (!$2) begin"},
                                  {2, "${3:q} <= '0;"},
                                  {1, "end else begin"},
                                  {2, "$0"},
                                  {1, "end"},
                                  {0, "end"}};
constexpr Line AlwaysFfClk[] = {{0, "always_ff @(posedge ${1:clk}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line AlwaysComb[] = {{0, "always_comb begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Logic[] = {{0, "logic ${1:name};"}};
constexpr Line LogicVector[] = {{0, "logic [${1:7}:0] ${2:name};"}};
constexpr Line LocalparamSv[] = {{0, "localparam int ${1:NAME} = ${2:0};"}};
constexpr Line ParameterSv[] = {{0, "parameter int ${1:NAME} = ${2:0};"}};

constexpr Line If[] = {{0, "if (${1:cond}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line IfElse[] = {{0, "if (${1:cond}) begin"}, {1, "$2"}, {0, "end else begin"}, {1, "$0"}, {0, "end"}};
constexpr Line ElseIf[] = {{0, "else if (${1:cond}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Else[] = {{0, "else begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Case[] = {{0, "case (${1:sel})"}, {1, "${2:value}: $0;"}, {1, "default: ;"}, {0, "endcase"}};
constexpr Line Casez[] = {{0, "casez (${1:sel})"}, {1, "${2:value}: $0;"}, {1, "default: ;"}, {0, "endcase"}};
constexpr Line While[] = {{0, "while (${1:cond}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Initial[] = {{0, "initial begin"}, {1, "$0"}, {0, "end"}};

constexpr std::array<Template, 8> Statements{{
    {"if begin/end", "if", "if with a begin/end body", If, Statement},
    {"if/else", "if", "if/else, both arms with begin/end bodies", IfElse, Statement},
    {"else if", "else", "another else-if arm", ElseIf, ElseArm},
    {"else begin/end", "else", "a final else arm", Else, ElseArm},
    {"case/endcase", "case", "case with a default arm", Case, Statement},
    {"casez/endcase", "casez", "casez with a default arm", Casez, Statement},
    {"while begin/end", "while", "while loop with a begin/end body", While, Statement},
    {"initial begin/end", "initial", "initial block", Initial, ModuleItem},
}};

constexpr std::array<Template, 10> Verilog{{
    {"for loop", "for", "for loop over an existing variable", ForV, Statement},
    {"always @(posedge clk or negedge rst_n)", "always", "synchronous block with an async active-low reset",
     AlwaysReset, ModuleItem},
    {"always @(posedge clk)", "always", "synchronous block, no reset", AlwaysClk, ModuleItem},
    {"always @(*)", "always", "combinational block", AlwaysStar, ModuleItem},
    {"reg name;", "reg", "one-bit variable", Reg, Declaration},
    {"reg [N:0] name;", "reg", "vector variable", RegVector, Declaration},
    {"wire name;", "wire", "one-bit net", Wire, Declaration},
    {"wire [N:0] name;", "wire", "vector net", WireVector, Declaration},
    {"localparam integer NAME = 0;", "localparam", "typed local parameter", LocalparamV, Declaration},
    {"parameter integer NAME = 0;", "parameter", "typed parameter", ParameterV, Declaration},
}};

constexpr std::array<Template, 8> SystemVerilog{{
    {"for loop", "for", "for loop with a local loop variable", ForSv, Statement},
    {"always_ff with reset", "always_ff", "synchronous block with an async active-low reset", AlwaysFfReset,
     ModuleItem},
    {"always_ff @(posedge clk)", "always_ff", "synchronous block, no reset", AlwaysFfClk, ModuleItem},
    {"always_comb begin/end", "always_comb", "combinational block", AlwaysComb, ModuleItem},
    {"logic name;", "logic", "one-bit variable", Logic, Declaration},
    {"logic [N:0] name;", "logic", "packed variable", LogicVector, Declaration},
    {"localparam int NAME = 0;", "localparam", "typed local parameter", LocalparamSv, Declaration},
    {"parameter int NAME = 0;", "parameter", "typed parameter", ParameterSv, Declaration},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A tab stop at `at` (which holds a `$`): its number, its text when it has one, and where it ends.
struct Stop {
  std::uint32_t number = 0;
  std::optional<std::string_view> text;
  std::size_t end = 0;
};

std::optional<std::uint32_t> number_of(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<Stop> stop_at(std::string_view line, std::size_t at) {
  std::size_t next = at + 1;
  if (next < line.size() && line[next] == '{') {
    std::size_t digits = next + 1;
    while (digits < line.size() && is_digit(line[digits])) ++digits;
    const std::optional<std::uint32_t> number = number_of(line.substr(next + 1, digits - next - 1));
    if (!number || digits >= line.size()) return std::nullopt;
    if (line[digits] == '}') return Stop{*number, std::nullopt, digits + 1};
    if (line[digits] != ':') return std::nullopt;
    const std::size_t close = line.find('}', digits + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return Stop{*number, line.substr(digits + 1, close - digits - 1), close + 1};
  }
  std::size_t digits = next;
  while (digits < line.size() && is_digit(line[digits])) ++digits;
  const std::optional<std::uint32_t> number = number_of(line.substr(next, digits - next));
  if (!number) return std::nullopt;
  return Stop{*number, std::nullopt, digits};
}

std::string plain_line(std::string_view line, std::map<std::uint32_t, std::string>& given) {
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    const std::optional<Stop> stop = line[at] == '$' ? stop_at(line, at) : std::nullopt;
    if (!stop) {
      out += line[at++];
      continue;
    }
    if (stop->text && !stop->text->empty()) {
      out += *stop->text;
      given.emplace(stop->number, std::string(*stop->text));
    } else if (const auto found = given.find(stop->number); found != given.end()) {
      out += found->second;
    }
    at = stop->end;
  }
  return std::string(base::trim_end(out));
}

}  // namespace

bool dialect(const std::optional<base::Path>& path) {
  if (!path) return false;
  const std::optional<std::string_view> extension = path->extension();
  if (!extension || !base::is_valid_utf8(*extension)) return false;
  std::string lowered(*extension);
  for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lowered == "sv" || lowered == "svh";
}

std::span<const Template> statement_table() { return Statements; }
std::span<const Template> dialect_table(bool system_verilog) {
  return system_verilog ? std::span<const Template>(SystemVerilog) : std::span<const Template>(Verilog);
}

std::string render(std::span<const Line> body, const vlog_refactor::instantiate::Layout& layout, bool snippets) {
  std::string out;
  std::map<std::uint32_t, std::string> given;
  for (std::size_t at = 0; at < body.size(); ++at) {
    if (at > 0) {
      out += '\n';
      out += layout.indent;
      for (std::uint8_t level = 0; level < body[at].level; ++level) out += layout.unit;
    }
    out += snippets ? std::string(body[at].text) : plain_line(body[at].text, given);
  }
  return out;
}

void offer(Items& items, Sites sites, std::string_view prefix, const vlog_refactor::instantiate::Layout& layout,
           bool system_verilog, bool snippets) {
  const vlog_refactor::instantiate::Layout preview_layout{.indent = "", .unit = "  "};
  std::size_t row = 0;
  for (const std::span<const Template> table : {statement_table(), dialect_table(system_verilog)}) {
    for (const Template& entry : table) {
      const std::size_t index = row++;
      if (items.full()) {
        items.mark_incomplete();
        return;
      }
      const bool fits =
          entry.context == Declaration || (entry.context == ModuleItem ? sites.module_item : sites.statement);
      if (!fits || !prefix_matches(entry.trigger, prefix) || items.has(entry.label)) continue;
      items.push({.label = std::string(entry.label),
                  .kind = ItemKind::Snippet,
                  .detail = fmt::format("{} — template", entry.description),
                  .documentation = fmt::format("```systemverilog\n{}\n```", render(entry.body, preview_layout, false)),
                  .sort_text = fmt::format("6{:03}{}", index, entry.label),
                  .filter_text = std::string(entry.trigger),
                  .format = snippets ? TextFormat::Snippet : TextFormat::Plain,
                  .as_is = true,
                  .new_text = render(entry.body, layout, snippets)});
    }
  }
}

}  // namespace tarvex_server::features::completion::templates
