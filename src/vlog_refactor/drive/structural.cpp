#include "vlog_refactor/drive/structural.hpp"

#include "vlog_refactor/inline/inline.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/ansi.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/propagate.hpp"
#include "vlog_refactor/ports/remove.hpp"

namespace vlog_refactor::drive {
namespace {

base::Result<RefactorEdit> change_ports(const Request& request, const PortChange& change) {
  scope::Scope scope = scope::Scope::build(request.sources, request.known, request.naming);
  switch (change.kind) {
    case PortChange::Kind::Remove:
      return TRY(ports::removal(scope, change.path, change.offset)).edit;
    case PortChange::Kind::Propagate:
      return ports::propagate_ports(scope, change.path, change.offset);
    case PortChange::Kind::ExpandWildcard:
      return TRY(ports::expansion(scope, change.path, change.offset)).edit;
    case PortChange::Kind::ConvertToAnsi:
      return TRY(ports::conversion(scope, change.path, change.offset)).edit;
  }
  return base::fail(std::string("tarvex does not know this port refactoring."));
}

}  // namespace

base::Result<RefactorEdit> refactor(const Request& request) {
  struct Run {
    const Request& request;
    base::Result<RefactorEdit> operator()(const PortChange& change) const { return change_ports(request, change); }
    base::Result<RefactorEdit> operator()(const AddPort& add) const {
      return ports::add_port(request.sources, add.module, add.declaration, request.known, request.naming);
    }
    base::Result<RefactorEdit> operator()(const Extract& extract) const {
      return extract::extract_module(request.sources, extract.selection, extract.options, request.known,
                                     request.naming);
    }
    base::Result<RefactorEdit> operator()(const Inline& at) const {
      return inlining::inline_module(request.sources, at.path, at.offset, request.known, request.naming);
    }
  };
  return std::visit(Run{request}, request.refactoring);
}

}  // namespace vlog_refactor::drive
