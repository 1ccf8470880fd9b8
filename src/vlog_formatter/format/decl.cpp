// Data types and declarations.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {
namespace {

Doc virtual_words(ast::VirtualInterface kind) {
  if (kind == ast::VirtualInterface::No) return None;
  return kind == ast::VirtualInterface::Virtual ? Doc("virtual") : Doc("virtual interface");
}

bool has_comments(const ast::Declarator& declarator) {
  const ast::Meta& meta = declarator.meta;
  return !ast::all_empty(meta->leading_comments, meta->closing_comments, declarator.eq_comments()) ||
         meta->trailing_comment;
}

}  // namespace

// Empty for an implicit type.
Doc Fmt::data_type(const ast::DataType& type) const {
  if (type.enum_type()) return spaced_dims(enum_type(*type.enum_type()), type.packed_dims);
  if (type.struct_type()) return spaced_dims(struct_type(*type.struct_type()), type.packed_dims);
  const Doc params = type.params() ? Doc::verbatim(type.params()->text) : None;
  return spaced_dims(words({virtual_words(type.virtual_interface), named(type.name), params, type.signing}),
                     type.packed_dims);
}

// The type, and what separates it from the name.
Doc Fmt::type_then(const ast::DataType& type, CommentSpan before_name) const {
  return type.is_implicit() ? tight(before_name) : concat(data_type(type), spaced(before_name));
}

Doc Fmt::dims(ast::List<ast::Dim> dims) const {
  return join(dims, None, [&](const ast::Dim& dim) {
    const Doc first = dim.kind == ast::DimKind::Wildcard ? "*" : compact(dim.left);
    return concat(tight(dim.comments->before_open),
                  bracket_slots(*dim.comments, first, dim.right ? ":" : None, compact(dim.right)));
  });
}

// `logic [7:0]`, `memory [16][4]`
Doc Fmt::spaced_dims(const Doc& before, ast::List<ast::Dim> list) const {
  if (list.empty()) return before;
  const bool needs_space = !before.empty() && list.front().comments->before_open.empty();
  return concat(before, needs_space ? " " : None, dims(list));
}

Doc Fmt::enum_type(const ast::EnumType& type) const {
  const auto entry_of = [&](const ast::EnumMember& member) { return enum_member(member); };
  return concat("enum", spaced(type.after_enum),
                type.base ? type_then(*type.base, type.before_brace) : tight(type.before_brace),
                list(type.members, {.open = "{", .close = "}", .dangling = type.closing}, entry_of, type.directives));
}

// Commas stay where they were: the last member of each branch of an `ifdef may have none.
ListItem Fmt::enum_member(const ast::EnumMember& member) const {
  return entry(member.meta,
               concat(named(member.name), dims(member.dims), eq_default(*member.eq_comments, member.value)),
               comma_if(member.comma));
}

Doc Fmt::struct_type(const ast::StructType& type) const {
  const auto& [after_keyword, after_tagged, after_packed, after_signing] = *type.comments;
  Run members(*this);
  ast::List<ast::ListDirective> directives = type.directives;
  const auto directives_before = [&](std::size_t index) {
    for (; !directives.empty() && directives.front().index <= index; directives = directives.subspan(1)) {
      members.append(members.empty() ? None : Hard,
                     with_meta(*directives.front().meta, stored(directives.front().text)));
    }
  };
  for (std::size_t index = 0; index < type.members.size(); ++index) {
    directives_before(index);
    const ast::StructMember& member = type.members[index];
    members.append(members.empty() ? None : Hard,
                   with_meta(*member.meta, concat(qualifier_run(member.qualifiers), type_then(member.ty),
                                                  declarators(member.declarators), ";")));
  }
  directives_before(type.members.size());
  return concat(word_then(type.keyword, after_keyword), type.tagged ? concat("tagged", spaced(after_tagged)) : None,
                word_then(type.packed ? Kw::Packed : Kw::None, after_packed), word_then(type.signing, after_signing),
                "{", body(members.take(), type.closing), "}");
}

