// The structural port refactorings as the editor sees them: the actions that apply at a caret, the files a port
// command must read, and every refactoring's edit turned into a workspace edit with the editor's positions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_server/features/format.hpp"
#include "tarvex_server/features/workspace_edit.hpp"
#include "tarvex_server/state/sources.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace tarvex_server::features::ports {

using format::TextEdit;
using vlog_parser::Utf16Position;

inline constexpr std::string_view Kind = "refactor.rewrite.tarvex.ports";

struct Action {
  std::string title;
  WorkspaceEdit edit;
};

// What a port action offered without its edit remembers, to find the same action again.
struct Offer {
  std::string uri;
  Utf16Position position;
  std::string title;
};

using Sources = std::vector<vlog_refactor::scope::Source>;
// The files as the refactorings take them.
Sources refactor_sources(std::vector<state::Source> sources);

// The document's URI and the file's path as the index spells it.
struct Target {
  std::string uri;
  base::Path path;
};
base::Result<Target> target(const state::Workspace& workspace, std::string_view uri);
base::Result<std::uint32_t> offset_of(const state::Workspace& workspace, const Target& target, Utf16Position position);

// The modules a port refactoring at the offset concerns, and the module around it.
std::vector<std::string> modules_at(std::string_view text, std::uint32_t offset);
// The files a port refactoring at the offset must read: those of `modules_at`.
Sources sources_at(const state::Workspace& workspace, const base::Path& path, std::uint32_t offset);

class KnownAtCaret;

// A scope over the sources for a refactoring in the open document at `path`, as the index spells it: the
// document's tree and model are lent to it when the sources hold the document's text, and it reads the workspace's
// caret index in place, where only the files whose text changed since the last request are digested again (the
// document from its own analysis, the others from the index cache where it holds their text). It borrows the
// document and the workspace, and keeps the digests the scope asks for while it lives.
struct CaretScope {
  CaretScope(const state::Workspace& workspace, const state::Document& document, const base::Path& path,
             std::span<const vlog_refactor::scope::Source> sources);
  CaretScope(CaretScope&&) = delete;
  ~CaretScope();

  std::unique_ptr<KnownAtCaret> known;
  vlog_refactor::scope::Scope scope;

 private:
  vlog_refactor::scope::Scope assembled(const state::Document& document, const base::Path& path,
                                        std::span<const vlog_refactor::scope::Source> sources);
};

// Every port refactoring that applies at the offset, planned in full, in the order remove, connect, expand,
// convert. A refusal or an edit that cannot be addressed leaves the action out.
std::vector<Action> code_actions_for(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset,
                                     bool versioned);

// The titles a deferred offer shows, without planning any edit: the document and each module's declaring file are
// read, and the count of a remove-port title is the index's.
std::vector<std::string> offered_titles(const state::Workspace& workspace, const state::Document& document,
                                        std::uint32_t offset);

// Whether an offered title names the same action as a planned one: a count in a closing parenthesis may differ.
bool same_action(std::string_view offered, std::string_view planned);

}  // namespace tarvex_server::features::ports
