#include "tarvex_core/filelist.hpp"

#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"

namespace tarvex_core {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::StartsWith;

Filelist read(const char* path) {
  const auto variable = [](std::string_view name) -> std::optional<std::string> {
    if (name == "RTL") return "../rtl";
    if (name == "EMPTY") return "";
    return std::nullopt;
  };
  return read_filelist(path, variable).value();
}

std::vector<std::string> spelled(const std::vector<base::Path>& paths) {
  std::vector<std::string> spellings;
  for (const base::Path& path : paths) spellings.push_back(path.bytes());
  return spellings;
}

TEST(Filelist, ReadsNestedListsInPlaceAndOnce) {
  const support::TempDir dir{
      {"sim/all.f",
       "$RTL//a.sv -f ip/ip.f ${RTL}/${EMPTY}a.sv // a comment\r\n"
       "#gone.sv\n"
       "-f ip/ip.f +incdir+inc++$RTL +define+D=#1=2+$1\n"
       "$EMPTY $IP/b.sv gone.sv ip -f $IP -f ip -f\n"},
      {"sim/ip/ip.f", "notes.txt\n-f ../again.f"},
      {"sim/ip/notes.txt", ""},
      {"rtl/a.sv", ""},
  };
  dir.link("sim/again.f", "all.f");
  const Filelist list = read("sim/all.f");
  EXPECT_THAT(spelled(list.files), ElementsAre("rtl/a.sv", "sim/ip/notes.txt", "rtl/a.sv"));
  EXPECT_THAT(spelled(list.missing), ElementsAre("sim/gone.sv"));
  EXPECT_THAT(spelled(list.include_dirs), ElementsAre("sim/inc", "rtl"));
  EXPECT_THAT(list.defines, ElementsAre(FieldsAre("D", "#1=2"), FieldsAre("$1", std::nullopt)));
  EXPECT_THAT(
      list.warnings,
      ElementsAre("sim/ip/ip.f:2: sim/again.f: filelists name each other in a cycle; ignored",
                  "sim/all.f:4: `$IP` is not set; `$IP/b.sv` ignored", "sim/all.f:4: `$IP` is not set; `$IP` ignored",
                  StartsWith("sim/all.f:4: sim/gone.sv: "), "sim/all.f:4: sim/ip: not a file",
                  "sim/all.f:4: sim/ip: not a file", "sim/all.f:4: `-f` names no filelist; ignored"));
  EXPECT_THAT(read_filelist("none.f").error(), StartsWith("none.f: "));
}

TEST(Filelist, TheArgumentOfAForeignOptionIsNoSource) {
  const support::TempDir dir{
      {"a.f", "-l sim.log -v cells.v -full64 -sv top.sv +libext+.v\n-y\ntop.sv"},
      {"sim.log", ""},
      {"cells.v", ""},
      {"top.sv", ""},
  };
  const Filelist list = read("a.f");
  EXPECT_THAT(spelled(list.files), ElementsAre("top.sv", "top.sv"));
  EXPECT_THAT(list.warnings,
              ElementsAre("a.f:1: unknown option `-l sim.log`; ignored", "a.f:1: unknown option `-v cells.v`; ignored",
                          "a.f:1: unknown option `-full64`; ignored", "a.f:1: unknown option `-sv`; ignored",
                          "a.f:1: unknown option `+libext+.v`; ignored", "a.f:2: unknown option `-y`; ignored"));
}

TEST(Filelist, ParentOfALinkedDirectoryIsTheOneTheSystemMeans) {
  const support::TempDir dir{{"ip/sim/a.f", "../a.sv"}, {"ip/a.sv", ""}, {"a.sv", ""}};
  dir.link("sim", "ip/sim");
  EXPECT_THAT(spelled(read("sim/a.f").files), ElementsAre(dir.absolute("ip/a.sv")));
}

}  // namespace
}  // namespace tarvex_core
