#include "vlog_linter/registry.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/core.h>

#include "base/text.hpp"

namespace vlog_linter {
namespace {

// clang-format off
constexpr const Rule* Registry[] = {
    &rules::AlwaysComb,
    &rules::AlwaysCombBlocking,
    &rules::AlwaysFfNonBlocking,
    &rules::BannedDeclaredNamePatterns,
    &rules::CaseMissingDefault,
    &rules::ConstraintNameStyle,
    &rules::CreateObjectNameMatch,
    &rules::DffNameStyle,
    &rules::DisableStatement,
    &rules::DuplicateDeclaration,
    &rules::EmptyItem,
    &rules::EndifComment,
    &rules::EnumNameStyle,
    &rules::ExplicitBegin,
    &rules::ExplicitFunctionLifetime,
    &rules::ExplicitFunctionTaskParameterType,
    &rules::ExplicitParameterStorageType,
    &rules::ExplicitTaskLifetime,
    &rules::ForbidConsecutiveNullStatements,
    &rules::ForbidDefparam,
    &rules::ForbidLineContinuations,
    &rules::ForbidNegativeArrayDim,
    &rules::ForbiddenMacro,
    &rules::GenerateLabel,
    &rules::GenerateLabelPrefix,
    &rules::IncompleteAssignment,
    &rules::InstanceShadowing,
    &rules::InterfaceNameStyle,
    &rules::InvalidSystemTaskFunction,
    &rules::LegacyGenerateRegion,
    &rules::LegacyGenvarDeclaration,
    &rules::LineLength,
    &rules::MacroNameStyle,
    &rules::MacroStringConcatenation,
    &rules::MismatchedLabels,
    &rules::MissingPortDirection,
    &rules::ModuleBeginBlock,
    &rules::ModuleFilename,
    &rules::ModuleNameStyle,
    &rules::ModuleParameter,
    &rules::ModulePort,
    &rules::MultiplyDriven,
    &rules::NoTabs,
    &rules::NoTrailingWhitespace,
    &rules::NumericFormatStringStyle,
    &rules::OneModulePerFile,
    &rules::PackageFilename,
    &rules::PackedDimensionsRangeOrdering,
    &rules::ParameterNameStyle,
    &rules::ParameterTypeNameStyle,
    &rules::PlusargAssignment,
    &rules::PortNameSuffix,
    &rules::PositiveMeaningParameterName,
    &rules::PosixEof,
    &rules::ProperParameterDeclaration,
    &rules::SignalNameStyle,
    &rules::StructUnionNameStyle,
    &rules::SuggestParentheses,
    &rules::SuspiciousSemicolon,
    &rules::TruncatedNumericLiteral,
    &rules::TypedefEnums,
    &rules::TypedefStructsUnions,
    &rules::UndeclaredIdentifier,
    &rules::UndersizedBinaryLiteral,
    &rules::UndrivenNet,
    &rules::UnknownParameter,
    &rules::UnknownPort,
    &rules::UnpackedDimensionsRangeOrdering,
    &rules::UnusedImport,
    &rules::UnusedSignal,
    &rules::UnusedWaiver,
    &rules::UvmMacroSemicolon,
    &rules::V2001GenerateBegin,
    &rules::VoidCast,
    &rules::WireRegMixup,
};
// clang-format on

base::Result<std::vector<const Rule*>> known_rules_named(std::string_view word) {
  if (const RuleList named = rules_named(word); !named.empty()) return std::vector(named.begin(), named.end());
  return base::fail(unknown_rule(word));
}

// Built once from the table, and never changed.
const std::array<std::vector<const Rule*>, std::size(Severities)>& rules_of_severity() {
  static const auto tables = [] {
    std::array<std::vector<const Rule*>, std::size(Severities)> by_severity;
    for (const Rule* rule : Registry) by_severity[std::to_underlying(rule->severity)].push_back(rule);
    return by_severity;
  }();
  return tables;
}

std::vector<const Rule*> default_rules(Sight sight) {
  std::vector<const Rule*> selection;
  for (const Rule* rule : Registry) {
    if (rule->default_on || (rule->needs_workspace && sight == Sight::Project)) selection.push_back(rule);
  }
  return selection;
}

}  // namespace

std::string unknown_rule(std::string_view word) {
  std::vector<std::string_view> severities, names;
  for (const Severity severity : Severities) severities.push_back(word_of(severity));
  for (const Rule* rule : Registry) names.push_back(rule->name);
  return fmt::format("unknown rule: {} (severities: {}; known rules: {})", word, base::join(severities, ", "),
                     base::join(names, ", "));
}

RuleList all_rules() { return Registry; }

const Rule* rule_by_name(std::string_view name) {
  const auto* found = std::ranges::lower_bound(Registry, name, {}, &Rule::name);
  return found != std::end(Registry) && (*found)->name == name ? *found : nullptr;
}

RuleList rules_named(std::string_view word) {
  const auto* found = std::ranges::lower_bound(Registry, word, {}, &Rule::name);
  if (found != std::end(Registry) && (*found)->name == word) return {found, 1};
  const std::optional<Severity> severity = severity_of(word);
  return severity ? RuleList(rules_of_severity()[std::to_underlying(*severity)]) : RuleList();
}

base::Result<std::vector<const Rule*>> select_rules(std::span<const std::string> select,
                                                    std::span<const std::string> ignore, Sight sight) {
  std::vector<const Rule*> selection;
  if (select.empty()) selection = default_rules(sight);
  for (const std::string& word : select) {
    const std::vector<const Rule*> named = TRY(known_rules_named(word));
    for (const Rule* rule : named) {
      if (std::ranges::find(selection, rule) == selection.end()) selection.push_back(rule);
    }
  }
  for (const std::string& word : ignore) {
    const std::vector<const Rule*> named = TRY(known_rules_named(word));
    for (const Rule* rule : named) std::erase(selection, rule);
  }
  return selection;
}

}  // namespace vlog_linter
