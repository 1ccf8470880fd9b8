#include "vlog_formatter/auto_style.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/utf8.hpp"
#include "vlog_formatter/source.hpp"

namespace vlog_formatter {
namespace {

// Counts how many lines of an output the original text has too. Each of its lines matches only once, so a preset gains
// nothing by printing more lines.
class LineMatcher {
 public:
  using Trim = std::string_view (*)(std::string_view);

  LineMatcher(std::string_view text, Trim trim) : trim_(trim) {
    for_each_line(text, [&](std::string_view line) {
      const auto [entry, is_new] = ids_.try_emplace(line, counts_.size());
      if (is_new) counts_.push_back(0);
      ++counts_[entry->second];
    });
  }

  std::size_t matches(std::string_view output) const {
    std::vector<std::size_t> left = counts_;
    std::size_t matched = 0;
    for_each_line(output, [&](std::string_view line) {
      const auto entry = ids_.find(line);
      if (entry == ids_.end() || left[entry->second] == 0) return;
      --left[entry->second];
      ++matched;
    });
    return matched;
  }

 private:
  void for_each_line(std::string_view text, const auto& callback) const {
    while (!text.empty()) {
      if (const std::string_view line = trim_(take_line(text)); !line.empty()) callback(line);
    }
  }

  Trim trim_;
  std::unordered_map<std::string_view, std::size_t> ids_;
  std::vector<std::size_t> counts_;
};

struct Candidate {
  Closest closest;
  std::pair<std::size_t, std::size_t> score;  // the lines kept but for their indentation, then those kept with it
};

void rank(std::vector<Candidate>& candidates, std::string_view text) {
  const LineMatcher anywhere(text, base::trim);
  const LineMatcher in_place(text, base::trim_end);
  for (Candidate& candidate : candidates) {
    candidate.score = {anywhere.matches(candidate.closest.text), in_place.matches(candidate.closest.text)};
  }
  std::ranges::stable_sort(candidates, std::greater(), &Candidate::score);
}

}  // namespace

Config concrete(const Config& config, const Style& preset) {
  Config result = config;
  result.style = config.explicit_choices.laid_over(preset);
  result.automatic = false;
  return result;
}

base::Result<Closest, VerificationError> closest_inner(const ParsedSource& parsed, const Config& config) {
  std::vector<Candidate> candidates;
  for (std::size_t preset = 0; preset < Presets.size(); ++preset) {
    Closest closest{.text = render(concrete(config, Presets[preset]), parsed), .preset = preset};
    if (closest.text == parsed.text()) return closest;
    candidates.push_back({std::move(closest)});
  }
  rank(candidates, parsed.text());

  Verified under_default;
  for (auto& [closest, score] : candidates) {
    Verified verified = verify_rendered(concrete(config, Presets[closest.preset]), parsed, closest.text);
    if (verified) return std::move(closest);
    if (closest.preset == 0) under_default = std::move(verified);
  }
  return base::fail(std::move(under_default).error());
}

base::Result<AutoFormatted, FormatError> format_auto(std::string_view text, const Config& config) {
  const ParsedSource parsed = TRY(parse_once(text));
  Closest closest = TRY(closest_inner(parsed, config));
  return AutoFormatted{.text = std::move(closest.text), .style = concrete(config, Presets[closest.preset]).style};
}

ResolvedConfig resolve_concrete(std::string_view text, const Config& config) {
  if (!config.automatic) return {.config = config};
  if (auto parsed = parse_once(text)) {
    if (const auto closest = closest_inner(*parsed, config)) {
      return {.config = concrete(config, Presets[closest->preset]), .parsed = *std::move(parsed)};
    }
  }
  return {.config = concrete(config, Presets.front())};
}

}  // namespace vlog_formatter
