// The records of the server's answers and of what it tells the editor unasked, each written through the codec:
// `encode(Location{.uri = uri, .range = range(start, end)})`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tarvex_server/protocol/records.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::protocol {

template <class Record>
Json encode(const Record& record) {
  return codec::write(record);
}
// A record given up moves its values written ahead into the tree.
template <class Record>
  requires(!std::is_lvalue_reference_v<Record> && !std::is_const_v<Record>)
Json encode(Record&& record) {
  return codec::write(std::move(record));
}

// The same value as `encode`, but carried as its canonical text, written straight from the record with no tree
// between: for the answers that grow with a document. It is only sent; nothing reads its members. The text is
// written into room for `expected_bytes`, an answer's size known about ahead, which spares it growing by copies;
// room that is not written is never touched.
template <class Record>
Json encode_written(const Record& record, std::size_t expected_bytes = 0) {
  json::CanonicalWriter writer;
  writer.reserve(expected_bytes);
  codec::write_to(writer, record);
  return json::canonical(std::move(writer));
}

inline Position position(vlog_parser::Utf16Position at) { return {.line = at.line, .character = at.character}; }
inline Range range(vlog_parser::Utf16Position start, vlog_parser::Utf16Position end) {
  return {.start = position(start), .end = position(end)};
}

struct Location {
  std::string uri;
  Range range;

  static constexpr std::string_view Name = "Location";
  static constexpr auto Fields =
      std::tuple{codec::field("uri", &Location::uri), codec::field("range", &Location::range)};
};

struct TextEdit {
  Range range;
  std::string new_text;

  static constexpr std::string_view Name = "TextEdit";
  static constexpr auto Fields =
      std::tuple{codec::field("range", &TextEdit::range), codec::field("newText", &TextEdit::new_text)};
};

// A diagnostic, owning its texts (`Diagnostic`: as an editor sends it back in a code action's context) or
// borrowing them from the findings it shows (`DiagnosticView`: as it is sent); both are written alike.
template <class Text>
struct BasicDiagnostic {
  Range range;
  int severity = 1;  // 1 error, 2 warning, 3 information
  std::optional<Text> code;
  Text source;
  Text message;

  static constexpr std::string_view Name = "Diagnostic";
  static constexpr auto Fields =
      std::tuple{codec::field("range", &BasicDiagnostic::range), codec::field("severity", &BasicDiagnostic::severity),
                 codec::field("code", &BasicDiagnostic::code), codec::field("source", &BasicDiagnostic::source),
                 codec::field("message", &BasicDiagnostic::message)};
};

using Diagnostic = BasicDiagnostic<std::string>;
using DiagnosticView = BasicDiagnostic<std::string_view>;

// A document of a versioned edit; its version is null when the editor does not hold the file open.
struct VersionedTextDocumentIdentifier {
  std::string uri;
  codec::Nullable<std::int32_t> version;

  static constexpr std::string_view Name = "VersionedTextDocumentIdentifier";
  static constexpr auto Fields = std::tuple{codec::field("uri", &VersionedTextDocumentIdentifier::uri),
                                            codec::field("version", &VersionedTextDocumentIdentifier::version)};
};

struct TextDocumentEdit {
  VersionedTextDocumentIdentifier text_document;
  std::vector<TextEdit> edits;

  static constexpr std::string_view Name = "TextDocumentEdit";
  static constexpr auto Fields = std::tuple{codec::field("textDocument", &TextDocumentEdit::text_document),
                                            codec::field("edits", &TextDocumentEdit::edits)};
};

struct CreateFile {
  std::string kind = "create";
  std::string uri;

  static constexpr std::string_view Name = "CreateFile";
  static constexpr auto Fields =
      std::tuple{codec::field("kind", &CreateFile::kind), codec::field("uri", &CreateFile::uri)};
};

// Either `changes` by URI or `documentChanges` in order, as the editor said it can apply.
struct WorkspaceEdit {
  std::optional<std::map<std::string, std::vector<TextEdit>, std::less<>>> changes;
  std::optional<std::vector<std::variant<CreateFile, TextDocumentEdit>>> document_changes;

  static constexpr std::string_view Name = "WorkspaceEdit";
  static constexpr auto Fields = std::tuple{codec::field("changes", &WorkspaceEdit::changes),
                                            codec::field("documentChanges", &WorkspaceEdit::document_changes)};
};

// textDocument/prepareRename: the name's range and what the editor offers to change it to.
struct PrepareRenameResult {
  Range range;
  std::string placeholder;

