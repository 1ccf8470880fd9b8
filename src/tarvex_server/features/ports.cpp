#include "tarvex_server/features/ports.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "tarvex_server/features/rename.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/ansi.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/offer.hpp"
#include "vlog_refactor/ports/plan.hpp"
#include "vlog_refactor/ports/propagate.hpp"
#include "vlog_refactor/ports/remove.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::ports {
namespace {

namespace refactor_ports = vlog_refactor::ports;

// "remove port `a` (updates 2 instantiations)" compares as "remove port `a`".
std::string_view comparison_part(std::string_view title) {
  if (!title.ends_with(')')) return title;
  const std::size_t open = title.rfind(" (");
  return open == std::string_view::npos ? title : title.substr(0, open);
}

std::size_t indexed_instances(const state::Workspace& workspace, std::span<const std::string> modules) {
  std::size_t count = 0;
  for (const std::string& module : modules) {
    for (const auto& edge : workspace.index().instantiations(module)) {
      if (workspace.index().path_of(edge.file)) count += edge.instances.size();
    }
  }
  return count;
}

bool declared_more_than_once(const state::Workspace& workspace, const std::string& module) {
  std::size_t count = 0;
  for (const auto& def : workspace.index().units(module)) {
    if (def.kind == vlog_semantic::SymbolKind::Module || def.kind == vlog_semantic::SymbolKind::Interface) ++count;
  }
  return count > 1;
}

// On the large-file path the document holds the tree of an empty text.
bool lends_to(const state::Document& document, const vlog_refactor::scope::Source& source) {
  return !document.large && source.text == document.text();
}

}  // namespace

// The digests a scope takes: the open document's from its own analysis, which the index may not hold yet while the
// user types, the others from the index cache. The scope reads the workspace's caret index in place, brought to
// exactly its files, while that is not lent to another scope.
class KnownAtCaret final : public vlog_refactor::scope::KnownFacts {
 public:
  KnownAtCaret(const state::Workspace& workspace, const base::Path& path, const state::Document& document,
               std::span<const vlog_refactor::scope::Source> sources)
      : workspace_(workspace), cached_(workspace), path_(path), document_(document) {
    held_ = workspace.caret_index().lend(sources, [&](const base::Path& file, std::string_view text) {
      std::optional<vlog_semantic::workspace::FileFacts> known = facts_for(file, text);
      if (known && known->path == file) return std::move(*known);
      return vlog_semantic::workspace::analyzed_facts(file, text).facts;
    });
  }
  KnownAtCaret(const KnownAtCaret&) = delete;
  KnownAtCaret& operator=(const KnownAtCaret&) = delete;
  ~KnownAtCaret() {
    if (held_) workspace_.caret_index().give_back();
  }

  std::optional<vlog_semantic::workspace::FileFacts> facts_for(const base::Path& path, std::string_view text) override {
    if (!document_.large && path == path_ && text == document_.text()) {
      return document_.facts(path);
    }
    return cached_.facts_for(path, text);
  }
  const vlog_semantic::workspace::WorkspaceIndex* held_index() override { return held_; }
  bool indexed_from(const base::Path& path, std::string_view text) override {
    return held_ && workspace_.caret_index().indexed_from(path, text);
  }

 private:
  const state::Workspace& workspace_;
  rename::Known cached_;
  base::Path path_;
  const state::Document& document_;
  const vlog_semantic::workspace::WorkspaceIndex* held_ = nullptr;
};

CaretScope::CaretScope(const state::Workspace& workspace, const state::Document& document, const base::Path& path,
                       std::span<const vlog_refactor::scope::Source> sources)
    : known(std::make_unique<KnownAtCaret>(workspace, path, document, sources)),
      scope(assembled(document, path, sources)) {}

CaretScope::~CaretScope() = default;

vlog_refactor::scope::Scope CaretScope::assembled(const state::Document& document, const base::Path& path,
                                                  std::span<const vlog_refactor::scope::Source> sources) {
  vlog_refactor::trace::IndexGroup stage;
  const vlog_refactor::scope::Source* own = planned_source(sources, path);
  // A document whose text does not lex holds no tokens at all; one that lexes holds at least the end of its text.
  const vlog_refactor::scope::Lent lent{.tree = {&document.source, document.parse_diagnostics},
                                        .semantics = &document.semantics,
                                        .tokens = document.tokens.size() != 0 ? &document.tokens : nullptr};
  return vlog_refactor::scope::Scope::assemble(sources, path, known.get(), stage, {},
                                               own && lends_to(document, *own) ? &lent : nullptr);
}

Sources refactor_sources(std::vector<state::Source> sources) {
  Sources out;
  out.reserve(sources.size());
  for (auto& [path, text] : sources) out.push_back({std::move(path), std::move(text)});
  return out;
}

base::Result<Target> target(const state::Workspace& workspace, std::string_view uri) {
  if (const state::Document* document = workspace.document(uri); document && document->path) {
    return Target{std::string(uri), workspace.index_path_for(*document->path)};
  }
  const std::optional<base::Path> path = protocol::uri::uri_to_path(uri);
  if (!path) return base::fail(std::string("tarvex can only refactor inside a saved file."));
  return Target{std::string(uri), workspace.index_path_for(*path)};
}

base::Result<std::uint32_t> offset_of(const state::Workspace& workspace, const Target& target, Utf16Position position) {
  if (const state::Document* document = workspace.document(target.uri)) {
    return protocol::Positions(document->text(), document->line_index).offset(position);
  }
  base::Result<std::string> text = workspace.text_of(target.path);
  if (!text) return base::fail(fmt::format("tarvex cannot read {}.", target.path.display()));
  const vlog_parser::LineIndex lines(*text);
  return protocol::Positions(*text, lines).offset(position);
}

