// Any text is lexed and parsed in both modes, and its trees must be sound.
#include "fuzz/fuzz.hpp"
#include "tests/vlog_parser/inspect.hpp"
#include "vlog_parser/defines.hpp"

void fuzz_one(std::string_view text) {
  for (const std::string& fault : inspect::faults(text)) base::throw_broken_invariant(fault.c_str());
  if (const auto tokens = vlog_parser::tokenize(text)) vlog_parser::collect_defines(*tokens);
}
