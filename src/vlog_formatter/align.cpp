#include "vlog_formatter/align.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/utf8.hpp"

namespace vlog_formatter {
namespace {

// So many blanks too many before one cell are meant as alignment, even where the columns are off.
constexpr std::size_t DeliberateExcess = 4;

bool has_cells(const Row& row) { return !row.cells[1].empty(); }

bool can_align(const Row& row) {
  return has_cells(row) &&
         std::ranges::all_of(row.cells, [](const Doc& cell) { return cell.flat_width().has_value(); });
}

bool lines_up_already(std::span<const Row> group, const Table& table) {
  return std::ranges::all_of(group, [&](const Row& row) {
    for (std::size_t cell = 0; cell < table.boundaries; ++cell) {
      if (row.cells[cell].width() != group.front().cells[cell].width()) return false;
    }
    return true;
  });
}

bool columns_agree(std::span<const Row> group, const Table& table, const Source& source) {
  // Asked first, so that no column is ever counted along a line that holds a whole netlist.
  for (std::size_t i = 1; i < group.size(); ++i) {
    if (!source.slice(group[i - 1].starts[0], group[i].starts[0]).contains('\n')) return false;
  }
  const auto column = [&](std::uint32_t offset) {
    return base::count_chars(source.slice(source.line_start(offset), offset));
  };
  for (std::size_t boundary = 0; boundary < table.boundaries; ++boundary) {
    const std::size_t first = column(group.front().starts[boundary]);
    for (const Row& row : group.subspan(1)) {
      if (column(row.starts[boundary]) != first) return false;
    }
  }
  return true;
}

// Nothing when the cell begins its line.
std::optional<std::size_t> blanks_before(const Source& source, std::uint32_t start) {
  if (source.is_first_on_line(start)) return std::nullopt;
  return start - source.skip_blanks_back(start);
}

bool was_aligned_by_hand(std::span<const Row> group, const Table& table, const AlignContext& context) {
  const Source& source = context.source;
  std::vector<Row> witnesses;
  if (!context.quiet.empty()) {
    std::ranges::copy_if(group, std::back_inserter(witnesses),
                         [&](const Row& row) { return !is_quiet(context.quiet, row.starts[0]); });
    if (witnesses.empty()) return false;
    group = witnesses;
  }
  std::size_t most_blanks = 0;
  for (const Row& row : group) {
    for (const std::uint32_t start : std::span(row.starts).first(table.boundaries)) {
      const std::optional<std::size_t> blanks = blanks_before(source, start);
      if (!blanks) return false;
      most_blanks = std::max(most_blanks, *blanks);
    }
  }
  if (most_blanks <= table.plain_gap) return false;
  return most_blanks - table.plain_gap >= DeliberateExcess || columns_agree(group, table, source);
}

bool align_group(std::span<Row> group, const Table& table, const AlignContext& context) {
  if (lines_up_already(group, table)) return false;
  if (context.alignment == Alignment::Infer && !was_aligned_by_hand(group, table, context)) return false;

  std::array<std::size_t, MostBoundaries + 1> widest{};
  for (const Row& row : group) {
    for (std::size_t cell = 0; cell <= table.boundaries; ++cell) {
      widest[cell] = std::max(widest[cell], row.cells[cell].width() + (cell == table.boundaries && row.trail));
    }
  }
  std::size_t width = saturating_mul(table.boundaries, table.least_gap);
  for (const std::size_t cell_width : widest) width = saturating_add(width, cell_width);
  if (width > context.budget) return false;

  for (Row& row : group) {
    row.aligned = true;
    for (std::size_t cell = 0; cell < table.boundaries; ++cell) {
      row.pads[cell] = saturating_add(widest[cell] - row.cells[cell].width(), table.least_gap);
    }
  }
  return true;
}

}  // namespace

bool is_quiet(std::span<const vlog_parser::TextRange> quiet, std::uint32_t offset) {
  const auto after = std::ranges::upper_bound(quiet, offset, {}, &vlog_parser::TextRange::start);
  return after != quiet.begin() && std::prev(after)->contains(offset);
}

bool is_widened(const Source& source, std::optional<std::uint32_t> start, std::size_t plain_gap) {
  if (!start) return false;
  const std::optional<std::size_t> blanks = blanks_before(source, *start);
  return blanks && *blanks > plain_gap;
}

bool align_groups(std::span<Row> rows, const Table& table, const AlignContext& context) {
  bool any = false;
  while (!rows.empty()) {
    std::size_t size = 1;
    if (can_align(rows.front())) {
      while (size < rows.size() && !rows[size].starts_group && can_align(rows[size])) ++size;
    }
    if (size > 1) any |= align_group(rows.first(size), table, context);
    rows = rows.subspan(size);
  }
  return any;
}

Doc render_row(const Row& row, const Table& table, const DocBuilder& docs) {
  if (!has_cells(row)) return row.cells[0];
  const auto pad = [&](std::size_t boundary) {
    return boundary < table.boundaries ? docs.spaces(row.aligned ? row.pads[boundary] : table.plain_gap) : None;
  };
  return docs.concat(row.cells[0], pad(0), row.cells[1], pad(1), row.cells[2]);
}

}  // namespace vlog_formatter