std::vector<std::string> modules_at(std::string_view text, std::uint32_t offset) {
  std::vector<std::string> modules = refactor_ports::port_action_modules(text, offset);
  if (std::optional<std::string> around = refactor_ports::enclosing_module(text, offset)) {
    modules.push_back(std::move(*around));
  }
  return modules;
}

Sources sources_at(const state::Workspace& workspace, const base::Path& path, std::uint32_t offset) {
  base::Result<std::string> text = workspace.text_of(path);
  if (!text) return refactor_sources(state::module_sources_reaching(workspace, path, {}, {}));
  return refactor_sources(state::module_sources_reaching(workspace, path, modules_at(*text, offset), {}));
}

std::vector<Action> code_actions_for(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset,
                                     bool versioned) {
  const state::Document* document = workspace.document(uri);
  if (!document || !document->path) return {};
  const base::Path path = workspace.index_path_for(*document->path);
  const std::vector<std::string> modules = document->large
                                               ? refactor_ports::port_action_modules(document->text(), offset)
                                               : refactor_ports::port_action_modules_in(document->source.items, offset);
  if (modules.empty()) return {};
  const Sources sources = refactor_sources(state::module_sources_reaching(workspace, path, modules, {}));
  const vlog_refactor::scope::Source* own = planned_source(sources, path);
  if (!own) return {};
  if (!lends_to(*document, *own) && refactor_ports::port_action_modules(own->text, offset).empty()) return {};

  // The four refactorings share one scope, so each file is digested and parsed at most once.
  CaretScope caret(workspace, *document, path, sources);
  vlog_refactor::scope::Scope& scope = caret.scope;

  std::vector<Action> actions;
  const auto add = [&](std::string title, const vlog_refactor::RefactorEdit& edit) {
    base::Result<WorkspaceEdit> encoded = encode_edit(workspace, edit.edits, sources, versioned);
    if (encoded) actions.push_back({std::move(title), std::move(*encoded)});
  };
  if (auto removal = refactor_ports::removal(scope, path, offset)) {
    add(fmt::format("tarvex: remove port `{}` ({})", removal->port, refactor_ports::sites_phrase(removal->count)),
        removal->edit);
  }
  if (auto connect = refactor_ports::connection(scope, path, offset)) {
    add(fmt::format("tarvex: connect {} missing port{}", connect->count, refactor_ports::plural(connect->count)),
        connect->edit);
  }
  if (auto expansion = refactor_ports::expansion(scope, path, offset)) {
    add(fmt::format("tarvex: expand .* ({} connection{})", expansion->count, refactor_ports::plural(expansion->count)),
        expansion->edit);
  }
  if (auto conversion = refactor_ports::conversion(scope, path, offset)) {
    add(fmt::format("tarvex: convert ports to ANSI ({} port{})", conversion->count,
                    refactor_ports::plural(conversion->count)),
        conversion->edit);
  }
  return actions;
}

std::vector<std::string> offered_titles(const state::Workspace& workspace, const state::Document& document,
                                        std::uint32_t offset) {
  if (!document.path) return {};
  const base::Path path = workspace.index_path_for(*document.path);
  const std::vector<std::string> modules = document.large
                                               ? refactor_ports::port_action_modules(document.text(), offset)
                                               : refactor_ports::port_action_modules_in(document.source.items, offset);
  if (modules.empty()) return {};
  if (std::ranges::any_of(modules, [&](const std::string& m) { return declared_more_than_once(workspace, m); })) {
    return {};
  }
  Sources sources{{path, std::string(document.text())}};
  for (const std::string& module : modules) {
    base::Result<base::Path> declaring = vlog_refactor::instantiate::module_definition(workspace.index(), module);
    if (!declaring || planned_source(sources, *declaring)) continue;
    base::Result<std::string> text = workspace.text_of(*declaring);
    if (text) sources.push_back({*declaring, std::move(*text)});
  }

  // The offers read the document's tree and model; on the large-file path, where it has neither, a parse of their
  // own.
  std::optional<vlog_parser::TolerantParse> own;
  std::optional<vlog_semantic::Semantics> fresh;
  if (document.large) {
    own = vlog_parser::parse_source_tolerant(document.text());
    fresh = vlog_semantic::analyze(own->file);
  }
  const refactor_ports::offer::Parsed parse =
      own ? refactor_ports::offer::Parsed{&own->file, own->diagnostics}
          : refactor_ports::offer::Parsed{&document.source, document.parse_diagnostics};
  std::vector<refactor_ports::offer::PortOffer> offers =
      refactor_ports::offer::port_offers_in(sources, path, parse, fresh ? *fresh : document.semantics, offset);
  std::vector<std::string> titles;
  for (refactor_ports::offer::PortOffer& offer : offers) {
    if (offer.kind == refactor_ports::offer::PortOfferKind::RemovePort) {
      const std::string_view kept = comparison_part(offer.title);
      if (kept.size() != offer.title.size()) {
        offer.title = fmt::format("{} ({})", kept, refactor_ports::sites_phrase(indexed_instances(workspace, modules)));
      }
    }
    titles.push_back(std::move(offer.title));
  }
  return titles;
}

bool same_action(std::string_view offered, std::string_view planned) {
  return comparison_part(offered) == comparison_part(planned);
}

}  // namespace tarvex_server::features::ports
