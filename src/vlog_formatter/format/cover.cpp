// Covergroups.
#include "base/overloaded.hpp"
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {
namespace {

Doc bin_keyword(ast::BinKind kind) {
  if (kind == ast::BinKind::Bins) return "bins";
  return kind == ast::BinKind::IgnoreBins ? Doc("ignore_bins") : Doc("illegal_bins");
}

}  // namespace

Doc Fmt::layout(const ast::CovergroupDecl& covergroup) const {
  return concat(qualifier_run(covergroup.qualifiers), "covergroup", spaced(covergroup.after_keyword),
                named(covergroup.name), tight(covergroup.before_ports), tf_args(covergroup.ports),
                cover_event(covergroup), closing_semi(covergroup.before_semi),
                body(cover_items(covergroup.items), covergroup.before_end), "endgroup",
                label_tail(covergroup.end_label),
                covergroup.trailing_semi ? closing_semi(covergroup.before_trailing_semi) : None);
}

Doc Fmt::cover_event(const ast::CovergroupDecl& covergroup) const {
  if (covergroup.clock) return concat(spaced(covergroup.before_at), sens_list(*covergroup.clock));
  const ast::SampleFn* sample = covergroup.sample;
  if (!sample) return None;
  return concat(spaced(sample->before_with), "with", spaced(sample->after_with), "function",
                spaced(sample->after_function), named(sample->name), tight(sample->before_paren),
                tf_args(sample->ports));
}

Doc Fmt::cover_items(ast::List<ast::CoverItem> items) const {
  return sequence(items, [&](const ast::CoverItem& item) {
    // A head that does not fit breaks before its guard first, then after its label.
    const auto point_or_cross = [&](const auto& decl, const Doc& keyword, const Doc& subject) {
      const Doc covered = concat(keyword, spaced(decl.after_keyword), subject);
      const Doc head = labelled(decl.label, covered);
      const Doc guard = decl.iff ? indent(cover_clause(Kw::Iff, decl.iff, Line)) : None;
      return concat(group(head, guard),
                    decl.body ? cover_body(decl.before_body, *decl.body) : closing_semi(item.before_semi));
    };
    return item.visit(base::Overloaded{
        [&](const ast::CoverpointDecl& point) { return point_or_cross(point, "coverpoint", expr(point.expr)); },
        [&](const ast::CrossDecl& cross) { return point_or_cross(cross, "cross", plain_list(cross.items)); },
        [&](const ast::OptionAssign& option) { return concat(phrase(option), closing_semi(item.before_semi)); },
        [&](const auto& other) { return layout(other); },
    });
  });
}

// `name: what`, or `name:` with what on the next line
Doc Fmt::labelled(const ast::Label& label, const Doc& what) const {
  if (!label.name) return what;
  return group(named(label.name), gap(label.comments->before, None), ":",
               indent(gap(label.comments->after, Line), what));
}

// ` iff (cond)`, ` with (cond)`
Doc Fmt::cover_clause(Kw word, const ast::BinWith* clause, const Doc& separator) const {
  return clause ? concat(gap(clause->before_keyword, separator), word, guard(*clause->expr, *clause->paren_comments))
                : None;
}

Doc Fmt::cover_body(CommentSpan before_body, const ast::CoverBody& body) const {
  const Doc bins = sequence(body.items, [&](const ast::BinItem& item) {
    return item.visit([&](const auto& node) {
      if constexpr (requires { phrase(node); }) {
        return concat(phrase(node), semi(item.before_semi));
      } else {
        return layout(node);
      }
    });
  });
  const bool empty = ast::all_empty(body.items, body.before_close);
  return concat(gap(before_body, " "), "{", empty ? None : nest(body.items, bins, body.before_close), "}");
}

Doc Fmt::phrase(const ast::OptionAssign& option) const {
  return group(expr(option.target), eq("=", *option.comments, expr(option.value)));
}

Doc Fmt::phrase(const ast::BinDecl& bin) const {
  Doc doc = concat(bin.wildcard ? concat("wildcard", gap(bin.after_wildcard, " ")) : None, bin_keyword(bin.kind),
                   gap(bin.after_keyword, " "), named(bin.name));
  if (bin.array) {
    const ast::SegmentComments& comments = *bin.array->comments;
    append(doc, gap(comments.before_open, None), "[", gap(comments.after_open, None), compact(bin.array->size),
           gap(comments.before_close, None), "]");
  }
  return concat(doc, gap(bin.eq_comments->before, " "), "=", bin_spec(bin.spec, bin.eq_comments->after),
                cover_clause(Kw::With, bin.with), cover_clause(Kw::Iff, bin.iff));
}

Doc Fmt::bin_spec(const ast::BinSpec& spec, CommentSpan after_eq) const {
  return spec.visit(base::Overloaded{
      [&](const ast::BinValues& bins) { return concat(gap(after_eq, " "), braced(bins.values)); },
      [&](const ast::BinDefault&) { return concat(gap(after_eq, " "), "default"); },
      [&](const ast::BinDefaultSequence& bins) {
        return concat(gap(after_eq, " "), "default", gap(bins.before_sequence, " "), "sequence");
      },
      [&](const ast::BinTransitions& bins) {
        const auto entry_at = [&](std::size_t index) {
          return entry(bins.sets[index].meta, trans_set(bins.sets[index]));
        };
        return group(indent(gap(after_eq, Line), list_rows({bins.sets.size(), entry_at}).doc));
      },
      [&](const ast::SelectExpr& selection) { return group(indent(gap(after_eq, Line), select(selection))); },
  });
}

// `(0 => 1, 2 => 3[*2])`
Doc Fmt::trans_set(const ast::TransSet& set) const {
  const Doc steps = join(set.ranges, None, [&](const ast::TransRange& step) {
    const Doc arrow =
        &step == set.ranges.data() ? None : concat(gap(step.arrow->before, " "), "=>", gap(step.arrow->after, Line));
    return concat(arrow, plain_list(step.items), trans_repeat(step.repeat));
  });
  return group("(", indent(steps, gap(set.before_close, None)), ")");
}

Doc Fmt::trans_repeat(const ast::TransRepeat* repeat) const {
  if (!repeat) return None;
  const ast::SegmentComments& comments = *repeat->comments;
  const ast::SvaRange bounds{.after_open = comments.after_open,
                             .lo = repeat->lo,
                             .before_colon = comments.before_sep,
                             .after_colon = comments.after_sep,
                             .hi = repeat->hi,
                             .before_close = comments.before_close};
  return concat(gap(comments.before_open, None), sva_bracket(bounds, concat(repeat->op, gap(repeat->after_op, None))));
}

Doc Fmt::select(const ast::SelectExpr& select) const {
  return select.visit([&](const auto& node) { return layout(node); });
}

Doc Fmt::layout(const ast::BinsofSel& binsof) const {
  const ast::ParenComments& comments = *binsof.paren_comments;
  const Doc head = concat("binsof", gap(comments.before_open, None), "(", gap(comments.after_open, None),
                          expr(binsof.target), gap(comments.before_close, None), ")");
  if (!binsof.values) return head;
  return concat(head, gap(binsof.before_intersect, " "), "intersect", gap(binsof.after_intersect, " "),
                braced(*binsof.values));
}

Doc Fmt::layout(const ast::SelectNot& negation) const {
  return concat("!", gap(negation.after_bang, None), select(*negation.operand));
}

Doc Fmt::layout(const ast::SelectAndOr& chain) const {
  Doc links;
  for (const ast::SelectAndOr* link = &chain;;) {
    links =
        concat(gap(link->comments->before, " "), link->op, gap(link->comments->after, Line), select(*link->rhs), links);
    const auto* earlier = link->lhs->get_if<ast::SelectAndOr>();
    if (!earlier) return group(select(*link->lhs), links);
    link = earlier;
  }
}

Doc Fmt::layout(const ast::SelectParen& paren) const {
  return wrap(paren.after_open, select(*paren.inner), paren.before_close);
}

}  // namespace vlog_formatter
