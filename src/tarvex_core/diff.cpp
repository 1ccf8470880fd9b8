#include "tarvex_core/diff.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "base/text.hpp"

namespace tarvex_core {
namespace {

constexpr std::size_t MaxLookAhead = 200;
constexpr std::size_t AgreeingLines = 3;
constexpr std::size_t ContextLines = 3;

using Lines = std::span<const std::string_view>;

// A number of lines, or a 0-based line, in each text.
struct LinePair {
  std::size_t in_old = 0;
  std::size_t in_new = 0;
};

struct Operation {
  enum Kind : char { Keep = ' ', Delete = '-', Insert = '+' };

  Kind kind;
  std::string_view line;
  LinePair before;  // the lines of both texts that precede it
};

// Each with its line feed, so that a last line without one differs from the same line with one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    lines.push_back(text.substr(0, std::min(text.find('\n'), text.size() - 1) + 1));
    text.remove_prefix(lines.back().size());
  }
  return lines;
}

bool agree_after(LinePair skipped, Lines old_lines, Lines new_lines) {
  if (skipped.in_old > old_lines.size() || skipped.in_new > new_lines.size()) return false;
  old_lines = old_lines.subspan(skipped.in_old);
  new_lines = new_lines.subspan(skipped.in_new);
  if (old_lines.empty() || new_lines.empty()) return old_lines.empty() && new_lines.empty();
  const std::size_t count = std::min({AgreeingLines, old_lines.size(), new_lines.size()});
  return std::ranges::equal(old_lines.first(count), new_lines.first(count));
}

// How many lines to skip until the texts agree again; all of them when they do not do so soon.
LinePair differing_run(Lines old_lines, Lines new_lines) {
  for (std::size_t longer = 1; longer <= MaxLookAhead; ++longer) {
    for (std::size_t shorter = 0; shorter <= longer; ++shorter) {
      for (const LinePair skipped : {LinePair{longer, shorter}, LinePair{shorter, longer}}) {
        if (agree_after(skipped, old_lines, new_lines)) return skipped;
      }
    }
  }
  return {old_lines.size(), new_lines.size()};
}

std::vector<Operation> edit_script(Lines old_lines, Lines new_lines) {
  std::vector<Operation> script;
  LinePair at;
  const auto append = [&](Operation::Kind kind) {
    script.push_back({kind, kind == Operation::Insert ? new_lines[at.in_new] : old_lines[at.in_old], at});
    at.in_old += kind != Operation::Insert;
    at.in_new += kind != Operation::Delete;
  };
  while (at.in_old < old_lines.size() || at.in_new < new_lines.size()) {
    const Lines old_rest = old_lines.subspan(at.in_old);
    const Lines new_rest = new_lines.subspan(at.in_new);
    if (!old_rest.empty() && !new_rest.empty() && old_rest.front() == new_rest.front()) {
      append(Operation::Keep);
      continue;
    }
    const LinePair run = differing_run(old_rest, new_rest);
    for (std::size_t i = 0; i < run.in_old; ++i) append(Operation::Delete);
    for (std::size_t i = 0; i < run.in_new; ++i) append(Operation::Insert);
  }
  return script;
}

void append_hunk(std::string& diff, std::span<const Operation> hunk) {
  const auto lines_other_than = [&](Operation::Kind kind) {
    return hunk.size() - std::ranges::count(hunk, kind, &Operation::kind);
  };
  const LinePair before = hunk.front().before;
  diff += fmt::format("@@ -{},{} +{},{} @@\n", before.in_old + 1, lines_other_than(Operation::Insert),
                      before.in_new + 1, lines_other_than(Operation::Delete));
  for (const Operation& operation : hunk) {
    diff.append(1, operation.kind).append(operation.line);
    if (!operation.line.ends_with('\n')) diff += "\n\\ No newline at end of file\n";
  }
}

// The name without its `.` components, which git refuses in a patch: a walk of `.` names `./core/alu.sv`.
std::string without_dots(std::string_view name) {
  std::string kept;
  for (std::optional<std::string_view> rest = name; rest;) {
    const std::string_view component = base::take_piece(rest, "/");
    if (component == "." && (rest || !kept.empty())) continue;
    kept.append(component);
    if (rest) kept += '/';
  }
  return kept;
}

// The name as a header line carries it so that a patch reads it back: as it is; ended by a tab when it holds a
// blank, which would end it otherwise, as the tab before a timestamp ends it; or, when it holds what a line cannot
// carry, a quote or a backslash, quoted in the manner of C.
std::string header_name(std::string_view name) {
  const auto needs_quotes = [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '"' || c == '\\'; };
  if (std::ranges::none_of(name, needs_quotes)) {
    return name.find(' ') == std::string_view::npos ? std::string(name) : fmt::format("{}\t", name);
  }
  std::string quoted = "\"";
  for (const unsigned char c : name) {
    if (c == '"' || c == '\\') {
      quoted.append(1, '\\').append(1, static_cast<char>(c));
    } else if (c == '\t' || c == '\n' || c == '\r') {
      quoted.append(1, '\\').append(1, c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
    } else if (needs_quotes(c)) {
      quoted += fmt::format("\\{:03o}", c);
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + '"';
}

}  // namespace

std::string unified_diff(std::string_view name, std::string_view old_text, std::string_view new_text) {
  if (old_text == new_text) return {};
  const std::vector<Operation> script = edit_script(split_lines(old_text), split_lines(new_text));

  std::string diff = fmt::format("--- {0}\n+++ {0}\n", header_name(without_dots(name)));
  for (std::size_t first = 0; first < script.size(); ++first) {
    if (script[first].kind == Operation::Keep) continue;
    // Changes whose contexts would overlap share a hunk.
    std::size_t last = first;
    for (std::size_t next = first; next < script.size() && next <= last + 2 * ContextLines; ++next) {
      if (script[next].kind != Operation::Keep) last = next;
    }
    const std::size_t start = first - std::min(first, ContextLines);
    const std::size_t end = std::min(last + ContextLines + 1, script.size());
    append_hunk(diff, std::span(script).subspan(start, end - start));
    first = last;
  }
  return diff;
}

}  // namespace tarvex_core