  static constexpr std::string_view Name = "PrepareRenameResult";
  static constexpr auto Fields = std::tuple{codec::field("range", &PrepareRenameResult::range),
                                            codec::field("placeholder", &PrepareRenameResult::placeholder)};
};

// window/showDocument, for a document the server wants the editor to open at a selection.
struct ShowDocumentParams {
  std::string uri;
  bool take_focus = true;
  Range selection;

  static constexpr std::string_view Name = "ShowDocumentParams";
  static constexpr auto Fields = std::tuple{codec::field("uri", &ShowDocumentParams::uri),
                                            codec::field("takeFocus", &ShowDocumentParams::take_focus),
                                            codec::field("selection", &ShowDocumentParams::selection)};
};

struct MarkupContent {
  std::string kind = "markdown";
  std::string value;

  static constexpr std::string_view Name = "MarkupContent";
  static constexpr auto Fields =
      std::tuple{codec::field("kind", &MarkupContent::kind), codec::field("value", &MarkupContent::value)};
};

struct Hover {
  MarkupContent contents;
  Range range;

  static constexpr std::string_view Name = "Hover";
  static constexpr auto Fields =
      std::tuple{codec::field("contents", &Hover::contents), codec::field("range", &Hover::range)};
};

// A document symbol as it is written: the server's views borrow its name and detail (`Text`) as a node of another
// tree is visited; `Children` writes the list of its children, none rather than empty.
template <class Children, class Text = std::string_view>
struct DocumentSymbolView {
  Text name;
  Text detail;
  std::uint32_t kind = 0;
  Range range;
  Range selection_range;
  std::optional<Children> children;

  static constexpr std::string_view Name = "DocumentSymbol";
  static constexpr auto Fields = std::tuple{codec::field("name", &DocumentSymbolView::name),
                                            codec::field("detail", &DocumentSymbolView::detail),
                                            codec::field("kind", &DocumentSymbolView::kind),
                                            codec::field("range", &DocumentSymbolView::range),
                                            codec::field("selectionRange", &DocumentSymbolView::selection_range),
                                            codec::field("children", &DocumentSymbolView::children)};
};

struct SymbolInformation {
  std::string name;
  std::uint32_t kind = 0;
  Location location;
  std::optional<std::string> container_name;

  static constexpr std::string_view Name = "SymbolInformation";
  static constexpr auto Fields =
      std::tuple{codec::field("name", &SymbolInformation::name), codec::field("kind", &SymbolInformation::kind),
                 codec::field("location", &SymbolInformation::location),
                 codec::field("containerName", &SymbolInformation::container_name)};
};

// Text highlights are the protocol's kind 1.
struct DocumentHighlight {
  Range range;
  int kind = 1;

  static constexpr std::string_view Name = "DocumentHighlight";
  static constexpr auto Fields =
      std::tuple{codec::field("range", &DocumentHighlight::range), codec::field("kind", &DocumentHighlight::kind)};
};

struct LinkedEditingRanges {
  std::vector<Range> ranges;
  std::string word_pattern;

  static constexpr std::string_view Name = "LinkedEditingRanges";
  static constexpr auto Fields = std::tuple{codec::field("ranges", &LinkedEditingRanges::ranges),
                                            codec::field("wordPattern", &LinkedEditingRanges::word_pattern)};
};

// A fold of whole lines, of the kind "region" or "comment".
struct FoldingRange {
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;
  std::string_view kind;

  static constexpr std::string_view Name = "FoldingRange";
  static constexpr auto Fields =
      std::tuple{codec::field("startLine", &FoldingRange::start_line), codec::field("endLine", &FoldingRange::end_line),
                 codec::field("kind", &FoldingRange::kind)};
};

// A selection range and its parents, innermost first; written nested, the outermost without a parent.
struct SelectionRange {
  std::vector<Range> chain;
};

template <>
struct codec::Custom<SelectionRange> {
  static base::Result<SelectionRange, std::string> read(const Json& value);
  static Json write(const SelectionRange& selection);
};

// tarvex/scopePairs
struct ScopePair {
  Range open;
  Range close;
  std::uint32_t depth = 0;

  static constexpr std::string_view Name = "ScopePair";
  static constexpr auto Fields =
      std::tuple{codec::field("open", &ScopePair::open), codec::field("close", &ScopePair::close),
                 codec::field("depth", &ScopePair::depth)};
};

struct ScopePairsResult {
  std::vector<ScopePair> pairs;
  std::vector<Range> unmatched;

