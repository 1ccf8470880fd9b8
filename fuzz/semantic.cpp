// Any text is analysed, its model must be sound, and its digest must survive its record line; the file is then
// indexed beside a second one that names its units, its imports and cross-file references are judged against that
// index, and an index updated to the text answers as one built with it.
#include <fmt/core.h>

#include "fuzz/fuzz.hpp"
#include "tests/vlog_semantic/inspect.hpp"
#include "tests/vlog_semantic/project.hpp"
#include "vlog_semantic/imports.hpp"

using namespace vlog_semantic;
using namespace vlog_semantic::workspace;

namespace {

FileFacts facts_of(const inspect_semantics::Analysis& analysis, const char* path) {
  return FileFacts::from_analysis(path, analysis.tokens, analysis.file, analysis.model);
}

// Another file that instantiates, imports and extends whatever the text may declare.
FileFacts neighbour(const inspect_semantics::Analysis& analysis) {
  std::string text = "module neighbour;\n";
  for (const Symbol& symbol : analysis.model.symbols) {
    if (symbol.scope != RootScope || symbol.name.starts_with('\\')) continue;
    text += fmt::format("  {} u_{}(); import {}::*; wire w_{} = u_{}.{};\n", symbol.name, symbol.name, symbol.name,
                        symbol.name, symbol.name, symbol.name);
  }
  return analyzed_facts("z.sv", text + "endmodule\n").facts;
}

}  // namespace

void fuzz_one(std::string_view text) {
  for (const std::string& fault : inspect_semantics::faults(text, inspect_semantics::Accounting::WhenClean)) {
    base::throw_broken_invariant(fault.c_str());
  }

  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  const Semantics& model = analysis.model;
  for (const ScopeId scope : model.scopes.ids()) {
    model.outline_of(scope);
    model.member_key(scope);
  }

  const WorkspaceIndex index({facts_of(analysis, "a.sv"), neighbour(analysis)});
  const ExternalResolutions resolutions = resolve_external(model, index);
  for (const auto& entry : resolutions.iter()) base::ensure(entry.target != nullptr, "a reference has a null target");
  for (const Reference& reference : model.references) resolutions.definition_of(model, reference.range.start);

  WorkspaceIndex updated({analyzed_facts("a.sv", "").facts, neighbour(analysis)});
  updated.update_facts(facts_of(analysis, "a.sv"));
  base::ensure(project::answers(updated) == project::answers(index), "an updated index answers otherwise");

  if (analysis.tokens.size() == 0) return;
  for (const imports::ImportScope& scope : imports::import_scopes(analysis.file.items, model)) {
    if (const auto uses = imports::import_usage(model, analysis.tokens, scope.scope, index)) {
      base::ensure(uses->size() == model.scopes[scope.scope].imports.size(), "an import is not judged");
    }
  }
  imports::unused_imports(analysis.file.items, model, analysis.tokens, index);
}
