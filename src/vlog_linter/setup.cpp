#include "vlog_linter/setup.hpp"

#include <fmt/format.h>

namespace vlog_linter {
namespace {

using Part = SetupRefusal::Part;

std::unexpected<SetupRefusal> refused(Part part, std::string message) {
  return base::fail(SetupRefusal{part, std::move(message)});
}

// The program's list when it gives one, else the configuration's.
std::vector<std::string> in_force(std::span<const std::string> own,
                                  const std::optional<std::vector<std::string>>& configured) {
  if (!own.empty()) return {own.begin(), own.end()};
  return configured.value_or(std::vector<std::string>{});
}

// The names that name a rule or a severity class; each other one is a problem told against the configuration.
std::vector<std::string> known(const tarvex_core::FileConfig& config, std::string_view key,
                               std::vector<std::string> names, std::vector<std::string>& problems) {
  std::vector<std::string> kept;
  for (std::string& name : names) {
    if (!rules_named(name).empty()) {
      kept.push_back(std::move(name));
    } else {
      problems.push_back(fmt::format("{}: [lint] {}: unknown rule: {}", config.display_path(), key, name));
    }
  }
  return kept;
}

base::Result<LintSetup, SetupRefusal> refusing(const tarvex_core::FileConfig& config, const SetupRequest& request) {
  LintSetup setup{.select = in_force(request.select, config.select), .ignore = in_force(request.ignore, config.ignore)};
  base::Result<std::vector<const Rule*>> rules =
      select_rules(setup.select, setup.ignore, request.sight.value_or(Sight::OneFile));
  if (!rules) return refused(Part::Selection, std::move(rules).error());
  if (request.sight) setup.rules = *std::move(rules);
  base::Result<RuleOptions> options = rule_options(config);
  if (!options) return refused(Part::Options, std::move(options).error());
  setup.options = *std::move(options);
  if (request.waivers && config.waivers) {
    base::Result<ExternalWaivers> waivers =
        without_problems(read_waiver_files(configured_waiver_files(config), request.repeats));
    if (!waivers) return refused(Part::Waivers, std::move(waivers).error());
    setup.waivers = *std::move(waivers);
  }
  return setup;
}

LintSetup telling(const tarvex_core::FileConfig& config, const SetupRequest& request) {
  LintSetup setup;
  ReadOptions options = read_rule_options(config);
  setup.options = std::move(options.options);
  setup.problems = std::move(options.problems);
  setup.select = known(config, "select", in_force(request.select, config.select), setup.problems);
  setup.ignore = known(config, "ignore", in_force(request.ignore, config.ignore), setup.problems);
  if (request.sight)
    setup.rules = select_rules(setup.select, setup.ignore, *request.sight).value_or(std::vector<const Rule*>{});
  if (request.waivers && config.waivers) {
    WaiverFiles files = read_waiver_files(configured_waiver_files(config), request.repeats);
    std::ranges::move(files.problems, std::back_inserter(setup.problems));
    setup.waivers = std::move(files.waivers);
  }
  return setup;
}

}  // namespace

base::Result<LintSetup, SetupRefusal> lint_setup(const tarvex_core::FileConfig& config, const SetupRequest& request) {
  if (request.on_problem == OnProblem::Refuse) return refusing(config, request);
  return telling(config, request);
}

}  // namespace vlog_linter