  static constexpr std::string_view Name = "ScopePairs";
  static constexpr auto Fields = std::tuple{codec::field("pairs", &ScopePairsResult::pairs),
                                            codec::field("unmatched", &ScopePairsResult::unmatched)};
};

// A full answer of semantic tokens has a result id; one for a range has none.
struct SemanticTokens {
  std::optional<std::string> result_id;
  std::vector<std::uint32_t> data;

  static constexpr std::string_view Name = "SemanticTokens";
  static constexpr auto Fields =
      std::tuple{codec::field("resultId", &SemanticTokens::result_id), codec::field("data", &SemanticTokens::data)};
};

struct SemanticTokensEdit {
  std::uint64_t start = 0;
  std::uint64_t delete_count = 0;
  std::vector<std::uint32_t> data;

  static constexpr std::string_view Name = "SemanticTokensEdit";
  static constexpr auto Fields = std::tuple{codec::field("start", &SemanticTokensEdit::start),
                                            codec::field("deleteCount", &SemanticTokensEdit::delete_count),
                                            codec::field("data", &SemanticTokensEdit::data)};
};

struct SemanticTokensDelta {
  std::string result_id;
  std::vector<SemanticTokensEdit> edits;

  static constexpr std::string_view Name = "SemanticTokensDelta";
  static constexpr auto Fields = std::tuple{codec::field("resultId", &SemanticTokensDelta::result_id),
                                            codec::field("edits", &SemanticTokensDelta::edits)};
};

// What a call or type hierarchy item carries back to the server: a task's or function's kind, name and offset.
struct HierarchyItemData {
  std::string kind;
  std::string name;
  std::uint32_t offset = 0;

  static constexpr std::string_view Name = "HierarchyItemData";
  static constexpr auto Fields =
      std::tuple{codec::field("kind", &HierarchyItemData::kind), codec::field("name", &HierarchyItemData::name),
                 codec::field("offset", &HierarchyItemData::offset)};
};

// The item of a call or a type hierarchy.
struct HierarchyItem {
  std::string name;
  std::uint32_t kind = 0;
  std::optional<std::string> detail;
  std::string uri;
  Range range;
  Range selection_range;
  std::optional<HierarchyItemData> data;

  static constexpr std::string_view Name = "HierarchyItem";
  static constexpr auto Fields = std::tuple{
      codec::field("name", &HierarchyItem::name),     codec::field("kind", &HierarchyItem::kind),
      codec::field("detail", &HierarchyItem::detail), codec::field("uri", &HierarchyItem::uri),
      codec::field("range", &HierarchyItem::range),   codec::field("selectionRange", &HierarchyItem::selection_range),
      codec::field("data", &HierarchyItem::data)};
};

struct CallHierarchyIncomingCall {
  HierarchyItem from;
  std::vector<Range> from_ranges;

  static constexpr std::string_view Name = "CallHierarchyIncomingCall";
  static constexpr auto Fields = std::tuple{codec::field("from", &CallHierarchyIncomingCall::from),
                                            codec::field("fromRanges", &CallHierarchyIncomingCall::from_ranges)};
};

struct CallHierarchyOutgoingCall {
  HierarchyItem to;
  std::vector<Range> from_ranges;

  static constexpr std::string_view Name = "CallHierarchyOutgoingCall";
  static constexpr auto Fields = std::tuple{codec::field("to", &CallHierarchyOutgoingCall::to),
                                            codec::field("fromRanges", &CallHierarchyOutgoingCall::from_ranges)};
};

// A parameter name before a positional value: the protocol's kind 2, set off from the value by a space.
struct InlayHint {
  Position position;
  std::string label;
  int kind = 2;
  bool padding_right = true;

  static constexpr std::string_view Name = "InlayHint";
  static constexpr auto Fields =
      std::tuple{codec::field("position", &InlayHint::position), codec::field("label", &InlayHint::label),
                 codec::field("kind", &InlayHint::kind), codec::field("paddingRight", &InlayHint::padding_right)};
};

struct Command {
  std::string title;
  std::string command;
  std::optional<std::vector<Json>> arguments;

  static constexpr std::string_view Name = "Command";
  static constexpr auto Fields =
      std::tuple{codec::field("title", &Command::title), codec::field("command", &Command::command),
                 codec::field("arguments", &Command::arguments)};
};

struct CodeLens {
  Range range;
  Command command;

  static constexpr std::string_view Name = "CodeLens";
  static constexpr auto Fields =
      std::tuple{codec::field("range", &CodeLens::range), codec::field("command", &CodeLens::command)};
};

