#include "vlog_refactor/ports/offer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vlog_refactor/ports/ansi.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/list.hpp"
#include "vlog_refactor/ports/plan.hpp"
#include "vlog_refactor/ports/propagate.hpp"
#include "vlog_refactor/ports/remove.hpp"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

std::vector<std::string> port_action_modules(std::string_view text, std::uint32_t offset) {
  const vlog_parser::TolerantParse whole = vlog_parser::parse_source_tolerant(text);
  return port_action_modules_in(whole.file.items, offset);
}

std::vector<std::string> port_action_modules_in(ast::List<ast::Item> items, std::uint32_t offset) {
  std::vector<std::string> taken;
  find::walk_instantiations(items, [&](const ast::Instantiation& instantiation, bool) {
    bool holds = false;
    for (const ast::Instance& instance : instantiation.instances) holds = holds || instance.range.contains(offset);
    const TextRange whole{instantiation.module_name.range.start, instantiation.instances.empty()
                                                                     ? instantiation.module_name.range.end
                                                                     : instantiation.instances.back().range.end};
    if (holds || whole.contains(offset)) taken.emplace_back(instantiation.module_name.text);
  });
  if (!taken.empty()) return taken;
  std::optional<std::string> name;
  find::module_at(items, offset, name);
  if (!name) return {};
  const auto found = find::find_module(items, *name);
  if (!found) return {};
  const ast::ModuleDecl& module = *found->declaration;
  for (const find::DeclaredPort& port : find::declared_ports(module.ports)) {
    if (port.range.contains(offset)) return {*name};
  }
  for (const ast::Item& item : module.items) {
    if (const auto* decl = item.get_if<ast::PortDecl>()) {
      for (const ast::Declarator& declarator : decl->declarators) {
        if (declarator.range.contains(offset)) return {*name};
      }
    }
  }
  if (module.ports.kind == ast::PortListKind::NonAnsi) {
    if (module.items.empty()) return {*name};
    const ast::Item& first = module.items.front();
    const std::uint32_t start =
        first.meta->leading_comments.empty() ? first.range.start : first.meta->leading_comments.front().range.start;
    if (offset < start) return {*name};
  }
  return {};
}

}  // namespace vlog_refactor::ports

