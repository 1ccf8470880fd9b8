// Any text is analysed, its model must be sound, and its digest must survive its record line; the file is then
// indexed on its own and its imports and cross-file references are judged against that index.
#include "fuzz/fuzz.hpp"
#include "tests/vlog_semantic/inspect.hpp"
#include "vlog_semantic/imports.hpp"
#include "vlog_semantic/workspace/external.hpp"
#include "vlog_semantic/workspace/index.hpp"

using namespace vlog_semantic;

void fuzz_one(std::string_view text) {
  for (const std::string& fault : inspect_semantics::faults(text, inspect_semantics::Accounting::WhenClean)) {
    base::throw_broken_invariant(fault.c_str());
  }

  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  std::vector<workspace::FileFacts> records;
  records.push_back(workspace::FileFacts::from_analysis("a.sv", analysis.tokens, analysis.file, analysis.model));
  const workspace::WorkspaceIndex index(std::move(records));
  const workspace::ExternalResolutions resolutions = workspace::resolve_external(analysis.model, index);
  for (const auto& entry : resolutions.iter()) base::ensure(entry.target != nullptr, "a reference has a null target");
  if (analysis.tokens.size() == 0) return;
  for (const imports::ImportScope& scope : imports::import_scopes(analysis.file.items, analysis.model)) {
    if (const auto uses = imports::import_usage(analysis.model, analysis.tokens, scope.scope, index)) {
      base::ensure(uses->size() == analysis.model.scopes[scope.scope].imports.size(), "an import is not judged");
    }
  }
}
