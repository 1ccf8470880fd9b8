#include "tarvex/check/run.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "tarvex/check/assumed.hpp"
#include "tarvex/check/census.hpp"
#include "tarvex/check/lint.hpp"
#include "tarvex/check/report.hpp"
#include "tarvex/check/waivers.hpp"
#include "tarvex/pool.hpp"
#include "tarvex/until_exit.hpp"
#include "vlog_linter/registry.hpp"
#include "vlog_linter/rule_docs.hpp"
#include "vlog_linter/setup.hpp"

namespace tarvex {
namespace {

using base::Result;
using tarvex_core::FileConfig;
using tarvex_core::SharedConfig;
using vlog_linter::Rule;
using vlog_linter::Sight;

// The command line's lists win over the configuration's, each on its own. A name of the command line that names
// nothing has been refused before the run; one of the configuration is refused here, at its line. The waiver files
// are read for the whole run.
Result<Ruleset> ruleset_for(const FileConfig& config, const Options& options, Sight sight) {
  Result<vlog_linter::LintSetup, vlog_linter::SetupRefusal> setup =
      vlog_linter::lint_setup(config, {.select = options.select,
                                       .ignore = options.ignore,
                                       .sight = sight,
                                       .waivers = false,
                                       .on_problem = vlog_linter::OnProblem::Refuse});
  if (!setup) return base::fail(std::move(setup).error().message);
  return Ruleset{std::move(setup->rules), std::move(setup->options)};
}

// Of all rules that run on any file, ascending.
std::vector<std::string_view> names_of_rules(const std::ranges::range auto& rulesets) {
  std::vector<std::string_view> names;
  for (const Ruleset& ruleset : rulesets) {
    std::ranges::transform(ruleset.rules, std::back_inserter(names), [](const Rule* rule) { return rule->name; });
  }
  std::ranges::sort(names);
  names.erase(std::ranges::unique(names).begin(), names.end());
  return names;
}

// Everything a run decides before it lints: the same for any number of workers.
class Plan {
 public:
  Plan(const Options& options, std::vector<Job> jobs, tarvex_core::Waits& waits)
      : options_(options), jobs_(std::move(jobs)), waits_(waits) {}

  // Each configuration's rules and options are worked out once, so a problem in them is told once, at its line.
  Result<void> choose_rules() {
    const Sight sight = jobs_.size() > 1 ? Sight::Project : Sight::OneFile;
    std::unordered_map<const FileConfig*, const Ruleset*> by_config;
    for (const Job& job : jobs_) {
      const FileConfig& config = *job.settings.project;
      auto [known, added] = by_config.try_emplace(&config, nullptr);
      if (added) known->second = &rulesets_.emplace_back(TRY(ruleset_for(config, options_, sight)));
      ruleset_of_.push_back(known->second);
    }
    return {};
  }

  Result<void> read_waivers() {
    // Each configuration once, in the order in which the files meet them: a repeated one names the same files.
    std::vector<SharedConfig> configs;
    std::unordered_set<const FileConfig*> met;
    for (const Job& job : jobs_) {
      if (met.insert(job.settings.project.get()).second) configs.push_back(job.settings.project);
    }
    waivers_ = TRY(external_waivers(options_.waiver_files, configs));
    return {};
  }

  const vlog_linter::ExternalWaivers& waivers() const { return waivers_; }

  std::vector<Report> lint(const Pool& pool) {
    const std::optional<Census::Wants> wants = census_wants();
    if (!wants) return lint_each(pool);
    // A fix lints each text again and again, and the exports of a package are not taken for granted: both wait
    // for the census.
    if (options_.fix || wants->exports) {
      census_ = Census::of(jobs_, pool, *wants);
      return lint_each(pool);
    }
    return lint_while_counting(pool, *wants);
  }

  std::vector<std::string_view> rule_names() const { return names_of_rules(rulesets_); }

 private:
  // What a file's lint assumed, and what it found, in the same reading that the census takes from it.
  struct FirstReading {
    Census::Entry entry;
    std::optional<Report> report;
    Assumed assumed;
  };

  // Only the rules that need the project, or that ask more of other files, read them, and only when there are any.
  std::optional<Census::Wants> census_wants() const {
    bool needs_project = false;
    Census::Wants wants;
    for (const Ruleset& ruleset : rulesets_) {
      for (const Rule* rule : ruleset.rules) {
        needs_project = needs_project || rule->needs_workspace;
        wants.interfaces = wants.interfaces || rule->from_other_files.interfaces;
        wants.exports = wants.exports || rule->from_other_files.exports;
        wants.includes = wants.includes || rule->from_other_files.includes;
      }
    }
    if (jobs_.size() < 2 || !(needs_project || wants.interfaces || wants.exports || wants.includes)) {
      return std::nullopt;
    }
    return wants;
  }

