// Which port refactorings apply at a position, and their titles. An offer is a promise: it carries no edit, and
// the refactoring runs in full only when the editor asks for it. Any refusal or doubt simply leaves an offer out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/ast.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/check/shifts.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_refactor::ports {

// The modules a port action at the offset concerns: those instantiated there, else the module whose ports the
// offset stands on.
std::vector<std::string> port_action_modules(std::string_view text, std::uint32_t offset);
std::vector<std::string> port_action_modules_in(vlog_parser::ast::List<vlog_parser::ast::Item> items,
                                                std::uint32_t offset);

}  // namespace vlog_refactor::ports

namespace vlog_refactor::ports::offer {

namespace ast = vlog_parser::ast;

enum class PortOfferKind : std::uint8_t {
  RemovePort = 0,
  ConnectMissingPorts = 1,
  ExpandWildcard = 2,
  ConvertToAnsi = 3
};

struct PortOffer {
  std::string title;
  PortOfferKind kind = PortOfferKind::RemovePort;

  friend bool operator==(const PortOffer&, const PortOffer&) = default;
};

// A file's tree: the caller's for the cursor's file, one parsed here for the others.
using Parsed = scope::Tree;

// The project as one offer call sees it: every file parsed at most once, and only when an offer needs it.
class Files {
 public:
  Files(std::span<const scope::Source> sources, const base::Path& cursor);

  struct Declaring {
    int where = 2;  // 0: in the cursor's file, 1: in another, 2: nowhere usable
    std::size_t file = 0;
  };

  bool has_cursor() const { return cursor_.has_value(); }
  std::size_t cursor() const { return *cursor_; }
  std::size_t size() const { return sources_.size(); }
  const base::Path& path(std::size_t file) const { return sources_[file]->path; }
  std::string_view text(std::size_t file) const { return sources_[file]->text; }
  // The file name, or the whole path when another source has the same file name.
  std::string name(std::size_t file) const { return names_.name(path(file)); }

  Declaring declaring(ast::List<ast::Item> cursor_items, std::string_view module);
  const Parsed* parsed(std::size_t file);

 private:
  std::vector<const scope::Source*> sources_;
  std::vector<std::optional<vlog_parser::TolerantParse>> slots_;  // sized once, so that views keep their addresses
  std::vector<Parsed> views_;
  scope::BaseNames names_;
  std::optional<std::size_t> cursor_;
};

std::vector<PortOffer> port_offers_in(std::span<const scope::Source> sources, const base::Path& path,
                                      const Parsed& parse, const vlog_semantic::Semantics& semantics,
                                      std::uint32_t offset);
bool settled(std::span<PositionEdits> edits);

}  // namespace vlog_refactor::ports::offer