struct CompletionItemLabelDetails {
  std::string description;

  static constexpr std::string_view Name = "CompletionItemLabelDetails";
  static constexpr auto Fields = std::tuple{codec::field("description", &CompletionItemLabelDetails::description)};
};

struct CompletionItem {
  std::string label;
  int kind = 1;
  std::string sort_text;
  std::optional<std::string> detail;
  std::optional<CompletionItemLabelDetails> label_details;
  std::optional<MarkupContent> documentation;
  std::optional<std::string> filter_text;
  std::optional<int> insert_text_format;
  std::optional<int> insert_text_mode;
  std::optional<TextEdit> text_edit;
  std::optional<std::string> text_edit_text;

  static constexpr std::string_view Name = "CompletionItem";
  static constexpr auto Fields = std::tuple{
      codec::field("label", &CompletionItem::label),
      codec::field("kind", &CompletionItem::kind),
      codec::field("sortText", &CompletionItem::sort_text),
      codec::field("detail", &CompletionItem::detail),
      codec::field("labelDetails", &CompletionItem::label_details),
      codec::field("documentation", &CompletionItem::documentation),
      codec::field("filterText", &CompletionItem::filter_text),
      codec::field("insertTextFormat", &CompletionItem::insert_text_format),
      codec::field("insertTextMode", &CompletionItem::insert_text_mode),
      codec::field("textEdit", &CompletionItem::text_edit),
      codec::field("textEditText", &CompletionItem::text_edit_text),
  };
};

// What the items of a list share, said once: the range they replace and the plain format.
struct CompletionItemDefaults {
  Range edit_range;
  int insert_text_format = 1;

  static constexpr std::string_view Name = "CompletionItemDefaults";
  static constexpr auto Fields =
      std::tuple{codec::field("editRange", &CompletionItemDefaults::edit_range),
                 codec::field("insertTextFormat", &CompletionItemDefaults::insert_text_format)};
};

struct CompletionList {
  bool is_incomplete = false;
  std::vector<CompletionItem> items;
  std::optional<CompletionItemDefaults> item_defaults;

  static constexpr std::string_view Name = "CompletionList";
  static constexpr auto Fields = std::tuple{codec::field("isIncomplete", &CompletionList::is_incomplete),
                                            codec::field("items", &CompletionList::items),
                                            codec::field("itemDefaults", &CompletionList::item_defaults)};
};

struct StringValue {
  std::string kind;
  std::string value;

  static constexpr std::string_view Name = "StringValue";
  static constexpr auto Fields =
      std::tuple{codec::field("kind", &StringValue::kind), codec::field("value", &StringValue::value)};
};

struct InlineCompletionItem {
  StringValue insert_text;
  Range range;

  static constexpr std::string_view Name = "InlineCompletionItem";
  static constexpr auto Fields = std::tuple{codec::field("insertText", &InlineCompletionItem::insert_text),
                                            codec::field("range", &InlineCompletionItem::range)};
};

struct InlineCompletionList {
  std::vector<InlineCompletionItem> items;

  static constexpr std::string_view Name = "InlineCompletionList";
  static constexpr auto Fields = std::tuple{codec::field("items", &InlineCompletionList::items)};
};

// A parameter is named by its UTF-16 offsets into the signature's label.
struct ParameterInformation {
  std::array<std::uint32_t, 2> label{};

  static constexpr std::string_view Name = "ParameterInformation";
  static constexpr auto Fields = std::tuple{codec::field("label", &ParameterInformation::label)};
};

struct SignatureInformation {
  std::string label;
  std::vector<ParameterInformation> parameters;
  std::optional<std::string> documentation;
  std::optional<std::uint32_t> active_parameter;

  static constexpr std::string_view Name = "SignatureInformation";
  static constexpr auto Fields = std::tuple{codec::field("label", &SignatureInformation::label),
                                            codec::field("parameters", &SignatureInformation::parameters),
                                            codec::field("documentation", &SignatureInformation::documentation),
                                            codec::field("activeParameter", &SignatureInformation::active_parameter)};
};

struct SignatureHelp {
  std::vector<SignatureInformation> signatures;
  int active_signature = 0;
  std::optional<std::uint32_t> active_parameter;

  static constexpr std::string_view Name = "SignatureHelp";
  static constexpr auto Fields = std::tuple{codec::field("signatures", &SignatureHelp::signatures),
                                            codec::field("activeSignature", &SignatureHelp::active_signature),
                                            codec::field("activeParameter", &SignatureHelp::active_parameter)};
};