namespace vlog_refactor::ports::offer {

namespace {

std::size_t count_declarations(ast::List<ast::Item> items, std::string_view module) {
  std::size_t count = 0;
  for (const ast::Item& item : items) {
    const auto* declaration = item.get_if<ast::ModuleDecl>();
    if (declaration && declaration->name.text == module && !declaration->name.range.empty()) ++count;
  }
  return count;
}

std::optional<PortOffer> remove_offer(Files& files, const Parsed& parse, const vlog_semantic::Semantics& semantics,
                                      std::uint32_t offset) {
  const auto at = remove::port_at(parse.file->items, offset);
  if (!at) return std::nullopt;
  if (files.declaring(parse.file->items, at->module).where != 0) return std::nullopt;
  const auto found = find::find_module(parse.file->items, at->module);
  if (!found) return std::nullopt;
  const std::vector<find::DeclaredPort> declared = find::declared_ports(found->declaration->ports);
  const auto port = std::ranges::find(declared, at->port, &find::DeclaredPort::name);
  if (port == declared.end()) return std::nullopt;
  const std::string_view text = files.text(files.cursor());
  const auto header = remove::header_removal(text, *found->declaration, declared, port - declared.begin(), at->port);
  if (!header) return std::nullopt;
  const auto may_bind = [&](std::string_view module) {
    const Files::Declaring declaring = files.declaring(parse.file->items, module);
    if (declaring.where == 2) return true;
    const Parsed* home = declaring.where == 0 ? &parse : files.parsed(declaring.file);
    const auto inner = home ? find::find_module(home->file->items, module) : std::nullopt;
    if (!inner) return true;
    const std::vector<find::DeclaredPort> ports = find::declared_ports(inner->declaration->ports);
    return std::ranges::any_of(ports, [&](const find::DeclaredPort& p) { return p.name == at->port; });
  };
  if (!remove::body_uses_in(text, semantics, *found->declaration, found->range, at->port, *header, may_bind).empty()) {
    return std::nullopt;
  }
  Plan plan;
  plan.add(files.cursor(), *header);
  std::size_t instances = 0;
  for (std::size_t file = 0; file < files.size(); ++file) {
    if (!files.text(file).contains(at->module)) continue;
    const Parsed* parsed = file == files.cursor() ? &parse : files.parsed(file);
    if (!parsed) return std::nullopt;
    std::vector<Warning> dropped;
    const auto cut =
        remove::disconnections_in(files.text(file), files.path(file), files.name(file), parsed->file->items, at->module,
                                  at->port, port - declared.begin(), dropped);
    if (!cut) return std::nullopt;
    instances += cut->count;
    plan.add(file, cut->edits);
  }
  if (!settled(plan.edits)) return std::nullopt;
  return PortOffer{fmt::format("tarvex: remove port `{}` ({})", at->port, sites_phrase(instances)),
                   PortOfferKind::RemovePort};
}

std::optional<PortOffer> connect_offer(Files& files, const Parsed& parse, const vlog_semantic::Semantics& semantics,
                                       std::uint32_t offset) {
  const auto at = propagate::instance_at(parse.file->items, offset, "connect");
  if (!at) return std::nullopt;
  const std::string_view module = at->instantiation->module_name.text;
  const Files::Declaring declaring = files.declaring(parse.file->items, module);
  if (declaring.where == 2) return std::nullopt;
  const ast::Instance& instance = *at->instance;
  if (instance.ordered || list::has_wildcard(instance)) return std::nullopt;
  const Parsed* home = declaring.where == 0 ? &parse : files.parsed(declaring.file);
  if (!home) return std::nullopt;
  const auto found = find::find_module(home->file->items, module);
  if (!found) return std::nullopt;
  const std::vector<std::string> missing = propagate::missing_ports(*found->declaration, instance);
  if (missing.empty()) return std::nullopt;
  const std::size_t home_file = declaring.where == 0 ? files.cursor() : declaring.file;
  if (!propagate::outside_conditional_arms(*found->declaration, missing, files.text(home_file), ""))
    return std::nullopt;
  const std::string_view text = files.text(files.cursor());
  std::vector<TextRange> spans = list::connection_spans(instance);
  const list::Found open =
      list::conn_list_open(text, instance.range.end, !spans.empty(), spans.empty() ? 0 : spans.front().start);
  if (!open.found) return std::nullopt;
  std::vector<TextEdit> edits;
  for (const std::string& port : missing) {
    const bool visible = find::visible_in(semantics, instance.range.start, port);
    const std::string element =
        fmt::format(".{}({})", list::spelled(port), visible ? list::spelled(port) : "/* TODO: connect */");
    std::vector<TextEdit> made = list::append_to_list(text, open, spans, element);
    const std::uint32_t last = made.empty() ? open.offset : made.back().range.start;
    std::ranges::move(made, std::back_inserter(edits));
    spans.push_back({last, last});
  }
  const std::size_t count = missing.size();
  std::vector<PositionEdits> plan{{files.cursor(), std::move(edits)}};
  if (plan.front().edits.empty() || !Plan::settle(plan)) return std::nullopt;
  return PortOffer{fmt::format("tarvex: connect {} missing port{}", count, plural(count)),
                   PortOfferKind::ConnectMissingPorts};
}

std::optional<PortOffer> expand_offer(Files& files, const Parsed& parse, std::uint32_t offset) {
  if (!parse.diagnostics.empty()) return std::nullopt;
  const auto wildcard = expand::wildcard_at(parse.file->items, offset);
  if (!wildcard) return std::nullopt;
  const ast::Instance& instance = *wildcard->at.instance;
  if (!instance.directives.empty()) return std::nullopt;
  const std::string_view module = wildcard->at.instantiation->module_name.text;
  const Files::Declaring declaring = files.declaring(parse.file->items, module);
  if (declaring.where == 2) return std::nullopt;
  const Parsed* home = declaring.where == 0 ? &parse : files.parsed(declaring.file);
  if (!home) return std::nullopt;
  const std::string name = scope::display(files.path(declaring.where == 0 ? files.cursor() : declaring.file));
  const auto bound = expand::unconnected_in(name, home->diagnostics, home->file->items, module, instance);
  if (!bound || bound->empty()) return std::nullopt;
  const std::string_view text = files.text(files.cursor());
  const std::vector<TextRange> spans = list::connection_spans(instance);
  const list::Found open =
      list::conn_list_open(text, instance.range.end, !spans.empty(), spans.empty() ? 0 : spans.front().start);
  if (!open.found || wildcard->star >= spans.size()) return std::nullopt;
  return PortOffer{fmt::format("tarvex: expand .* ({} connection{})", bound->size(), plural(bound->size())),
                   PortOfferKind::ExpandWildcard};
}

std::optional<PortOffer> convert_offer(Files& files, const Parsed& parse, std::uint32_t offset) {
  std::optional<std::string> name;
  find::module_at(parse.file->items, offset, name);
  if (!name) return std::nullopt;
  const auto found = find::find_module(parse.file->items, *name);
  if (!found) return std::nullopt;
  const base::Path& path = files.path(files.cursor());
  const auto ports = ansi::convert_header(scope::display(path), parse.diagnostics, *found->declaration);
  if (!ports) return std::nullopt;
  if (files.declaring(parse.file->items, *name).where != 0) return std::nullopt;
  auto edits = ansi::convert_edits(files.text(files.cursor()), path, *found->declaration, *ports);
  if (!edits) return std::nullopt;
  std::vector<PositionEdits> plan{{files.cursor(), std::move(*edits)}};
  if (!settled(plan)) return std::nullopt;
  return PortOffer{fmt::format("tarvex: convert ports to ANSI ({} port{})", ports->size(), plural(ports->size())),
                   PortOfferKind::ConvertToAnsi};
}

}  // namespace

Files::Files(std::span<const scope::Source> sources, const base::Path& cursor) {
  for (const scope::Source& source : sources) sources_.push_back(&source);
  std::ranges::stable_sort(sources_, [](const scope::Source* a, const scope::Source* b) { return a->path < b->path; });
  const auto [first, last] =
      std::ranges::unique(sources_, [](const scope::Source* a, const scope::Source* b) { return a->path == b->path; });
  sources_.erase(first, last);
  slots_.resize(sources_.size());
  views_.resize(sources_.size());
  for (const scope::Source* source : sources_) names_.count(source->path);
  const auto at = std::ranges::lower_bound(sources_, cursor, {}, [](const scope::Source* s) { return s->path; });
  if (at != sources_.end() && (*at)->path == cursor) cursor_ = at - sources_.begin();
}

Files::Declaring Files::declaring(ast::List<ast::Item> cursor_items, std::string_view module) {
  std::size_t total = 0;
  Declaring answer;
  for (std::size_t file = 0; file < sources_.size(); ++file) {
    std::size_t count = 0;
    if (cursor_ && file == *cursor_) {
      count = count_declarations(cursor_items, module);
    } else if (text(file).contains(module)) {
      if (const Parsed* parse = parsed(file)) count = count_declarations(parse->file->items, module);
    }
    if (count > 0) {
      answer.file = file;
      answer.where = cursor_ && file == *cursor_ ? 0 : 1;
    }
    total += count;
  }
  if (total != 1) return {};
  return answer;
}

const Parsed* Files::parsed(std::size_t file) {
  if (file >= slots_.size()) return nullptr;
  if (!slots_[file]) {
    slots_[file] = vlog_parser::parse_source_tolerant(text(file));
    views_[file] = {&slots_[file]->file, slots_[file]->diagnostics};
  }
  return &views_[file];
}

bool settled(std::span<PositionEdits> edits) {
  if (!Plan::settle(edits)) return false;
  return std::ranges::any_of(edits, [](const PositionEdits& entry) { return !entry.edits.empty(); });
}

std::vector<PortOffer> port_offers_in(std::span<const scope::Source> sources, const base::Path& path,
                                      const Parsed& parse, const vlog_semantic::Semantics& semantics,
                                      std::uint32_t offset) {
  if (std::ranges::none_of(sources, [&](const scope::Source& source) { return source.path == path; })) return {};
  if (port_action_modules_in(parse.file->items, offset).empty()) return {};
  Files files(sources, path);
  if (!files.has_cursor()) return {};
  std::vector<PortOffer> offers;
  for (std::optional<PortOffer> made :
       {remove_offer(files, parse, semantics, offset), connect_offer(files, parse, semantics, offset),
        expand_offer(files, parse, offset), convert_offer(files, parse, offset)}) {
    if (made) offers.push_back(std::move(*made));
  }
  return offers;
}

}  // namespace vlog_refactor::ports::offer
