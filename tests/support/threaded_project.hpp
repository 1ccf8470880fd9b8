// What the tests that compare a pool's work with one thread's give both: a project of modules that depend on one
// another, and the index's records as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/index.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace support {

// Thread counts compared with one.
inline constexpr std::size_t ManyThreads[] = {2, 3, 8};

// Under `root`: forty modules, each instantiating the one before and including a shared header, a package, a file
// that does not parse and one that is no text at all.
inline void write_threaded_project(const TempDir& dir, std::string_view root) {
  const auto at = [&](std::string_view path) { return fmt::format("{}/{}", root, path); };
  dir.write(at("inc/defs.svh"), "`define WIDTH 8\n");
  dir.write(at("pkg.sv"), "package pkg; typedef logic [7:0] byte_t; endpackage\n");
  for (int n = 0; n < 40; ++n) {
    dir.write(at(fmt::format("rtl/m{:02}.sv", n)),
              fmt::format("`include \"defs.svh\"\nmodule m{:02}(input logic [`WIDTH-1:0] d);\n  import pkg::*;\n"
                          "  byte_t q{};\n{}endmodule\n",
                          n, n, n == 0 ? "" : fmt::format("  m{:02} u(.d(d));\n", n - 1)));
  }
  dir.write(at("rtl/broken.sv"), "module broken(; endmodule\n");
  dir.write(at("rtl/latin1.sv"), "module caf\xe9; endmodule\n");
}

// Every live record of the index, encoded, in index order.
inline std::vector<std::string> encoded_records(const vlog_semantic::workspace::WorkspaceIndex& index) {
  std::vector<std::string> records;
  for (const auto* facts : index.live_records())
    records.push_back(vlog_semantic::workspace::encode(*facts).value_or("(no record)"));
  return records;
}

}  // namespace support
