// Lines up the cells of consecutive rows: parameters, ANSI ports, named connections, case items, assignments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vlog_formatter/doc.hpp"
#include "vlog_formatter/source.hpp"
#include "vlog_formatter/style.hpp"
#include "vlog_parser/span.hpp"

namespace vlog_formatter {

inline constexpr std::size_t MostBoundaries = 2;

// What the rows of one kind have in common. The same gaps stand at each boundary between two cells.
struct Table {
  std::size_t boundaries = 1;
  std::size_t plain_gap = 1;  // in a row that is not aligned
  std::size_t least_gap = 1;  // in one that is
};

// keyword and type | name | `=` and value
inline constexpr Table DeclarationTable{.boundaries = 2};
// direction and type | name
inline constexpr Table PortTable{.boundaries = 1};
// labels and colon | statement
inline constexpr Table CaseItemTable{.boundaries = 1};
// target | operator and value
inline constexpr Table AssignmentTable{.boundaries = 1};

struct Row {
  // A row that cannot be aligned has everything in the first cell.
  std::array<Doc, MostBoundaries + 1> cells;
  std::array<std::uint32_t, MostBoundaries> starts{};  // where the later cells begin in the source
  bool trail = false;                                  // a `,` or `;` follows
  bool starts_group = false;                           // a comment or a directive stands before it
  bool aligned = false;
  std::array<std::size_t, MostBoundaries> pads{};  // when aligned
};

struct AlignContext {
  const Source& source;
  Alignment alignment;
  std::size_t budget;  // no group is aligned that would become wider
  // Rows that begin in these tell nothing of whether their group was lined up by hand. Ascending.
  std::span<const vlog_parser::TextRange> quiet = {};
};

// Whether more blanks than `plain_gap` stand before a cell that begins at `start`, within its line: the mark of a
// column lined up by hand.
bool is_widened(const Source& source, std::optional<std::uint32_t> start, std::size_t plain_gap);
// Whether the offset lies in one of the ranges.
bool is_quiet(std::span<const vlog_parser::TextRange> quiet, std::uint32_t offset);

// Aligns each group of consecutive rows for itself. Returns whether any row was aligned.
bool align_groups(std::span<Row> rows, const Table& table, const AlignContext& context);

Doc render_row(const Row& row, const Table& table, const DocBuilder& docs);

}  // namespace vlog_formatter