struct CodeAction {
  std::string title;
  std::string kind;
  std::optional<std::vector<Diagnostic>> diagnostics;
  std::optional<bool> is_preferred;
  std::optional<Json> edit;
  std::optional<Command> command;
  std::optional<Json> data;  // kept as the editor sent it, null included

  static constexpr std::string_view Name = "CodeAction";
  static constexpr auto Fields = std::tuple{codec::field("title", &CodeAction::title),
                                            codec::field("kind", &CodeAction::kind),
                                            codec::field("diagnostics", &CodeAction::diagnostics),
                                            codec::field("isPreferred", &CodeAction::is_preferred),
                                            codec::field("edit", &CodeAction::edit),
                                            codec::field("command", &CodeAction::command),
                                            codec::field("data", &CodeAction::data)};
};

// The data of an action offered without its edit, to find the same action again when it is resolved.
struct ActionOffer {
  std::string uri;
  Position position;
  std::optional<std::string> title;

  static constexpr std::string_view Name = "ActionOffer";
  static constexpr auto Fields =
      std::tuple{codec::field("uri", &ActionOffer::uri), codec::field("position", &ActionOffer::position),
                 codec::field("title", &ActionOffer::title)};
};

struct DocumentLink {
  Range range;
  std::string target;
  std::string tooltip;

  static constexpr std::string_view Name = "DocumentLink";
  static constexpr auto Fields =
      std::tuple{codec::field("range", &DocumentLink::range), codec::field("target", &DocumentLink::target),
                 codec::field("tooltip", &DocumentLink::tooltip)};
};

// A pulled report: "full" with the items, or "unchanged" since the result id the editor holds. The items are
// one value, an array of diagnostics written ahead.
struct DocumentDiagnosticReport {
  std::string kind;
  std::string result_id;
  std::optional<Json> items;

  static constexpr std::string_view Name = "DocumentDiagnosticReport";
  static constexpr auto Fields = std::tuple{codec::field("kind", &DocumentDiagnosticReport::kind),
                                            codec::field("resultId", &DocumentDiagnosticReport::result_id),
                                            codec::field("items", &DocumentDiagnosticReport::items)};
};

// A document's report in a workspace report; its version is null, as the report is of the server's own text.
struct WorkspaceDocumentDiagnosticReport {
  std::string kind;
  std::string result_id;
  std::optional<Json> items;
  std::string uri;
  codec::Nullable<std::int32_t> version;

  static constexpr std::string_view Name = "WorkspaceDocumentDiagnosticReport";
  static constexpr auto Fields = std::tuple{codec::field("kind", &WorkspaceDocumentDiagnosticReport::kind),
                                            codec::field("resultId", &WorkspaceDocumentDiagnosticReport::result_id),
                                            codec::field("items", &WorkspaceDocumentDiagnosticReport::items),
                                            codec::field("uri", &WorkspaceDocumentDiagnosticReport::uri),
                                            codec::field("version", &WorkspaceDocumentDiagnosticReport::version)};
};

struct WorkspaceDiagnosticReport {
  std::vector<WorkspaceDocumentDiagnosticReport> items;

  static constexpr std::string_view Name = "WorkspaceDiagnosticReport";
  static constexpr auto Fields = std::tuple{codec::field("items", &WorkspaceDiagnosticReport::items)};
};

// window/logMessage and window/showMessage: 1 error, 2 warning, 3 information, 4 log.
struct MessageParams {
  int type = 0;
  std::string message;

  static constexpr std::string_view Name = "MessageParams";
  static constexpr auto Fields =
      std::tuple{codec::field("type", &MessageParams::type), codec::field("message", &MessageParams::message)};
};

// $/progress of the work that indexing the workspace is. These are only written, as soon as they are made: their
// kinds are constants, and a report borrows its message.
struct WorkDoneProgressBegin {
  std::string_view kind = "begin";
  std::string title;
  bool cancellable = false;

  static constexpr std::string_view Name = "WorkDoneProgressBegin";
  static constexpr auto Fields = std::tuple{codec::field("kind", &WorkDoneProgressBegin::kind),
                                            codec::field("title", &WorkDoneProgressBegin::title),
                                            codec::field("cancellable", &WorkDoneProgressBegin::cancellable)};
};

struct WorkDoneProgressReport {
  std::string_view kind = "report";
  bool cancellable = false;
  std::string_view message;
  std::uint32_t percentage = 0;

