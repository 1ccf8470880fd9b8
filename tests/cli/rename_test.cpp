// Programs that share no code with tarvex judge a rename of the example design: the synthesised netlist, with the
// new name written back as the old one, is the same, and the test bench prints the same.
#include "vlog_refactor/rename/rename.hpp"

#include <fstream>
#include <sstream>

#include "tests/cli/shell.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace cli::rename {
namespace {

using testing::HasSubstr;

const std::vector<std::string> Files = {"rtl/uart_pkg.sv", "rtl/byte_fifo.sv", "rtl/uart_tx.sv",
                                        "rtl/uart.sv",     "tb/stream_if.sv",  "tb/uart_tb.sv"};

std::string read_example(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(std::string(TARVEX_EXAMPLES_DIR) + "/" + path, std::ios::binary).rdbuf();
  return text.str();
}

// Every whole-word spelling of `from` as `to`.
std::string respelled(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, hit + 1)) {
    const bool whole =
        (hit == 0 || !vlog_refactor::rename::is_word_char(text[hit - 1])) &&
        (hit + from.size() >= text.size() || !vlog_refactor::rename::is_word_char(text[hit + from.size()]));
    if (!whole || hit < at) continue;
    out += text.substr(at, hit - at) + to;
    at = hit + from.size();
  }
  return out + text.substr(at);
}

// yosys writes declarations in the order of their names.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::ranges::sort(lines);
  return lines;
}

TEST(ExamplesRename, SynthesiseAndSimulateAlike) {
  const Project project;
  std::vector<vlog_refactor::scope::Source> sources;
  for (const std::string& path : Files) sources.push_back({base::Path(path), read_example(path)});
  const auto write_all = [&](const std::string& directory, const std::vector<vlog_refactor::scope::Source>& files) {
    for (const auto& file : files) project.write(directory + "/" + file.path.bytes(), file.text);
    project.write(directory + "/uart.f", read_example("uart.f"));
  };
  const auto judge = [&](const std::string& directory) {
    return project.run("cd " + directory +
                       " && yosys -q -p 'read_verilog -sv rtl/byte_fifo.sv; synth -top byte_fifo; write_verilog "
                       "-noattr net.v' && iverilog -g2012 -f uart.f -o sim && vvp -n sim");
  };
  write_all("before", sources);
  const Outcome original = judge("before");
  ASSERT_THAT(original, Exits(0, HasSubstr("\nPASS\n"), ""));

  struct Case {
    std::string file, word, declaration;
  };
  // A port, a signal and a parameter of the queue, each from its declaration.
  const Case cases[] = {{"rtl/byte_fifo.sv", "in_data", "[7:0] in_data"},
                        {"rtl/byte_fifo.sv", "head", "] head,"},
                        {"rtl/byte_fifo.sv", "AddrBits", "int AddrBits"}};
  for (const Case& c : cases) {
    const std::string& text = std::ranges::find(sources, base::Path(c.file), &vlog_refactor::scope::Source::path)->text;
    // A digit after the old name sorts right behind it, where yosys looks names up in order.
    const std::string renamed_to = c.word + "0";
    const std::size_t declared = text.find(c.declaration);
    ASSERT_NE(declared, std::string::npos);
    const std::size_t offset = declared + c.declaration.find(c.word);
    vlog_refactor::trace::RenameTrace trace;
    const auto result = vlog_refactor::rename::renaming(sources, base::Path(c.file), static_cast<std::uint32_t>(offset),
                                                        renamed_to, nullptr, trace);
    ASSERT_TRUE(result) << result.error();
    auto edited = sources;
    for (const auto& file : result->edits) {
      auto& target = std::ranges::find(edited, file.path, &vlog_refactor::scope::Source::path)->text;
      target = vlog_refactor::apply(target, file.edits);
    }
    write_all(c.word, edited);
    const Outcome after = judge(c.word);
    EXPECT_EQ(after.code, 0) << c.word << after.err;
    EXPECT_EQ(after.out, original.out) << c.word;
    EXPECT_EQ(sorted_lines(respelled(project.read(c.word + "/net.v"), renamed_to, c.word)),
              sorted_lines(project.read("before/net.v")))
        << c.word;
  }
}

}  // namespace
}  // namespace cli::rename
