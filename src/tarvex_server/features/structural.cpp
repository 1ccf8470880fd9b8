#include "tarvex_server/features/structural.hpp"

#include <algorithm>
#include <variant>

#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/state/sources.hpp"
#include "vlog_parser/lexer.hpp"

namespace tarvex_server::features::structural {
namespace {

namespace drive = vlog_refactor::drive;

// The plain names a declaration spells, in order.
std::vector<std::string> spelled_names(std::string_view declaration) {
  std::vector<std::string> names;
  const auto tokens = vlog_parser::tokenize(declaration);
  if (!tokens) return names;
  for (const vlog_parser::Token& token : tokens->tokens) {
    if (token.is(vlog_parser::TokenKind::Ident) && !token.is_macro()) names.emplace_back(tokens->text(token));
  }
  return names;
}

Planned planned(ports::Sources sources, drive::Refactoring refactoring) {
  base::Result<vlog_refactor::RefactorEdit> edit =
      drive::refactor({.sources = sources, .refactoring = std::move(refactoring)});
  return Planned{.edit = std::move(edit), .sources = std::move(sources)};
}

}  // namespace

Planned change_ports(const state::Workspace& workspace, drive::PortChange::Kind kind, const base::Path& path,
                     std::uint32_t offset) {
  return planned(ports::sources_at(workspace, path, offset),
                 drive::PortChange{.kind = kind, .path = path, .offset = offset});
}

Planned add_port(const state::Workspace& workspace, const base::Path& path,
                 const vlog_refactor::ports::find::ModuleTarget& module, std::string declaration) {
  // The declaration may name a package (`input p::t j`), whose file must be read for the new port to mean what
  // the header's other ports of that type mean.
  std::vector<std::string> names = spelled_names(declaration);
  if (const auto* named = std::get_if<vlog_refactor::ports::find::Named>(&module)) {
    names.push_back(named->name);
  } else {
    const std::uint32_t offset = std::get<vlog_refactor::ports::find::At>(module).offset;
    if (base::Result<std::string> text = workspace.text_of(path)) {
      std::ranges::move(ports::modules_at(*text, offset), std::back_inserter(names));
    }
  }
  return planned(ports::refactor_sources(state::module_sources_reaching(workspace, path, names, {})),
                 drive::AddPort{.module = module, .declaration = std::move(declaration)});
}

Planned extract(const state::Workspace& workspace, const vlog_refactor::extract::ExtractSite& site,
                const vlog_refactor::extract::Selection& selection, const vlog_refactor::extract::Options& options) {
  const base::Path& path = selection.path;
  std::vector<std::string> names = site.needed_names;
  names.push_back(options.name);
  ports::Sources sources = ports::refactor_sources(state::module_sources_reaching(workspace, path, names, {}));
  const base::Path beside = path.parent().value_or(base::Path()).join(base::Path(options.name + ".sv"));
  if (std::ranges::none_of(sources, [&](const auto& source) { return source.path == beside; })) {
    if (base::Result<std::string> text = workspace.text_of(beside)) {
      sources.push_back({beside, std::move(*text)});
      std::ranges::sort(sources, {}, &vlog_refactor::scope::Source::path);
    }
  }
  return planned(std::move(sources), drive::Extract{.selection = selection, .options = options});
}

Planned inline_instance(const state::Workspace& workspace, const vlog_refactor::inlining::InlineSite& site,
                        const base::Path& path, std::uint32_t offset) {
  return planned(
      ports::refactor_sources(state::module_sources_reaching(workspace, path, site.modules, {site.instance_name})),
      drive::Inline{.path = path, .offset = offset});
}

base::Result<WorkspaceEdit> extraction_edit(const state::Workspace& workspace, const vlog_refactor::RefactorEdit& edit,
                                            std::span<const vlog_refactor::scope::Source> sources) {
  if (edit.new_files.empty()) return encode_edit(workspace, edit.edits, sources, false);
  WorkspaceEdit out{.versioned = true};
  for (const base::Path& path : edit.new_files) {
    const std::optional<protocol::Uri> uri = protocol::uri::path_to_uri(path);
    if (!uri) return base::fail(could_not_address(path));
    out.creates.push_back(uri->text());
  }
  for (const vlog_refactor::FileEdits& file : edit.edits) {
    if (std::ranges::find(edit.new_files, file.path) == edit.new_files.end()) {
      WorkspaceEdit one = TRY(encode_edit(workspace, std::span(&file, 1), sources, true));
      for (FileChange& change : one.files) out.files.push_back(std::move(change));
      continue;
    }
    const std::optional<protocol::Uri> uri = protocol::uri::path_to_uri(file.path);
    if (!uri) return base::fail(could_not_address(file.path));
    FileChange change{uri->text(), std::nullopt, {}};
    for (const vlog_refactor::TextEdit& text_edit : file.edits) change.edits.push_back({{}, text_edit.new_text});
    out.files.push_back(std::move(change));
  }
  return out;
}

}  // namespace tarvex_server::features::structural
