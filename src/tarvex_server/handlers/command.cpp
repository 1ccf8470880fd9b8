#include "tarvex_server/handlers/command.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/text.hpp"
#include "tarvex_server/features/complete_module.hpp"
#include "tarvex_server/features/complete_site.hpp"
#include "tarvex_server/features/hierarchy.hpp"
#include "tarvex_server/features/module_sites.hpp"
#include "tarvex_server/features/organize_imports.hpp"
#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/features/structural.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "vlog_refactor/drive/structural.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/instantiate.hpp"

namespace tarvex_server::handlers {
namespace {

namespace ports = features::ports;
namespace structural = features::structural;
using PortChange = vlog_refactor::drive::PortChange;
using server::Failure;
using server::Json;
using server::Outcome;
using server::View;
using vlog_parser::Utf16Position;

Outcome refuse(std::string sentence) { return base::fail(Failure::refused(std::move(sentence))); }

template <class T>
Outcome refuse_on(const base::Result<T>& result) {
  return refuse(result.error());
}

std::optional<std::string> uri_argument(const ExecuteCommandParams& params) { return params.uri(0); }

std::optional<Utf16Position> position_argument(const ExecuteCommandParams& params, std::size_t number) {
  const std::optional<protocol::Position> position = params.position(number);
  if (!position) return std::nullopt;
  return Utf16Position{position->line, position->character};
}

std::string wants_position(std::string_view command) {
  return fmt::format("{} wants a position as its second argument.", command);
}

base::Result<ports::Target> port_target(const View& view, const ExecuteCommandParams& params) {
  const std::optional<std::string> uri = uri_argument(params);
  if (!uri) return base::fail(std::string("a tarvex port command wants a document URI as its first argument."));
  return ports::target(view.workspace, *uri);
}

Outcome deliver_refactoring(const View& view, const std::string& label, const structural::Planned& planned,
                            bool versioned) {
  if (!planned.edit) return refuse_on(planned.edit);
  base::Result<features::WorkspaceEdit> encoded =
      features::encode_edit(view.workspace, planned.edit->edits, planned.sources, versioned);
  if (!encoded) return refuse_on(encoded);
  return report_and_deliver(view, label, planned.edit->warnings, *encoded);
}

Outcome port_command(const View& view, const ExecuteCommandParams& params, PortChange::Kind kind) {
  base::Result<ports::Target> target = port_target(view, params);
  if (!target) return refuse_on(target);
  const std::optional<Utf16Position> position = position_argument(params, 1);
  if (!position) return refuse(wants_position(params.command));
  base::Result<std::uint32_t> offset = ports::offset_of(view.workspace, *target, *position);
  if (!offset) return refuse_on(offset);
  return deliver_refactoring(view, params.command,
                             structural::change_ports(view.workspace, kind, target->path, *offset),
                             view.flags.document_changes);
}

Outcome add_port(const View& view, const ExecuteCommandParams& params) {
  base::Result<ports::Target> target = port_target(view, params);
  if (!target) return refuse_on(target);
  const std::optional<std::string> declaration = params.text(2);
  if (!declaration) return refuse(fmt::format("{} wants a port declaration as its third argument.", params.command));
  vlog_refactor::ports::find::ModuleTarget module;
  if (const std::optional<std::string> name = params.text(1)) {
    module = vlog_refactor::ports::find::Named{*name};
  } else if (const std::optional<Utf16Position> position = position_argument(params, 1)) {
    base::Result<std::uint32_t> offset = ports::offset_of(view.workspace, *target, *position);
    if (!offset) return refuse_on(offset);
    module = vlog_refactor::ports::find::At{target->path, *offset};
  } else {
    return refuse(fmt::format("{} wants a module name or a position as its second argument.", params.command));
  }
  return deliver_refactoring(view, params.command,
                             structural::add_port(view.workspace, target->path, module, *declaration),
                             view.flags.document_changes);
}

// The open document's offset of a position argument, for the commands that work on open documents only.
std::uint32_t offset_in(const state::Document& document, Utf16Position position) {
  return protocol::Positions(document.text(), document.line_index).offset(position);
}

Outcome organize_imports(const View& view, const ExecuteCommandParams& params) {
  const std::optional<std::string> uri = uri_argument(params);
  if (!uri) return refuse(fmt::format("{} wants a document URI as its first argument.", params.command));
  const std::optional<Utf16Position> position = position_argument(params, 1);
  if (!position) return refuse(wants_position(params.command));
  const state::Document* document = view.workspace.document(*uri);
  if (!document) return refuse("tarvex can only organize the imports of an open file.");
  base::Result<features::imports::Organized> organized =
      features::imports::organize(view.workspace, *uri, offset_in(*document, *position));
  if (!organized) return refuse_on(organized);
  return report_and_deliver(view, params.command, organized->warnings, organized->edit);
}

std::string wants(std::string_view command, std::string_view kind, int number) {
  return fmt::format("{} wants {} as argument {}.", command, kind, number);
}

Outcome inline_module(const View& view, const ExecuteCommandParams& params) {
  const std::optional<std::string> uri = uri_argument(params);
  if (!uri) return refuse(wants(params.command, "a document URI", 1));
  const std::optional<Utf16Position> position = position_argument(params, 1);
  if (!position) return refuse(wants(params.command, "a position", 2));
  const state::Document* document = view.workspace.document(*uri);
  if (!document) return refuse("tarvex can only inline in an open file.");
  if (!document->path) return refuse("tarvex can only inline in a file that has been saved.");
  const base::Path path = view.workspace.index_path_for(*document->path);
  const std::uint32_t offset = offset_in(*document, *position);
  const auto site = features::module_sites::inline_at(*document, offset);
  if (!site) return refuse_on(site);
  if (!*site) return refuse("there is no module instantiation at this position to inline.");
  return deliver_refactoring(view, params.command, structural::inline_instance(view.workspace, **site, path, offset),
                             false);
}

Outcome extract_module(const View& view, const ExecuteCommandParams& params) {
  const std::optional<std::string> uri = uri_argument(params);
  if (!uri) return refuse(wants(params.command, "a document URI", 1));
  const std::optional<protocol::Range> range = params.range(1);
  if (!range) return refuse(wants(params.command, "a range", 2));
  const std::optional<std::string> name = params.text(2);
  if (!name) return refuse(wants(params.command, "a name for the new module", 3));
  const state::Document* document = view.workspace.document(*uri);
  if (!document) return refuse("tarvex can only extract from an open file.");
  if (!document->path) return refuse("tarvex can only extract from a file that has been saved.");
  const base::Path path = view.workspace.index_path_for(*document->path);
  const std::uint32_t start = offset_in(*document, {range->start.line, range->start.character});
  const std::uint32_t end = offset_in(*document, {range->end.line, range->end.character});
  const std::optional<vlog_refactor::extract::ExtractSite> site =
      features::module_sites::extract_at(*document, start, end);
  if (!site) {
    return refuse(features::module_sites::unmovable_at(*document, start, end)
                      .value_or("there is nothing to extract at this selection."));
  }
  const bool same_file = !(view.flags.document_changes && view.flags.create_files);
  const structural::Planned extracted = structural::extract(
      view.workspace, *site, {.path = path, .start = start, .end = end}, {.name = *name, .same_file = same_file});
  if (!extracted.edit) return refuse_on(extracted.edit);
  base::Result<features::WorkspaceEdit> encoded =
      structural::extraction_edit(view.workspace, *extracted.edit, extracted.sources);
  if (!encoded) return refuse_on(encoded);
  return report_and_deliver(view, params.command, extracted.edit->warnings, *encoded);
}

Outcome instantiate(const View& view, const ExecuteCommandParams& params) {
  const std::optional<std::string> uri = uri_argument(params);
  if (!uri) return refuse(fmt::format("{} wants a document URI as its first argument.", params.command));
  const std::optional<Utf16Position> position = position_argument(params, 1);
  if (!position) return refuse(wants_position(params.command));
  const std::optional<std::string> module = params.text(2);
  if (!module) return refuse(fmt::format("{} wants a module name as its third argument.", params.command));
  const state::Document* document = view.workspace.document(*uri);
  if (!document) return refuse(fmt::format("{} can only write into a buffer tarvex has been sent.", params.command));
  const std::uint32_t offset = offset_in(*document, *position);
  if (!features::completion::site::at_instantiation_site(*document, offset)) {
    return refuse(fmt::format("An instantiation cannot be written at {}:{}.", position->line, position->character));
  }
  const vlog_semantic::workspace::WorkspaceIndex& index = view.workspace.index();
  const std::optional<base::Path> declaring =
      features::completion::module::nearest_definition(index, *module, document->path);
  if (!declaring) return refuse(fmt::format("tarvex does not know a module called `{}`.", base::echoed(*module)));
  std::string text;
  if (const state::SharedView declared = view.workspace.file_view(*declaring)) {
    text = declared->text;
  } else if (base::Result<std::string> read = view.workspace.text_of(*declaring)) {
    text = std::move(*read);
  } else {
    return refuse(fmt::format("tarvex cannot read {}.", declaring->display()));
  }
  base::Result<vlog_refactor::instantiate::InstantiationPlan> plan = features::completion::module::plan_for(
      index, *module, text, vlog_refactor::instantiate::Site{&document->semantics, offset});
  if (!plan) return refuse_on(plan);
  const vlog_refactor::instantiate::Layout layout =
      features::completion::site::layout_at(view.settings.indent, document->text(), offset);
  // Written where the editor asked, as it gave the position.
  const features::format::TextEdit insertion{
      {*position, *position},
      vlog_refactor::with_line_ends(plan->render(layout), vlog_refactor::line_break(document->text()))};
  const features::WorkspaceEdit edit{.files = {{.uri = *uri, .edits = {insertion}}}};
  return server::deliver(view, params.command, workspace_edit_json(edit));
}

Outcome show_instantiations(const View& view, const ExecuteCommandParams& params) {
  const std::optional<std::string> module = params.text(0);
  if (!module || module->empty()) {
    return refuse(fmt::format("{} wants a module name as its first argument.", params.command));
  }
  std::vector<protocol::Location> locations;
  const std::array names{*module};
  const std::vector<std::vector<features::hierarchy::IncomingCall>> calls =
      features::hierarchy::callers_of_each(view.workspace, names);
  for (const features::hierarchy::IncomingCall& call : calls[0]) {
    for (const features::hierarchy::ProtocolRange& range : call.ranges) {
      locations.push_back({.uri = call.from.uri, .range = protocol::range(range.start, range.end)});
    }
  }
  if (!locations.empty() && view.flags.show_document) {
    const protocol::ShowDocumentParams show{.uri = locations[0].uri, .selection = locations[0].range};
    view.sink.request(protocol::method::ShowDocument, protocol::encode(show));
  }
  return protocol::encode(locations);
}

using Run = Outcome (*)(const View&, const ExecuteCommandParams&);

struct Command {
  std::string_view name;
  Run run;
};

template <PortChange::Kind Kind>
Outcome port(const View& view, const ExecuteCommandParams& params) {
  return port_command(view, params, Kind);
}

constexpr std::array Commands = {
    Command{"tarvex.addPort", add_port},
    Command{"tarvex.removePort", port<PortChange::Kind::Remove>},
    Command{"tarvex.propagatePorts", port<PortChange::Kind::Propagate>},
    Command{"tarvex.expandWildcard", port<PortChange::Kind::ExpandWildcard>},
    Command{"tarvex.convertToAnsi", port<PortChange::Kind::ConvertToAnsi>},
    Command{"tarvex.organizeImports", organize_imports},
    Command{"tarvex.extractModule", extract_module},
    Command{"tarvex.inlineModule", inline_module},
    Command{"tarvex.instantiate", instantiate},
    Command{"tarvex.showInstantiations", show_instantiations},
};

CommandArgument read_argument(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (base::Result<protocol::Position> position = protocol::codec::read<protocol::Position>(value)) return *position;
  if (base::Result<protocol::Range> range = protocol::codec::read<protocol::Range>(value)) return *range;
  return std::monostate();
}

template <class T>
std::optional<T> argument_of(const std::vector<CommandArgument>& arguments, std::size_t at) {
  if (at >= arguments.size()) return std::nullopt;
  const T* value = std::get_if<T>(&arguments[at]);
  return value ? std::optional<T>(*value) : std::nullopt;
}

}  // namespace

std::optional<std::string> ExecuteCommandParams::text(std::size_t at) const {
  return argument_of<std::string>(arguments, at);
}

std::optional<std::string> ExecuteCommandParams::uri(std::size_t at) const {
  std::optional<std::string> value = text(at);
  if (!value || !protocol::Uri::parse(*value)) return std::nullopt;
  return value;
}

std::optional<protocol::Position> ExecuteCommandParams::position(std::size_t at) const {
  return argument_of<protocol::Position>(arguments, at);
}

std::optional<protocol::Range> ExecuteCommandParams::range(std::size_t at) const {
  return argument_of<protocol::Range>(arguments, at);
}

base::Result<ExecuteCommandParams> ExecuteCommandParams::decode(const Json& params) {
  if (!params.is_object() || !params.contains("command") || !params["command"].is_string()) {
    return base::fail(std::string("ExecuteCommandParams wants a string `command`"));
  }
  ExecuteCommandParams decoded{params["command"].get<std::string>(), {}};
  if (const auto arguments = params.find("arguments"); arguments != params.end() && !arguments->is_null()) {
    if (!arguments->is_array()) return base::fail(std::string("ExecuteCommandParams wants `arguments` as an array"));
    for (const Json& argument : *arguments) decoded.arguments.push_back(read_argument(argument));
  }
  return decoded;
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const Command& command : Commands) names.push_back(command.name);
  return names;
}

Outcome execute_command(const View& view, const ExecuteCommandParams& params) {
  const auto found = std::ranges::find(Commands, std::string_view(params.command), &Command::name);
  if (found == Commands.end())
    return refuse(fmt::format("`{}` is not a tarvex command.", base::echoed(params.command)));
  return found->run(view, params);
}

}  // namespace tarvex_server::handlers