  TextLint text_lint(std::size_t job) const {
    return {.path = &jobs_[job].path,
            .settings = jobs_[job].settings,
            .ruleset = *ruleset_of_[job],
            .waivers = waivers_,
            .census = census_ ? &*census_ : nullptr,
            .own_words = census_ ? census_->words_of(job) : std::span<const std::string_view>()};
  }

  Report print(Report report) const {
    report.print(options_.json);
    return report;
  }

  std::vector<Report> lint_each(const Pool& pool) const {
    const FixPolicy policy{.fix = options_.fix, .unsafe = options_.unsafe_fixes, .waits = &waits_};
    return pool.map([&](std::size_t job) { return print(lint_file(jobs_[job], text_lint(job), policy)); });
  }

  // Each file is read, parsed and linted once while the census is made, taking for granted what it cannot yet
  // tell. A file whose lint took an answer that the census does not give, or that threw, is linted again.
  std::vector<Report> lint_while_counting(const Pool& pool, Census::Wants wants) {
    std::vector<FirstReading> first = pool.map([&](std::size_t job) {
      FirstReading reading;
      TextLint lint = text_lint(job);
      lint.assumed = &reading.assumed;
      reading.report = lint_file_once(jobs_[job], lint, [&](const vlog_linter::ParsedSource& source) {
        reading.entry = Census::entry_of(jobs_[job].path, source, wants);
      });
      if (!reading.report) reading.entry = Census::entry_of(jobs_[job], wants);
      return reading;
    });

    std::vector<Census::Entry> entries;
    entries.reserve(first.size());
    for (FirstReading& reading : first) entries.push_back(std::move(reading.entry));
    census_ = Census::of(jobs_, std::move(entries), pool, wants);

    return pool.map([&](std::size_t job) {
      // Taken, so that each worker frees what it read.
      FirstReading reading = std::move(first[job]);
      const Elsewhere elsewhere(*census_, census_->words_of(job), jobs_[job].path.file_name().value_or(""));
      if (reading.report && reading.assumed.hold(*census_, elsewhere)) return print(*std::move(reading.report));
      return print(lint_file(jobs_[job], text_lint(job), {}));
    });
  }

  const Options& options_;
  std::vector<Job> jobs_;
  tarvex_core::Waits& waits_;
  std::deque<Ruleset> rulesets_;            // one for each configuration
  std::vector<const Ruleset*> ruleset_of_;  // for each job
  vlog_linter::ExternalWaivers waivers_;
  std::optional<Census> census_;
};

Result<ExitCode> check_files(const Options& options, Console& console) {
  Batch batch = TRY(gather_batch(options, console));
  Plan plan(options, std::move(batch.jobs), *batch.waits);
  TRY(plan.read_waivers());
  TRY(plan.choose_rules());

  std::vector<Report> reports = plan.lint(batch.pool);
  std::ranges::move(dead_waivers(plan.waivers(), reports, plan.rule_names(), walked_directories(options.files)),
                    std::back_inserter(reports));
  std::ranges::stable_sort(reports, {}, &Report::name);
  const ExitCode code = finish(options.json, reports, console);
  keep_until_exit(std::move(reports), std::move(plan));
  return code;
}

Result<ExitCode> check_stdin(const Options& options, Console& console) {
  const StdinInput input = TRY(read_stdin(options));
  if (!input.text) return base::fail(input.unread());
  const Settings& settings = input.settings;

  const FileConfig& config = *settings.project;
  const Ruleset ruleset = TRY(ruleset_for(config, options, Sight::OneFile));
  const vlog_linter::ExternalWaivers waivers = TRY(external_waivers(options.waiver_files, {&settings.project, 1}));

  const base::Path* path = options.stdin_filename ? &*options.stdin_filename : nullptr;
  std::vector<Report> reports;
  reports.push_back(lint_stdin(options.stdin_name(), *input.text, TextLint{path, settings, ruleset, waivers, nullptr}));
  std::ranges::move(dead_waivers(waivers, reports, names_of_rules(std::span(&ruleset, 1)), {}),
                    std::back_inserter(reports));
  return finish(options.json, reports, console);
}

}  // namespace

Result<ExitCode> run_check(const Options& options, Console& console) {
  if (options.rules_doc) {
    console.print(vlog_linter::rules_markdown());
    return ExitCode::Clean;
  }
  // A misspelt rule is refused before anything is read.
  TRY(vlog_linter::select_rules(options.select, options.ignore, Sight::OneFile));
  return options.reads_stdin() ? check_stdin(options, console) : check_files(options, console);
}

}  // namespace tarvex
