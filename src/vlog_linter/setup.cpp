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

// A list of names in force: the program's own, or the configuration's with the line it is set on.
struct Names {
  std::vector<std::string> names;
  std::optional<std::size_t> line;  // none for the program's own list
};

Names in_force(std::span<const std::string> own, const std::optional<std::vector<std::string>>& configured,
               std::size_t line) {
  if (!own.empty() || !configured) return {.names = in_force(own, configured), .line = std::nullopt};
  return {.names = *configured, .line = line};
}

// A name of the configuration that names nothing is told at its line; the program checks its own.
std::string unknown_name(const tarvex_core::FileConfig& config, std::size_t line, std::string_view name) {
  return fmt::format("{}: {}", config.place_of(line), unknown_rule(name));
}

// The names that name a rule or a severity class; each other one of the configuration is a problem told at its line.
std::vector<std::string> known(const tarvex_core::FileConfig& config, Names in_force,
                               std::vector<std::string>& problems) {
  std::vector<std::string> kept;
  for (std::string& name : in_force.names) {
    if (!rules_named(name).empty()) {
      kept.push_back(std::move(name));
    } else if (in_force.line) {
      problems.push_back(unknown_name(config, *in_force.line, name));
    }
  }
  return kept;
}

base::Result<LintSetup, SetupRefusal> refusing(const tarvex_core::FileConfig& config, const SetupRequest& request) {
  for (const Names& names : {in_force(request.select, config.select, config.lines.select),
                             in_force(request.ignore, config.ignore, config.lines.ignore)}) {
    if (!names.line) continue;
    const auto unknown = std::ranges::find_if(names.names, [](const auto& name) { return rules_named(name).empty(); });
    if (unknown != names.names.end()) return refused(Part::Selection, unknown_name(config, *names.line, *unknown));
  }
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
  setup.select = known(config, in_force(request.select, config.select, config.lines.select), setup.problems);
  setup.ignore = known(config, in_force(request.ignore, config.ignore, config.lines.ignore), setup.problems);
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
