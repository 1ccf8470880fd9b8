// Covergroups.
#pragma once

#include "vlog_parser/ast/stmt.hpp"

namespace vlog_parser::ast {

// `with (expr)` or `iff (expr)`
struct BinWith {
  Comments before_keyword;
  Sparse<ParenComments> paren_comments;
  const Expr* expr = nullptr;
};

// `option.weight = value`
struct OptionAssign {
  const Expr* target = nullptr;
  Sparse<LabelComments> comments;
  const Expr* value = nullptr;
};

struct SelectExpr;

// `binsof (target) intersect {values}`
struct BinsofSel {
  Sparse<ParenComments> paren_comments;
  const Expr* target = nullptr;
  Comments before_intersect, after_intersect;
  std::optional<List<ExprItem>> values;
};

struct SelectNot {
  Comments after_bang;
  const SelectExpr* operand = nullptr;
};

struct SelectAndOr {
  const SelectExpr* lhs = nullptr;
  Sym op = Sym::None;
  Sparse<LabelComments> comments;
  const SelectExpr* rhs = nullptr;
};

struct SelectParen {
  Comments after_open;
  const SelectExpr* inner = nullptr;
  Comments before_close;
};

struct SelectExpr : OneOf<BinsofSel, SelectNot, SelectAndOr, SelectParen, Expr> {};

// `[* lo : hi]`, also with `->` and `=`
struct TransRepeat {
  Sym op = Sym::None;
  Comments after_op;
  const Expr* lo = nullptr;
  const Expr* hi = nullptr;  // optional
  Sparse<SegmentComments> comments;
};

// One step of a transition.
struct TransRange {
  Sparse<LabelComments> arrow;  // around the `=>` before it
  List<ExprItem> items;
  const TransRepeat* repeat = nullptr;  // optional
};

// `(a => b => c)`
struct TransSet {
  Meta meta;
  List<TransRange> ranges;
  Comments before_close;
  TextRange range;
};

struct BinValues {
  List<ExprItem> values;
};

struct BinTransitions {
  List<TransSet> sets;
};

struct BinDefault {};

struct BinDefaultSequence {
  Comments before_sequence;
};

using BinSpec = OneOf<BinValues, BinTransitions, BinDefault, BinDefaultSequence, SelectExpr>;

// `[size]` after the name of a bin
struct BinArray {
  const Expr* size = nullptr;  // optional
  Sparse<SegmentComments> comments;
};

enum class BinKind : std::uint8_t { Bins, IgnoreBins, IllegalBins };

// `wildcard bins name[] = spec with (...) iff (...)`
struct BinDecl {
  bool wildcard = false;
  Comments after_wildcard;
  BinKind kind = BinKind::Bins;
  Comments after_keyword;
  Name name;
  const BinArray* array = nullptr;  // optional
  Sparse<LabelComments> eq_comments;
  BinSpec spec;
  const BinWith* with = nullptr;  // optional
  const BinWith* iff = nullptr;   // optional
};

// A Verbatim here and in CoverItemKind is one directive or one macro use.
using BinItemKind = OneOf<BinDecl, OptionAssign, Verbatim, Empty>;

struct BinItem : BinItemKind {
  TextRange range;
  Meta meta;
  Comments before_semi;
};

struct CoverBody {
  List<BinItem> items;
  Comments before_close;
  TextRange range;
};

struct CoverpointDecl {
  Label label;
  Comments after_keyword;
  const Expr* expr = nullptr;
  const BinWith* iff = nullptr;  // optional
  Comments before_body;
  const CoverBody* body = nullptr;  // optional: without it the item ends with `;`
};

struct CrossDecl {
  Label label;
  Comments after_keyword;
  List<ExprItem> items;
  const BinWith* iff = nullptr;  // optional
  Comments before_body;
  const CoverBody* body = nullptr;  // optional: without it the item ends with `;`
};

using CoverItemKind = OneOf<CoverpointDecl, CrossDecl, OptionAssign, Verbatim, Empty>;

struct CoverItem : CoverItemKind {
  TextRange range;
  Meta meta;
  Comments before_semi;
};

// `with function sample (ports)`
struct SampleFn {
  Comments before_with, after_with, after_function;
  Name name;
  Comments before_paren;
  TfPorts ports;
};

// Of `clock` and `sample` at most one is present.
struct CovergroupDecl {
  List<Qualifier> qualifiers;
  Comments after_keyword;
  Name name;
  Comments before_ports;
  TfPorts ports;
  Comments before_at;
  const SensList* clock = nullptr;
  const SampleFn* sample = nullptr;
  Comments before_semi;
  List<CoverItem> items;
  Comments before_end;
  Label end_label;
  Comments before_trailing_semi;
  bool trailing_semi = false;
};

}  // namespace vlog_parser::ast
