#include "vlog_refactor/ports/plan.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vlog_parser/parser.hpp"
#include "vlog_refactor/check/verify.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

void Plan::add(std::size_t file, std::vector<TextEdit> file_edits) {
  if (file_edits.empty()) return;
  for (PositionEdits& entry : edits) {
    if (entry.file == file) {
      std::ranges::move(file_edits, std::back_inserter(entry.edits));
      return;
    }
  }
  edits.push_back({file, std::move(file_edits)});
}

base::Result<void> Plan::settle(std::span<PositionEdits> edits) {
  for (PositionEdits& entry : edits) {
    std::ranges::stable_sort(entry.edits, [](const TextEdit& a, const TextEdit& b) {
      return std::pair(a.range.start, a.range.end) < std::pair(b.range.start, b.range.end);
    });
    for (std::size_t index = 1; index < entry.edits.size(); ++index) {
      if (entry.edits[index].range.start < entry.edits[index - 1].range.end) {
        return base::fail(std::string("two of the edits tarvex computed overlap, so it made none."));
      }
    }
  }
  std::ranges::stable_sort(edits, {}, &PositionEdits::file);
  return {};
}

std::vector<std::string> connection_names(const ast::Instance& instance) {
  std::vector<std::string> names;
  names.reserve(instance.connections.size() + 1);
  for (const auto& element : instance.connections) {
    names.emplace_back(element.raw() ? std::string_view() : element.value.name.text);
  }
  // `u (a, )` reads as one element with a comma after it; the empty place after the comma is an element too.
  if (instance.ordered && !instance.connections.empty()) {
    const auto& last = instance.connections.back();
    if (!last.raw() && last.comma()) names.emplace_back();
  }
  return names;
}

Shape shape_of(ast::List<ast::Item> items, std::string_view module) {
  Shape result;
  if (const auto found = find::find_module(items, module)) {
    std::vector<std::string> names;
    for (find::DeclaredPort& port : find::declared_ports(found->declaration->ports)) {
      names.push_back(std::move(port.name));
    }
    result.ports = std::move(names);
  }
  find::walk_instantiations(items, [&](const ast::Instantiation& instantiation, bool) {
    if (instantiation.module_name.text != module) return;
    for (const ast::Instance& instance : instantiation.instances) {
      result.instances.push_back({std::string(instance.name.text), connection_names(instance)});
    }
  });
  return result;
}

Shape shape(std::string_view text, std::string_view module) {
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  return shape_of(parse.file.items, module);
}

base::Result<Finished> finish(scope::Scope& scope, Plan plan, std::string_view module, std::string_view description) {
  TRY(Plan::settle(plan.edits));
  for (PositionEdits& entry : plan.edits) entry.edits = joined_at_offsets(std::move(entry.edits));
  const bool any = std::ranges::any_of(plan.edits, [](const PositionEdits& entry) { return !entry.edits.empty(); });
  if (!any) return base::fail(fmt::format("tarvex found nothing to change for {}.", description));
  const std::string_view watched[] = {module};
  TRY(check::verify_move(scope, plan.edits, watched, description, {}, plan.gaining));
  for (const auto& [file, expected] : plan.expected) {
    if (file >= scope.size()) {
      return base::fail(fmt::format("tarvex could not re-read a file it edited for {}.", description));
    }
    const auto entry = std::ranges::find(plan.edits, file, &PositionEdits::file);
    const std::string text = entry == plan.edits.end() ? std::string(scope.text(file))
                                                       : vlog_refactor::apply(scope.text(file), entry->edits);
    if (shape(text, module) != expected) {
      return base::fail(fmt::format("{} would not leave {} with the signature tarvex intended; no edits were made.",
                                    description, scope.name_of(file)));
    }
  }
  Finished finished;
  for (PositionEdits& entry : plan.edits) {
    if (entry.file >= scope.size()) {
      return base::fail(fmt::format("tarvex could not name one of the files it edited for {}.", description));
    }
    finished.edit.edits.push_back({scope.path(entry.file), std::move(entry.edits)});
  }
  std::ranges::stable_sort(finished.edit.edits, {}, &FileEdits::path);
  finished.edit.warnings = std::move(plan.warnings);
  finished.count = plan.count;
  return finished;
}

Warning note_at(const base::Path& file, std::vector<std::uint32_t> lines, std::string sentence) {
  return {.kind = Warning::Kind::Ports, .file = file, .lines = std::move(lines), .sentence = std::move(sentence)};
}

Warning note(std::string sentence) { return {.kind = Warning::Kind::Ports, .sentence = std::move(sentence)}; }

std::string sites_phrase(std::size_t count) {
  if (count == 0) return "no instantiation in scope";
  if (count == 1) return "updates 1 instantiation";
  return fmt::format("updates {} instantiations", count);
}

std::string_view plural(std::size_t count) { return count == 1 ? "" : "s"; }

}  // namespace vlog_refactor::ports