  static constexpr std::string_view Name = "WorkDoneProgressReport";
  static constexpr auto Fields = std::tuple{codec::field("kind", &WorkDoneProgressReport::kind),
                                            codec::field("cancellable", &WorkDoneProgressReport::cancellable),
                                            codec::field("message", &WorkDoneProgressReport::message),
                                            codec::field("percentage", &WorkDoneProgressReport::percentage)};
};

struct WorkDoneProgressEnd {
  std::string_view kind = "end";
  std::string message;

  static constexpr std::string_view Name = "WorkDoneProgressEnd";
  static constexpr auto Fields = std::tuple{codec::field("kind", &WorkDoneProgressEnd::kind),
                                            codec::field("message", &WorkDoneProgressEnd::message)};
};

struct ProgressParams {
  std::string_view token;
  std::variant<WorkDoneProgressBegin, WorkDoneProgressReport, WorkDoneProgressEnd> value;

  static constexpr std::string_view Name = "ProgressParams";
  static constexpr auto Fields =
      std::tuple{codec::field("token", &ProgressParams::token), codec::field("value", &ProgressParams::value)};
};

struct WorkDoneProgressCreateParams {
  std::string token;

  static constexpr std::string_view Name = "WorkDoneProgressCreateParams";
  static constexpr auto Fields = std::tuple{codec::field("token", &WorkDoneProgressCreateParams::token)};
};

struct ConfigurationItem {
  std::string section;

  static constexpr std::string_view Name = "ConfigurationItem";
  static constexpr auto Fields = std::tuple{codec::field("section", &ConfigurationItem::section)};
};

struct ConfigurationParams {
  std::vector<ConfigurationItem> items;

  static constexpr std::string_view Name = "ConfigurationParams";
  static constexpr auto Fields = std::tuple{codec::field("items", &ConfigurationParams::items)};
};

struct ApplyWorkspaceEditParams {
  std::string label;
  Json edit;

  static constexpr std::string_view Name = "ApplyWorkspaceEditParams";
  static constexpr auto Fields = std::tuple{codec::field("label", &ApplyWorkspaceEditParams::label),
                                            codec::field("edit", &ApplyWorkspaceEditParams::edit)};
};

struct FileSystemWatcher {
  std::string glob_pattern;

  static constexpr std::string_view Name = "FileSystemWatcher";
  static constexpr auto Fields = std::tuple{codec::field("globPattern", &FileSystemWatcher::glob_pattern)};
};

struct WatchedFilesRegistrationOptions {
  std::vector<FileSystemWatcher> watchers;

  static constexpr std::string_view Name = "DidChangeWatchedFilesRegistrationOptions";
  static constexpr auto Fields = std::tuple{codec::field("watchers", &WatchedFilesRegistrationOptions::watchers)};
};

struct Registration {
  std::string id;
  std::string method;
  std::optional<WatchedFilesRegistrationOptions> register_options;

  static constexpr std::string_view Name = "Registration";
  static constexpr auto Fields =
      std::tuple{codec::field("id", &Registration::id), codec::field("method", &Registration::method),
                 codec::field("registerOptions", &Registration::register_options)};
};

struct RegistrationParams {
  std::vector<Registration> registrations;

  static constexpr std::string_view Name = "RegistrationParams";
  static constexpr auto Fields = std::tuple{codec::field("registrations", &RegistrationParams::registrations)};
};

// The protocol spells the member `unregisterations`.
struct UnregistrationParams {
  std::vector<Registration> unregisterations;

  static constexpr std::string_view Name = "UnregistrationParams";
  static constexpr auto Fields = std::tuple{codec::field("unregisterations", &UnregistrationParams::unregisterations)};
};

// tarvex/moduleHierarchyChanged
struct ModuleHierarchyChangedParams {
  std::uint64_t revision = 0;

  static constexpr std::string_view Name = "ModuleHierarchyChangedParams";
  static constexpr auto Fields = std::tuple{codec::field("revision", &ModuleHierarchyChangedParams::revision)};
};

// The diagnostics go as one value written ahead, so that their text is also what tells whether they changed.
struct PublishDiagnosticsParams {
  std::string uri;
  Json diagnostics;

  static constexpr std::string_view Name = "PublishDiagnosticsParams";
  static constexpr auto Fields = std::tuple{codec::field("uri", &PublishDiagnosticsParams::uri),
                                            codec::field("diagnostics", &PublishDiagnosticsParams::diagnostics)};
};

}  // namespace tarvex_server::protocol
