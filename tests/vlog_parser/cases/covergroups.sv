covergroup g (int n) @(posedge clk);
  option.weight = 2;
  cp : coverpoint a iff (en);
  `POINT(b)
  x : cross cp, b;
endgroup : g;
//= CovergroupDecl(g TfPorts(has_parens TfArg(DataType(int) n)) SensItems(SensItem(posedge clk))
//= [OptionAssign(Member(option weight) 2) CoverpointDecl(cp a BinWith(en)) Verbatim(<<`POINT(b)>>) CrossDecl(x [cp
//= b])] g trailing_semi) covergroups_structured=1

covergroup g (/* a */) with function sample (/* b */); endgroup
//= CovergroupDecl(g TfPorts(has_parens empty_comments=/* a */) SampleFn(sample TfPorts(has_parens empty_comments=/* b
//= */))) covergroups_structured=1

covergroup g; coverpoint a {
  wildcard bins a[] = {1, [2:3]} with (item > 1) iff (en);
  ignore_bins b[4] = default;
  illegal_bins c = default sequence;
  bins d = (1, 2 => 3 [* 2] => [4:5] [-> 2:4]), (6);
  type_option.goal = 1;;
} endgroup
//= CovergroupDecl(g CoverpointDecl(a CoverBody([BinDecl(wildcard a BinArray BinValues([1 ValueRange(2 3)])
//= BinWith(Binary(item > 1)) BinWith(en)) BinDecl(IgnoreBins b BinArray(4) BinDefault) BinDecl(IllegalBins c
//= BinDefaultSequence) BinDecl(d BinTransitions([TransSet([TransRange([1 2]) TransRange(3 TransRepeat(* 2))
//= TransRange(ValueRange(4 5) TransRepeat(-> 2 4))]) TransSet(TransRange(6))])) OptionAssign(Member(type_option goal)
//= 1) Empty]))) covergroups_structured=1

//# `&&` and `||` bind alike, and `with` belongs to the bin.
covergroup g; cross a, b {
  bins x = !binsof(a.lo) intersect {1} || binsof(b) && (binsof);
  bins y = other with (a > b);
} endgroup
//= CovergroupDecl(g CrossDecl([a b] CoverBody([BinDecl(x SelectAndOr(SelectAndOr(SelectNot(BinsofSel(Member(a lo) 1))
//= || BinsofSel(b)) && SelectParen(binsof))) BinDecl(y other BinWith(Binary(a > b)))]))) covergroups_structured=1

//# What the grammar does not cover is kept as text, and leaves no diagnostic.
covergroup g (int 3) @@(begin f); /* a */ endgroup : g; // b
covergroup h; cross a, b { bins x = binsof(a) matches 2; } endgroup
//= Verbatim(<<covergroup g (int 3) @@(begin f); /* a */ endgroup : g;>>) trailing_comment=// b Verbatim(<<covergroup
//= h; cross a, b { bins x = binsof(a) matches 2; } endgroup>>) covergroups_verbatim=2

covergroup g; coverpoint a;
//= Verbatim(<<covergroup g; coverpoint a;>>) covergroups_verbatim=1
//! 1:28: expected `endgroup` (found "<eof>")
