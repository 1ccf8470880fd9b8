// A write of several files as the end of its process leaves it: the journal in the root, the texts still staged
// beside their files and the files replaced so far.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/hash.hpp"
#include "tests/support/temp_dir.hpp"

namespace support {

struct Rewrite {
  std::string path;  // relative to the root
  std::string before;
  std::string after;
};

enum class Moment {
  Staging,      // not every new text is staged: nothing counts as written
  Replacing,    // all staged and the journal closed; the first `replaced` files hold their new texts
  Exchanged,    // the same, and the old text of the last of them still stands where its new text was staged
  PuttingBack,  // a replacement failed after `replaced` files; the first `restored` of them are old again
};

// The id of a process that has ended.
inline std::uint32_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<std::uint32_t>(child);
}

// Leaves the files of `rewrites` in `dir` as a write by `process` leaves them when it ends at `moment`.
inline void leave_interrupted_write(const TempDir& dir, std::uint32_t process, const std::vector<Rewrite>& rewrites,
                                    Moment moment, std::size_t replaced = 0, std::size_t restored = 0) {
  const auto field = [](const std::string& text) { return text + '\0'; };
  const auto hash = [](const std::string& text) { return fmt::format("{:016x}", base::fnv1a(text)); };
  int counter = 0;
  const auto temporary = [&](const std::string& path, const std::string& text) {
    const std::filesystem::path target(dir.absolute(path));
    const std::string name = fmt::format(".{}.{}.{}.tarvex-tmp", target.filename().string(), process, counter++);
    const std::filesystem::path staged = target.parent_path() / name;
    dir.write(std::filesystem::relative(staged, dir.absolute("")).string(), text);
    return staged.string();
  };
  std::string journal = "tarvex-write 1\n";
  for (const Rewrite& rewrite : rewrites) {
    dir.write(rewrite.path, rewrite.before);
    journal += field("T") + field(dir.absolute(rewrite.path)) + field(hash(rewrite.before));
  }
  // One text short of all staged.
  const std::size_t staged = moment == Moment::Staging ? rewrites.size() - 1 : rewrites.size();
  std::vector<std::string> temporaries;
  for (std::size_t i = 0; i < staged; ++i) {
    temporaries.push_back(temporary(rewrites[i].path, rewrites[i].after));
    if (moment != Moment::Staging) journal += field("S") + field(temporaries.back());
  }
  if (moment != Moment::Staging) journal += field("C");
  for (std::size_t i = 0; i < replaced; ++i) std::filesystem::rename(temporaries[i], dir.absolute(rewrites[i].path));
  if (moment == Moment::Exchanged) {
    dir.write(std::filesystem::relative(temporaries[replaced - 1], dir.absolute("")).string(),
              rewrites[replaced - 1].before);
  }
  if (moment == Moment::PuttingBack) {
    for (std::size_t i = 0; i < replaced; ++i) {
      const std::string path = temporary(rewrites[i].path, rewrites[i].before);
      journal += field("B") + field(std::to_string(i)) + field(path) + field(hash(rewrites[i].after));
      if (i < restored) std::filesystem::rename(path, dir.absolute(rewrites[i].path));
    }
    journal += field("U");
  }
  dir.write(fmt::format(".tarvex-write.{}.0", process), journal);
}

// A port renamed from `a` to `d`: the files that connect it come first, so a tree torn after the first replacement
// connects a port the module does not have.
inline std::vector<Rewrite> port_rename() {
  const auto user = [](const std::string& name, const std::string& port) {
    return "module " + name + ";\n  wire x;\n  child u (." + port + "(x));\nendmodule\n";
  };
  return {
      {"rtl/a_top.sv", user("a_top", "a"), user("a_top", "d")},
      {"rtl/b_top.sv", user("b_top", "a"), user("b_top", "d")},
      {"rtl/child.sv", "module child (input a);\nendmodule\n", "module child (input d);\nendmodule\n"},
  };
}

}  // namespace support
