#include "vlog_refactor/check/verify.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/check/after.hpp"
#include "vlog_refactor/check/implicit.hpp"
#include "vlog_refactor/check/ledger.hpp"
#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::check {

namespace ast = vlog_parser::ast;

namespace {

const std::string Doubt = "tarvex could not verify the rename, so it made no edits.";

base::Result<void> doubt() { return base::fail(Doubt); }

std::int64_t signed_len(const TextEdit& edit) {
  return std::int64_t(edit.new_text.size()) - (std::int64_t(edit.range.end) - edit.range.start);
}

// Where the inserted texts stand in the new text.
std::vector<TextRange> inserted_ranges(std::span<const TextEdit> edits) {
  std::vector<TextRange> ranges;
  std::int64_t delta = 0;
  for (const TextEdit& edit : edits) {
    if (edit.range.empty()) {
      const std::int64_t start = std::max<std::int64_t>(0, delta + edit.range.start);
      const std::int64_t end = start + std::int64_t(edit.new_text.size());
      const auto at = static_cast<std::uint32_t>(std::min<std::int64_t>(start, UINT32_MAX));
      ranges.push_back({at, end > UINT32_MAX ? at : static_cast<std::uint32_t>(end)});
    }
    delta += signed_len(edit);
  }
  return ranges;
}

// An edited file whose edits are all replacements: token for token, the old stream respelled in place. Either
// list is none when its text does not lex.
base::Result<void> compare_tokens(const vlog_parser::TokenList* before, const vlog_parser::TokenList* after,
                                  std::span<const TextEdit> edits, std::string_view new_name, std::string_view file) {
  const auto wrap = [&](std::string phrase) {
    return base::fail(fmt::format("the rename would change {} in {}; no edits were made.", phrase, file));
  };
  const auto shifts = Shift::of(edits);
  if (!before || !after) {
    return base::fail(fmt::format("{} would no longer lex after the rename; no edits were made.", file));
  }
  if (before->size() != after->size()) return wrap("the token stream's shape");
  std::size_t next = 0;  // the first shift that does not end before the current token
  std::int64_t delta = 0;
  for (std::size_t i = 0; i < before->size(); ++i) {
    const vlog_parser::Token &o = (*before)[i], &n = (*after)[i];
    while (next < shifts.size() && shifts[next].end <= o.start()) {
      delta += std::int64_t(shifts[next].new_len) - (std::int64_t(shifts[next].end) - shifts[next].start);
      ++next;
    }
    std::optional<std::uint32_t> replaced;
    for (std::size_t s = next; s < shifts.size() && shifts[s].start <= o.start(); ++s) {
      if (shifts[s].start == o.start() && shifts[s].end == before->end_of(o)) {
        replaced = shifts[s].new_len;
        break;
      }
    }
    const bool respelled = replaced.has_value();
    const std::string_view expected_text = respelled ? new_name : before->text(o);
    const auto expected_kind = respelled ? vlog_parser::TokenKind::Ident : o.kind();
    if (after->text(n) != expected_text || n.kind() != expected_kind)
      return wrap(fmt::format("the token `{}`", before->text(o)));
    const std::int64_t start = std::clamp<std::int64_t>(std::int64_t(o.start()) + delta, 0, UINT32_MAX);
    const std::int64_t length = respelled ? *replaced : before->size_of(o);
    const std::int64_t end = start + length > UINT32_MAX ? start : start + length;
    if (n.start() != start || after->end_of(n) != end) return wrap(fmt::format("where `{}` sits", before->text(o)));
    if (o.blank_before() != n.blank_before()) return wrap("the blank lines");
    const auto leading_o = before->leading(o), leading_n = after->leading(n);
    bool same_comments = leading_o.size() == leading_n.size();
    for (std::size_t c = 0; same_comments && c < leading_o.size(); ++c) {
      same_comments = leading_o[c].text == leading_n[c].text;
    }
    const auto *trailing_o = before->trailing(o), *trailing_n = after->trailing(n);
    same_comments = same_comments && (trailing_o == nullptr) == (trailing_n == nullptr) &&
                    (!trailing_o || trailing_o->text == trailing_n->text);
    if (!same_comments) return wrap("a comment");
  }
  return {};
}

vlog_parser::TolerantParse parsed(const EditedSource& source) {
  return source.tokens ? vlog_parser::parse_tolerant(*source.tokens) : vlog_parser::parse_source_tolerant(source.text);
}

// An edited file with insertions: each edit a respelling or one of the connection texts a rename writes.
base::Result<void> check_rewrites(std::string_view old_text, const vlog_parser::TokenList* tokens,
                                  const EditedSource& edited, std::span<const TextEdit> edits,
                                  std::string_view old_name, std::string_view new_name, std::string_view file) {
  const std::string_view new_text = edited.text;
  const auto wrap = [&](std::string phrase) {
    return base::fail(fmt::format("the rename would {} in {}; no edits were made.", phrase, file));
  };
  if (!tokens) return wrap("edit a file tarvex cannot lex");
  const auto old_parse = vlog_parser::parse_tolerant(*tokens);
  std::vector<std::uint32_t> name_ends;
  std::vector<implicit::Slot> slots;
  for (const auto& site : rename::sites::sites(old_parse.file.items)) {
    if (std::ranges::any_of(site.connections, [](const auto& element) { return element.raw() != nullptr; })) continue;
    for (const ast::Connection& connection : ast::parsed(site.connections)) {
      if (!connection.value() && !connection.is_wildcard()) name_ends.push_back(connection.name.range.end);
    }
    const TextRange range = site.instance->range;
    if (!site.connections.empty() && rename::sites::has_wildcard(site.connections) && range.end >= 1 &&
        range.end <= old_text.size() && old_text[range.end - 1] == ')') {
      slots.push_back({rename::sites::element_range(site.connections.back()).end, range.end - 1});
    }
  }
  std::ranges::sort(name_ends);
  const auto& list = tokens->tokens;
  for (const TextEdit& edit : edits) {
    const auto not_rename = [&] { return wrap(fmt::format("write `{}`, which is not a rename", edit.new_text)); };
    const auto outside = [&] { return wrap(fmt::format("write `{}` outside a connection list", edit.new_text)); };
    if (!edit.range.empty()) {
      // Exactly one token overlaps the range: the old name, spanning it exactly.
      const auto first = std::ranges::upper_bound(
          list, edit.range.start, {}, [&](const vlog_parser::Token& token) { return tokens->end_of(token); });
      std::size_t overlapping = 0;
      const vlog_parser::Token* token = nullptr;
      for (auto at = first; at != list.end() && at->start() < edit.range.end; ++at) {
        if (at->kind() == vlog_parser::TokenKind::Eof) continue;
        ++overlapping;
        token = &*at;
      }
      const bool respelling = overlapping == 1 && token->kind() == vlog_parser::TokenKind::Ident &&
                              tokens->text(*token) == old_name && token->start() == edit.range.start &&
                              tokens->end_of(*token) == edit.range.end && edit.new_text == new_name;
      if (!respelling) return not_rename();
      continue;
    }
    const auto form = implicit::template_of(edit.new_text, old_name, new_name);
    if (!form) return not_rename();
    const std::uint32_t at = edit.range.start;
    const auto taken_by = [&](std::uint32_t position) {
      return std::ranges::any_of(slots, [&](const implicit::Slot& slot) { return slot.takes(old_text, position); });
    };
    switch (*form) {
      case implicit::Form::ParenthesisedName:
        if (!std::ranges::binary_search(name_ends, at)) return outside();
        break;
      case implicit::Form::Comma: {
        const bool accepted = std::ranges::any_of(slots, [&](const implicit::Slot& slot) {
          return slot.start == at && std::ranges::any_of(edits, [&](const TextEdit& other) {
                   return other.range.empty() &&
                          implicit::template_of(other.new_text, old_name, new_name) == implicit::Form::FullConnection &&
                          slot.takes(old_text, other.range.start);
                 });
        });
        if (!accepted) return outside();
        break;
      }
      case implicit::Form::FullConnection: {
        const bool accepted = std::ranges::any_of(slots, [&](const implicit::Slot& slot) {
          return slot.takes(old_text, at) && std::ranges::any_of(edits, [&](const TextEdit& other) {
                   return other.range.empty() && other.range.start == slot.start && other.new_text == ",";
                 });
        });
        if (!accepted) return outside();
        break;
      }
      case implicit::Form::CommaAndFullConnection:
        if (!taken_by(at)) return outside();
        break;
    }
  }
  const auto split = TRY(ledger::Split::read(old_text, new_text, edits, file, "the rename"));
  TRY(ledger::pieces_match(split, edits, file, "the rename"));
  const auto new_parse = parsed(edited);
  if (new_parse.diagnostics.size() > old_parse.diagnostics.size()) {
    return wrap("leave a connection list that does not parse");
  }
  return {};
}

bool has_insertion(std::span<const TextEdit> edits) {
  return std::ranges::any_of(edits, [](const TextEdit& edit) { return edit.range.empty(); });
}

// The edit entries ascend by file position.
const PositionEdits* edits_of(std::span<const PositionEdits> edits, std::size_t file) {
  const auto found = std::ranges::lower_bound(edits, file, {}, &PositionEdits::file);
  return found == edits.end() || found->file != file ? nullptr : &*found;
}

bool equal_bindings(const implicit::Binding& a, const implicit::Binding& b) {
  return a.start == b.start && a.end == b.end && a.actual == b.actual && a.formal == b.formal;
}

}  // namespace