Doc Fmt::declarator(const ast::Declarator& declarator) const {
  return concat(leading_from(*declarator.meta), spaced_dims(named(declarator.name), declarator.dims()),
                initial_value(declarator.eq_comments(), declarator.init));
}

// `a, b, c`, or one on each line after the first.
Doc Fmt::declarators(ast::List<ast::Declarator> list) const {
  Run run(*this);
  for (const ast::Declarator& next : list) {
    const Comment* const trailing = next.meta->trailing_comment;
    run.append(declarator(next), inline_then(next.meta->closing_comments, None));
    if (&next != &list.back()) {
      run.append(",", after_code(trailing), trailing ? Hard : Line);
    } else if (trailing) {
      run.append(inline_then({trailing, 1}, None));
    }
  }
  const Doc doc = run.take();
  return list.size() > 1 ? group(indent(doc)) : doc;
}

// `localparam int` | `Width` | `= 8`
Row Fmt::param_decl_cells(const ast::Item& item) const {
  if (fence::region_at(kept_.regions, item.range.start)) return {};
  const auto& decl = item.as<ast::ParamDecl>();
  const ast::Declarator& first = decl.declarators.front();
  const bool plain = decl.declarators.size() == 1 && first.init && !has_comments(first) &&
                     ast::all_empty(decl.comments, item.meta->attributes);
  const std::optional<std::uint32_t> eq = plain ? source_.eq_offset(first.init->range.start) : std::nullopt;
  if (!eq) return {.cells = {declaration(decl)}};
  return {.cells = {words({decl.keyword, decl.is_type ? "type" : None, data_type(decl.ty)}),
                    spaced_dims(named(first.name), first.dims()), value_cell(first.init)},
          .starts = {first.name.range.start, *eq},
          .trail = true,
          .starts_group = item.meta.blank_before() || !item.meta->leading_comments.empty()};
}

// ` (strong0, weak1)`
Doc Fmt::drive_strength(const ast::DriveStrength* strength) const {
  if (!strength) return None;
  const ast::SegmentComments& comments = *strength->comments;
  const Doc second = strength->second == Kw::None
                         ? None
                         : concat(gap(comments.before_sep, None), ",", gap(comments.after_sep, " "), strength->second);
  return concat(gap(comments.before_open, " "), "(", gap(comments.after_open, None), strength->first, second,
                gap(comments.before_close, None), ")");
}

// ` #2 `, or only the space
Doc Fmt::net_delay(const ast::NetDelay* delay) const {
  if (!delay) return " ";
  return concat(spaced(delay->before_hash), "#", tight(delay->after_hash), expr(delay->value), " ");
}

Doc Fmt::declaration(const ast::ParamDecl& decl) const {
  return concat(word_then(decl.keyword, decl.comments), decl.is_type ? "type " : None, type_then(decl.ty),
                declarators(decl.declarators));
}

Doc Fmt::declaration(const ast::DataDecl& decl) const {
  const bool delay_after_type = decl.delay() && decl.delay()->after_type && !decl.ty.is_implicit();
  const Doc net = decl.net_type == Kw::None ? None
                                            : concat(decl.net_type, drive_strength(decl.strength()),
                                                     net_delay(delay_after_type ? nullptr : decl.delay()));
  const Doc type = delay_after_type ? concat(data_type(decl.ty), net_delay(decl.delay())) : type_then(decl.ty);
  return concat(net, qualifier_run(decl.qualifiers()), type, declarators(decl.declarators));
}

Doc Fmt::declaration(const ast::PortDecl& decl) const {
  return concat(word_then(decl.direction, decl.after_direction), word_then(decl.net_type), type_then(decl.ty),
                declarators(decl.declarators));
}

Doc Fmt::layout(const ast::Typedef& decl) const {
  return concat("typedef", spaced(decl.after_typedef),
                decl.forward_class ? word_then(Kw::Class, decl.before_name) : type_then(decl.ty, decl.before_name),
                spaced_dims(named(decl.name), decl.dims), semi(decl.before_semi));
}

}  // namespace vlog_formatter
