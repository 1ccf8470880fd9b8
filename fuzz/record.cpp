// Any line is read as a stored digest: it gives the whole digest or nothing, and what it gives is written and read
// back unchanged.
#include "vlog_semantic/workspace/record.hpp"

#include "fuzz/fuzz.hpp"

using namespace vlog_semantic::workspace;

void fuzz_one(std::string_view line) {
  const std::optional<FileFacts> facts = decode(line);
  if (!facts) return;
  base::ensure(record_path(line).has_value(), "a record decodes but its path does not");
  const std::optional<std::string> again = encode(*facts);
  base::ensure(again.has_value(), "a decoded digest has no record");
  const std::optional<FileFacts> twice = decode(*again);
  base::ensure(twice && *twice == *facts, "a digest changes when it is written and read back");
  base::ensure(encode(*twice) == again, "a record changes when it is read and written again");
}