base::Result<void> verify(scope::Scope& scope, std::span<const PositionEdits> edits, std::string_view old_name,
                          std::string_view new_name, trace::VerifyGroup& trace) {
  std::vector<EditedSource> edited;
  for (const PositionEdits& entry : edits) {
    if (entry.file >= scope.size()) return doubt();
    edited.push_back({scope.path(entry.file), vlog_refactor::apply(scope.text(entry.file), entry.edits)});
  }
  const Shifts shifts(scope.files(), edits, std::string(new_name));

  for (std::size_t k = 0; k < edits.size(); ++k) {
    const trace::Stage::Timer timer(trace.tokens);
    const PositionEdits& entry = edits[k];
    const std::string file = scope.name_of(entry.file);
    // The scope has lexed the files it analysed; the edited texts are lexed once, here, for the rebuild too.
    std::optional<vlog_parser::TokenList> lexed;
    const vlog_parser::TokenList* before = scope.tokens(entry.file);
    if (!before) {
      if (auto tokens = vlog_parser::tokenize(scope.text(entry.file))) lexed = std::move(*tokens);
      before = lexed ? &*lexed : nullptr;
    }
    if (auto tokens = vlog_parser::tokenize(edited[k].text)) edited[k].tokens = std::move(*tokens);
    if (has_insertion(entry.edits)) {
      TRY(check_rewrites(scope.text(entry.file), before, edited[k], entry.edits, old_name, new_name, file));
    } else {
      TRY(compare_tokens(before, edited[k].tokens ? &*edited[k].tokens : nullptr, entry.edits, new_name, file));
    }
  }

  const std::string_view names[] = {old_name, new_name};
  const auto watched = watched_files(scope, edits, names);
  trace.watched = watched.size();
  trace.watched_bytes = 0;
  for (const std::size_t file : watched) trace.watched_bytes += file < scope.size() ? scope.text(file).size() : 0;

  std::vector<Print> before;
  {
    const trace::Stage::Timer timer(trace.before);
    for (const std::size_t file : watched) {
      if (!scope.analysis(file)) return doubt();
    }
    for (const std::size_t file : watched) {
      const scope::Analysis* analysis = scope.cached_analysis(file);
      if (!analysis) return doubt();
      before.push_back(print(analysis->semantics, analysis->external, scope.index(), scope.path(file), shifts, {}));
    }
  }

  AfterState after;
  {
    const trace::Stage::Timer timer(trace.rebuild);
    after = after_index(scope, edited);
  }

  for (std::size_t k = 0; k < watched.size(); ++k) {
    const trace::Stage::Timer timer(trace.after);
    const std::size_t file = watched[k];
    if (file >= scope.size()) return doubt();
    const PositionEdits* entry = edits_of(edits, file);
    const auto excluded = entry ? inserted_ranges(entry->edits) : std::vector<TextRange>{};
    const auto printed = after_print(scope, file, scope.path(file), after, excluded);
    if (!printed) return doubt();
    if (const auto difference = Print::first_difference(before[k], *printed)) {
      return base::fail(fmt::format("renaming `{}` to `{}` would change what {} means in {}; the rename was abandoned.",
                                    old_name, new_name, *difference, scope.name_of(file)));
    }
  }

  const trace::Stage::Timer timer(trace.checks);
  const Shifts none;
  for (std::size_t k = 0; k < watched.size(); ++k) {
    const std::size_t file = watched[k];
    if (file >= scope.size()) return doubt();
    const scope::Analysis* analysis = scope.cached_analysis(file);
    if (!analysis) return doubt();
    const PositionEdits* entry = edits_of(edits, file);
    if (!entry || !has_insertion(entry->edits)) {
      if (!rename::sites::may_connect_implicitly(scope.text(file), names)) continue;
    }
    const base::Path& path = scope.path(file);
    const auto* old_tokens = scope.tokens(file);
    const auto old_parse =
        old_tokens ? vlog_parser::parse_tolerant(*old_tokens) : vlog_parser::parse_source_tolerant(scope.text(file));
    const implicit::BindingView before_view{
        &old_parse.file, &analysis->semantics, &analysis->external, &scope.index(), &path, &shifts};
    const auto before_list = implicit::bindings(before_view, old_name, new_name);
    std::vector<implicit::Binding> after_list;
    if (entry) {
      const auto k_edited = static_cast<std::size_t>(entry - edits.data());
      const auto new_parse = parsed(edited[k_edited]);
      const auto* semantics = after.analysis_of(path);
      if (!semantics) return doubt();
      const auto external = after.external_of(*semantics, path);
      const implicit::BindingView view{&new_parse.file, semantics, &external, &after.index, &path, &none};
      after_list = implicit::bindings(view, old_name, new_name);
    } else {
      const auto external = after.external_of(analysis->semantics, path);
      const implicit::BindingView view{&old_parse.file, &analysis->semantics, &external, &after.index, &path, &none};
      after_list = implicit::bindings(view, old_name, new_name);
    }
    const std::size_t longer = std::max(before_list.size(), after_list.size());
    for (std::size_t i = 0; i < longer; ++i) {
      if (i < before_list.size() && i < after_list.size() && equal_bindings(before_list[i], after_list[i])) continue;
      const std::string& instance = i < after_list.size() ? after_list[i].instance : before_list[i].instance;
      return base::fail(fmt::format(
          "renaming `{}` to `{}` would change what an implicit connection of `{}` binds in {}; the rename was "
          "abandoned.",
          old_name, new_name, instance, scope.name_of(file)));
    }
  }
  return {};
}

}  // namespace vlog_refactor::check
