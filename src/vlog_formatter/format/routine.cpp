// Tasks, functions and `let`.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

// Any part may be missing: a prototype can say `output int`.
Doc Fmt::tf_arg(const ast::TfArg& arg) const {
  Doc doc = arg.const_ref ? concat("const", gap(arg.const_ref_comments, " "), "ref") : arg.direction;
  const auto add = [&](CommentSpan comments, const Doc& part) {
    append(doc, gap(comments, doc.empty() || part.empty() ? None : " "), part);
  };
  add(arg.after_direction, data_type(arg.data_type));
  add(arg.before_name, named(arg.name));
  return concat(spaced_dims(doc, arg.dims), initial_value(*arg.default_comments, arg.default_value));
}

// Nothing when no parentheses were written.
Doc Fmt::tf_args(const ast::TfPorts& ports) const {
  if (!ports.has_parens) return None;
  return list(ports.args, {.dangling = ports.empty_comments},
              [&](const ast::ListElem<ast::TfArg>& arg) { return entry(arg, tf_arg(arg.value), Comma::UnlessLast); });
}

Doc Fmt::tf_header(const ast::TfPrototype& header) const {
  return concat(word_then(header.is_task ? Kw::Task : Kw::Function, header.keyword_comments),
                qualifier_run(header.lifetime),
                header.return_type ? type_then(*header.return_type, header.name_comments) : tight(header.name_comments),
                scope_prefix(header.scope), named(header.name), tight(header.paren_comments), tf_args(header.ports));
}

Doc Fmt::dpi_import_prefix(const ast::DpiImport* dpi) const {
  if (!dpi) return None;
  return concat(words({"import", Doc::text(dpi->spec), Doc::ascii(dpi->property), named(dpi->c_name)}),
                dpi->c_name ? Doc(" = ") : Doc(" "));
}

Doc Fmt::layout(const ast::Subroutine& routine) const {
  const Doc head = concat(dpi_import_prefix(routine.dpi), qualifier_run(routine.qualifiers), tf_header(routine.header),
                          semi(routine.semi_comments));
  if (routine.is_prototype) return head;
  return concat(head, body(stmt_seq(routine.body), routine.end_comments),
                routine.header.is_task ? Kw::Endtask : Kw::Endfunction, label_tail(routine.end_label),
                routine.end_semi ? ";" : None);
}

Doc Fmt::layout(const ast::DpiExport& dpi) const {
  const Doc c_name = dpi.c_name ? concat(named(dpi.c_name), " =") : None;
  return concat(words({"export", Doc::text(dpi.spec), c_name, dpi.keyword, named(dpi.name)}), ";");
}

Doc Fmt::layout(const ast::LetDecl& let) const {
  return concat(group("let", gap(let.let_comments, " "), named(let.name), tf_args(let.ports),
                      eq("=", *let.eq_comments, expr(let.value))),
                semi(let.semi_comments));
}

}  // namespace vlog_formatter
