// Any text is formatted whole, by a line range and by a selection, under a configuration drawn from the text.
#include <algorithm>

#include "base/hash.hpp"
#include "fuzz/fuzz.hpp"
#include "vlog_formatter/selection.hpp"

using namespace vlog_formatter;

namespace {

// What a fence keeps comes back byte for byte and in order; only the blanks that end the file may go.
void check_fences(std::string_view text, std::string_view output) {
  const auto parsed = parse_once(text);
  if (!parsed) return;
  std::size_t from = 0;
  for (const fence::Region& region : parsed->regions) {
    std::string_view kept = text.substr(region.start, region.end - region.start);
    if (region.end == text.size()) kept = kept.substr(0, kept.find_last_not_of(" \t\r\n") + 1);
    from = output.find(kept, from);
    base::ensure(from != std::string_view::npos, "a fence lets its text change");
    from += kept.size();
  }
}

}  // namespace

void fuzz_one(std::string_view text) {
  std::uint64_t entropy = base::fnv1a(text);
  const auto draw = [&](std::uint32_t count) {
    return static_cast<std::uint32_t>(std::exchange(entropy, entropy / count) % count);
  };
  constexpr std::size_t LineLengths[] = {0, 20, 40, 100, SIZE_MAX};
  const Config config{.style = Presets[draw(Presets.size())],
                      .line_length = LineLengths[draw(std::size(LineLengths))],
                      .indent = draw(5),
                      .uvm_utils_indent = draw(2) == 0,
                      .automatic = draw(8) == 0};

  if (const Formatted once = format_text(text, config)) {
    const Formatted twice = format_text(*once, config);
    base::ensure(twice && *twice == *once, "a second run changes the text");
    check_fences(text, *once);
  }

  const std::uint32_t first = 1 + draw(std::ranges::count(text, '\n') + 1);
  const LineRange lines[] = {{first, first + draw(3)}, {first + 5, first + 5}};
  for (const Formatted& part : {format_range(text, config, lines), format_selection(text, config, lines)}) {
    base::ensure(!part || verify_equivalence(text, *part), "more than the layout has changed");
  }
  fence::protected_regions(text);
}
