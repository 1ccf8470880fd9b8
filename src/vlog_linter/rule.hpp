// What a rule is. Each file of rules/ includes this header and defines one of the constants at its end.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_linter/context.hpp"
#include "vlog_linter/option_spec.hpp"
#include "vlog_linter/violation.hpp"

namespace vlog_linter {

// Where one rule puts what it finds, in any order.
class Findings {
 public:
  Findings(const Rule& rule, std::vector<Violation>& violations) : rule_(rule), violations_(violations) {}

  // A message that is a string literal is borrowed; any other is copied.
  void report(TextRange range, Text message);
  // The edits are its fix, as safe as the rule says. With none it has no fix.
  void report(TextRange range, Text message, Edits edits);

 private:
  const Rule& rule_;
  std::vector<Violation>& violations_;
};

// What a rule asks about the other files of a run beyond the names they write: what a check of several files must
// gather for it.
struct FromOtherFiles {
  bool interfaces = false;  // the parameters and ports of modules, interfaces and programs
  bool exports = false;     // what packages export
  bool includes = false;    // which files include which: after which imports, and inside a class body
};

struct Rule {
  std::string_view name;
  std::string_view summary;  // one line, in the imperative
  Severity severity = Severity::Warning;
  std::string_view doc;  // Markdown paragraphs: why the rule exists, what it reports and what it leaves alone
  bool default_on = false;
  bool needs_workspace = false;  // on by default only in a run that can see the project
  FromOtherFiles from_other_files;
  std::optional<Applicability> fix;
  std::span<const OptionSpec> options;
  void (*check)(const LintContext&, Findings&) = nullptr;

  // Null when it has none of that name.
  const OptionSpec* option(std::string_view option_name) const;
};

namespace rules {

// A new rule is named here and in the table of registry.cpp.
extern const Rule AlwaysComb, AlwaysCombBlocking, AlwaysFfNonBlocking, BannedDeclaredNamePatterns, CaseMissingDefault,
    ConstraintNameStyle, CreateObjectNameMatch, DffNameStyle, DisableStatement, DuplicateDeclaration, EmptyItem,
    EndifComment, EnumNameStyle, ExplicitBegin, ExplicitFunctionLifetime, ExplicitFunctionTaskParameterType,
    ExplicitParameterStorageType, ExplicitTaskLifetime, ForbidConsecutiveNullStatements, ForbidDefparam,
    ForbidLineContinuations, ForbidNegativeArrayDim, ForbiddenMacro, GenerateLabel, GenerateLabelPrefix,
    IncompleteAssignment, InstanceShadowing, InterfaceNameStyle, InvalidSystemTaskFunction, LegacyGenerateRegion,
    LegacyGenvarDeclaration, LineLength, MacroNameStyle, MacroStringConcatenation, MismatchedLabels,
    MissingPortDirection, ModuleBeginBlock, ModuleFilename, ModuleNameStyle, ModuleParameter, ModulePort,
    MultiplyDriven, NoTabs, NoTrailingWhitespace, NumericFormatStringStyle, OneModulePerFile, PackageFilename,
    PackedDimensionsRangeOrdering, ParameterNameStyle, ParameterTypeNameStyle, PlusargAssignment, PortNameSuffix,
    PositiveMeaningParameterName, PosixEof, ProperParameterDeclaration, SignalNameStyle, StructUnionNameStyle,
    SuggestParentheses, SuspiciousSemicolon, TruncatedNumericLiteral, TypedefEnums, TypedefStructsUnions,
    UndeclaredIdentifier, UndersizedBinaryLiteral, UndrivenNet, UnknownParameter, UnknownPort,
    UnpackedDimensionsRangeOrdering, UnusedImport, UnusedSignal, UnusedWaiver, UvmMacroSemicolon, V2001GenerateBegin,
    VoidCast, WireRegMixup;

}  // namespace rules
}  // namespace vlog_linter
